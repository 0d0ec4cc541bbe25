// Stand-ins for the system answers that decide where the settings file lives and what a read
// gives, each in place for the life of its object; they also record what they were asked.
#pragma once

#include "Os.h"

#include <optional>
#include <string>
#include <vector>

// The handle the fake module query gives for the program's own module.
extern const HMODULE kProgramModule;

// The program file's path as GetModuleFileNameA reports it, or a failed query (nullopt). A path
// that fills the buffer comes back cut and without a terminator, as on older Windows.
class FakeModulePath {
public:
    explicit FakeModulePath(std::optional<std::string> path);
    ~FakeModulePath();
    FakeModulePath(const FakeModulePath&) = delete;
    FakeModulePath& operator=(const FakeModulePath&) = delete;

    bool askedForOwnModule = false; // GetModuleHandleA was given NULL
    HMODULE askedModule = nullptr;  // as GetModuleFileNameA got it
    DWORD askedSize = 0;
    std::optional<std::string> path;

private:
    os::Replace<decltype(os::GetModuleHandleA)> m_handle;
    os::Replace<decltype(os::GetModuleFileNameA)> m_fileName;
};

// The user's application-data folder, or a failed query (nullopt).
class FakeAppDataFolder {
public:
    explicit FakeAppDataFolder(std::optional<std::string> folder);
    ~FakeAppDataFolder();
    FakeAppDataFolder(const FakeAppDataFolder&) = delete;
    FakeAppDataFolder& operator=(const FakeAppDataFolder&) = delete;

    int calls = 0;
    HWND askedOwner = nullptr;
    int askedFolder = 0;
    BOOL askedCreate = TRUE;
    std::optional<std::string> folder;

private:
    os::Replace<decltype(os::SHGetSpecialFolderPathA)> m_replace;
};

// Folder creation that only records: a folder asked for a second time already exists.
class RecordedFolderCreation {
public:
    RecordedFolderCreation();
    ~RecordedFolderCreation();
    RecordedFolderCreation(const RecordedFolderCreation&) = delete;
    RecordedFolderCreation& operator=(const RecordedFolderCreation&) = delete;

    struct Request {
        std::string folder;
        bool defaultSecurity;
        bool created;
    };
    std::vector<Request> requests;

private:
    os::Replace<decltype(os::CreateDirectoryA)> m_replace;
};

// A profile read that gives the test's text for every key (nullopt: the key is absent), cut to the
// buffer as the platform cuts it.
class FakeProfileRead {
public:
    explicit FakeProfileRead(std::optional<std::string> stored);
    ~FakeProfileRead();
    FakeProfileRead(const FakeProfileRead&) = delete;
    FakeProfileRead& operator=(const FakeProfileRead&) = delete;

    std::optional<std::string> stored;
    std::string askedSection;
    std::string askedKey;
    std::string askedDefault;
    DWORD askedSize = 0;
    std::string askedFile;

private:
    os::Replace<decltype(os::GetPrivateProfileStringA)> m_replace;
};
