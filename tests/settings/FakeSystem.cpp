#include "FakeSystem.h"

#include <algorithm>
#include <cstring>

const HMODULE kProgramModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));

namespace {

FakeModulePath* g_module = nullptr;
FakeAppDataFolder* g_appData = nullptr;
RecordedFolderCreation* g_creation = nullptr;
FakeProfileRead* g_profile = nullptr;

HMODULE WINAPI FakeGetModuleHandle(LPCSTR name) {
    g_module->askedForOwnModule = name == nullptr;
    return name == nullptr ? kProgramModule : nullptr;
}

DWORD WINAPI FakeGetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
    g_module->askedModule = module;
    g_module->askedSize = size;
    if (!g_module->path || module != kProgramModule) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::string& path = *g_module->path;
    if (path.size() < size) {
        memcpy(buffer, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    memcpy(buffer, path.data(), size);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

BOOL WINAPI FakeGetSpecialFolderPath(HWND owner, LPSTR buffer, int folder, BOOL create) {
    ++g_appData->calls;
    g_appData->askedOwner = owner;
    g_appData->askedFolder = folder;
    g_appData->askedCreate = create;
    if (!g_appData->folder || folder != CSIDL_APPDATA) {
        return FALSE;
    }
    // The caller's buffer holds MAX_PATH characters.
    const size_t length = std::min<size_t>(g_appData->folder->size(), MAX_PATH - 1);
    memcpy(buffer, g_appData->folder->data(), length);
    buffer[length] = '\0';
    return TRUE;
}

BOOL WINAPI FakeCreateDirectory(LPCSTR folder, LPSECURITY_ATTRIBUTES security) {
    auto& requests = g_creation->requests;
    const bool exists = std::any_of(requests.begin(), requests.end(),
                                    [&](const auto& r) { return r.created && r.folder == folder; });
    requests.push_back({folder, security == nullptr, !exists});
    if (exists) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI FakeGetProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                                  LPCSTR file) {
    g_profile->askedSection = section;
    g_profile->askedKey = key;
    g_profile->askedDefault = fallback;
    g_profile->askedSize = size;
    g_profile->askedFile = file;
    const std::string text = g_profile->stored ? *g_profile->stored : fallback;
    if (size == 0) {
        return 0;
    }
    const size_t length = std::min<size_t>(text.size(), size - 1);
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

} // namespace

FakeModulePath::FakeModulePath(std::optional<std::string> path)
    : path(std::move(path)), m_handle(os::GetModuleHandleA, &FakeGetModuleHandle),
      m_fileName(os::GetModuleFileNameA, &FakeGetModuleFileName) {
    g_module = this;
}
FakeModulePath::~FakeModulePath() {
    g_module = nullptr;
}

FakeAppDataFolder::FakeAppDataFolder(std::optional<std::string> folder)
    : folder(std::move(folder)), m_replace(os::SHGetSpecialFolderPathA, &FakeGetSpecialFolderPath) {
    g_appData = this;
}
FakeAppDataFolder::~FakeAppDataFolder() {
    g_appData = nullptr;
}

RecordedFolderCreation::RecordedFolderCreation() : m_replace(os::CreateDirectoryA, &FakeCreateDirectory) {
    g_creation = this;
}
RecordedFolderCreation::~RecordedFolderCreation() {
    g_creation = nullptr;
}

FakeProfileRead::FakeProfileRead(std::optional<std::string> stored)
    : stored(std::move(stored)), m_replace(os::GetPrivateProfileStringA, &FakeGetProfileString) {
    g_profile = this;
}
FakeProfileRead::~FakeProfileRead() {
    g_profile = nullptr;
}
