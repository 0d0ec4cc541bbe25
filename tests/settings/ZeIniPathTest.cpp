// Where the settings file lives: beside the program, or per user when the program runs from a path
// containing "Program Files". The system's answers are faked, so every location can be tried.
#include "ZeIniFile.h"

#include "FakeSystem.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kAppData = R"(C:\users\lamp\AppData\Roaming)";
const std::string kInstalled = R"(C:\Program Files\Pelmo\Pelmo_Setting.exe)";

struct Case {
    const char* name;
    std::optional<std::string> program; // nullopt: the module query fails
    std::optional<std::string> appData; // nullopt: the folder query fails
    std::string path;                   // what MakePath builds
    std::optional<std::string> created; // the folder it asks to create, if any
};

// The object with a guard behind it, so that writing past its 512 characters shows, and so does
// reading past them: a path that ran on into the guard would contain "Program Files".
struct Guarded {
    CZeIniFile file;
    char guard[32];
};
// Copied without its terminator.
const char kGuard[] = "\\Program Files##################";
static_assert(sizeof(kGuard) == sizeof(Guarded::guard) + 1, "the guard's text fills it");
static_assert(sizeof(CZeIniFile) == 512, "the path is the object's only field");

void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    FakeModulePath module(c.program);
    FakeAppDataFolder appData(c.appData);
    RecordedFolderCreation creation;

    Guarded object;
    // Left over from an earlier use: MakePath must not build on it.
    memset(static_cast<void*>(&object.file), 'Z', sizeof(object.file));
    memcpy(object.guard, kGuard, sizeof(object.guard));

    const char* path = object.file.MakePath();

    EXPECT_EQ(reinterpret_cast<const char*>(&object.file), path);
    EXPECT_EQ(0, memcmp(kGuard, object.guard, sizeof(object.guard)));
    ASSERT_NE(nullptr, memchr(path, '\0', sizeof(object.file)));
    EXPECT_EQ(c.path, path);

    EXPECT_TRUE(module.askedForOwnModule);
    EXPECT_EQ(kProgramModule, module.askedModule);
    EXPECT_EQ(512u, module.askedSize);

    if (c.created) {
        EXPECT_EQ(1, appData.calls);
        EXPECT_EQ(nullptr, appData.askedOwner);
        EXPECT_EQ(CSIDL_APPDATA, appData.askedFolder);
        EXPECT_EQ(FALSE, appData.askedCreate);
        ASSERT_EQ(1u, creation.requests.size());
        EXPECT_EQ(*c.created, creation.requests[0].folder);
        EXPECT_TRUE(creation.requests[0].defaultSecurity);
    } else {
        EXPECT_EQ(0, appData.calls);
        EXPECT_TRUE(creation.requests.empty());
    }
}

TEST(MakePath, BesideTheProgramOrPerUserByTheProgramsPath) {
    const Case cases[] = {
        {"extension replaced", R"(D:\Tools\lamp.exe)", kAppData, R"(D:\Tools\lamp.ini)", {}},
        {"no extension", R"(D:\Tools\lamp)", kAppData, R"(D:\Tools\lamp.ini)", {}},
        {"dot only in a folder name", R"(D:\my.tools\lamp)", kAppData, R"(D:\my.tools\lamp.ini)", {}},
        {"only the last extension", R"(D:\Tools\lamp.old.exe)", kAppData, R"(D:\Tools\lamp.old.ini)", {}},
        {"name ending in a dot", R"(D:\Tools\lamp.)", kAppData, R"(D:\Tools\lamp.ini)", {}},
        {"forward slashes", "D:/my.tools/lamp", kAppData, "D:/my.tools/lamp.ini", {}},
        {"forward slashes, extension", "D:/my.tools/lamp.exe", kAppData, "D:/my.tools/lamp.ini", {}},
        {"blanks around the path", " \tD:\\Tools\\lamp.exe\r ", kAppData, R"(D:\Tools\lamp.ini)", {}},
        {"double-byte name ending in 0x5C",
         "D:\\Tools\\lamp.\x95\x5C",
         kAppData,
         "D:\\Tools\\lamp.\x95\x5C.ini",
         {}},
        {"under Program Files", kInstalled, kAppData, kAppData + R"(\Pelmo\Pelmo.ini)",
         kAppData + R"(\Pelmo)"},
        {"under Program Files (x86)", R"(C:\Program Files (x86)\Pelmo\Pelmo_Setting.exe)", kAppData,
         kAppData + R"(\Pelmo\Pelmo.ini)", kAppData + R"(\Pelmo)"},
        {"Program Files deeper, other drive", R"(E:\Backup\Program Files\Tools\lamp.exe)", kAppData,
         kAppData + R"(\Pelmo\Pelmo.ini)", kAppData + R"(\Pelmo)"},
        {"Program Files inside a folder name", R"(D:\Old Program Files\lamp)", kAppData,
         kAppData + R"(\Pelmo\Pelmo.ini)", kAppData + R"(\Pelmo)"},
        {"Program Files in the file name", R"(D:\Tools\Program Files.exe)", kAppData,
         kAppData + R"(\Pelmo\Pelmo.ini)", kAppData + R"(\Pelmo)"},
        {"lower case",
         R"(C:\program files\Pelmo\lamp.exe)",
         kAppData,
         R"(C:\program files\Pelmo\lamp.ini)",
         {}},
        {"upper case",
         R"(C:\PROGRAM FILES\Pelmo\lamp.exe)",
         kAppData,
         R"(C:\PROGRAM FILES\Pelmo\lamp.ini)",
         {}},
        {"short form", R"(C:\PROGRA~1\Pelmo\lamp.exe)", kAppData, R"(C:\PROGRA~1\Pelmo\lamp.ini)", {}},
        {"no space", R"(C:\ProgramFiles\lamp.exe)", kAppData, R"(C:\ProgramFiles\lamp.ini)", {}},
        {"module query fails", std::nullopt, kAppData, ".ini", {}},
        {"folder query fails", kInstalled, std::nullopt, R"(\Pelmo\Pelmo.ini)", R"(\Pelmo)"},
    };
    for (const auto& c : cases) {
        Check(c);
    }
}

// "D:\aaa...tail", length characters in all.
std::string Long(size_t length, const std::string& tail) {
    return "D:\\" + std::string(length - 3 - tail.size(), 'a') + tail;
}

TEST(MakePath, LongPathsAreCutToTheirBuffers) {
    const std::string longAppData = "C:\\" + std::string(256, 'u'); // 259 characters
    const std::string nearAppData = "C:\\" + std::string(252, 'u'); // 255 characters
    const Case cases[] = {
        {"511 characters", Long(511, "\\lamp.exe"), kAppData, Long(511, "\\lamp.ini"), {}},
        {"512 characters lose their last one",
         Long(512, "\\lamp.exe"),
         kAppData,
         Long(512, "\\lamp.ini").substr(0, 511),
         {}},
        {"509 characters, no extension", Long(509, "\\lamp"), kAppData, Long(509, "\\lamp") + ".i", {}},
        {"511 characters, no extension", Long(511, "\\lamp"), kAppData, Long(511, "\\lamp"), {}},
        {"700 characters", Long(700, "\\lamp.exe"), kAppData, Long(511, ""), {}},
        {"Program Files beyond the 511th character",
         Long(700, "\\Program Files\\lamp.exe"),
         kAppData,
         Long(511, ""),
         {}},
        {"app-data folder of 259 characters", kInstalled, longAppData, longAppData + "\\Pelmo.ini",
         longAppData},
        {"app-data folder of 255 characters", kInstalled, nearAppData, nearAppData + "\\Pel\\Pelmo.ini",
         nearAppData + "\\Pel"},
    };
    for (const auto& c : cases) {
        Check(c);
    }
}

TEST(MakePath, SecondCallBuildsTheSamePathAgain) {
    const struct {
        std::string program;
        size_t requests; // folder creations asked for by the two calls
    } cases[] = {
        {R"(D:\Tools\lamp.exe)", 0},
        {kInstalled, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        FakeModulePath module(c.program);
        FakeAppDataFolder appData(kAppData);
        RecordedFolderCreation creation;
        CZeIniFile file;
        const std::string first = file.MakePath();
        EXPECT_EQ(first, file.MakePath());
        ASSERT_EQ(c.requests, creation.requests.size());
        if (c.requests == 2) {
            EXPECT_EQ(creation.requests[0].folder, creation.requests[1].folder);
            EXPECT_FALSE(creation.requests[1].created);
        }
    }
}

TEST(MakePath, PerUserFolderIsCreatedWhenMissingAndKept) {
    TempFolder appDataFolder;
    FakeModulePath module(kInstalled);
    FakeAppDataFolder appData(appDataFolder.Path());
    const std::string folder = appDataFolder.Path() + R"(\Pelmo)";
    ASSERT_FALSE(Exists(folder));

    CZeIniFile file;
    const std::string path = file.MakePath();
    EXPECT_EQ(folder + R"(\Pelmo.ini)", path);
    ASSERT_TRUE(Exists(folder));
    ASSERT_NE(0, file.WriteInt("Global", "Key", 250));

    // The folder is there now: asking for it again changes nothing.
    EXPECT_EQ(path, file.MakePath());
    EXPECT_EQ(250, file.ReadInt("Global", "Key", 0));
    CZeIniFile later;
    EXPECT_EQ(path, later.MakePath());
    EXPECT_EQ(250, later.ReadInt("Global", "Key", 0));
}

} // namespace
