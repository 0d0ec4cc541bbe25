// The tray icon: the records the dialog hands the shell, the retries of a refused add, and once the
// real shell of Wine's desktop.
#include "DialogHarness.h"
#include "ModalScript.h"
#include "TrelkDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN64
static_assert(sizeof(NOTIFYICONDATAA) == 508, "the 32-bit program's tray record");
#endif

namespace apptest {
namespace {

const char kCaption[] = "明るさの調節 - Pelmo";
const char kBalloonText[] = "アイコンをクリックすると明るさを調整できます";

// Runs one step against the dialog's window, then lets the script end the dialog.
void WithDialog(CTrelkDlg& dialog, std::function<void(HWND)> step) {
    ModalScript script;
    script.Then(std::move(step));
    ASSERT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
    ASSERT_FALSE(script.TimedOut());
}

template <size_t N> std::string Field(const char (&field)[N]) {
    return std::string(field, N);
}

template <size_t N> std::string Padded(const char* text) {
    std::string padded(N, '\0');
    padded.replace(0, std::strlen(text), text);
    return padded;
}

// A record as the shell should get it, with the icon left out (the caller checks it).
struct Expected {
    HWND window;
    UINT flags;
    UINT callback;
    std::string tip;
    std::string info;
    UINT timeout;
    std::string infoTitle;
    DWORD infoFlags;
};

Expected AddRecord(HWND window) {
    return {window, 7, 0x401, Padded<128>(kCaption), Padded<256>(""), 0, Padded<64>(""), 0};
}

Expected BalloonRecord(HWND window) {
    return {window, 0x17, 0x401, Padded<128>(kCaption), Padded<256>(kBalloonText), 1000, Padded<64>(kCaption),
            1};
}

Expected DeleteRecord(HWND window) {
    return {window, 0, 0, Padded<128>(""), Padded<256>(""), 0, Padded<64>(""), 0};
}

void ExpectRecord(const Expected& expected, const NOTIFYICONDATAA& actual) {
    EXPECT_EQ(sizeof(NOTIFYICONDATAA), actual.cbSize);
    EXPECT_EQ(expected.window, actual.hWnd);
    EXPECT_EQ(0u, actual.uID);
    EXPECT_EQ(expected.flags, actual.uFlags);
    EXPECT_EQ(expected.callback, actual.uCallbackMessage);
    EXPECT_EQ(expected.tip, Field(actual.szTip));
    EXPECT_EQ(0u, actual.dwState);
    EXPECT_EQ(0u, actual.dwStateMask);
    EXPECT_EQ(expected.info, Field(actual.szInfo));
    EXPECT_EQ(expected.timeout, actual.uTimeout);
    EXPECT_EQ(expected.infoTitle, Field(actual.szInfoTitle));
    EXPECT_EQ(expected.infoFlags, actual.dwInfoFlags);
    EXPECT_TRUE(IsEqualGUID(GUID{}, actual.guidItem));
    EXPECT_EQ(nullptr, actual.hBalloonIcon);
}

TEST(TrayIcon, AddAndBalloonAndDeleteRecords) {
    DialogHarness harness;
    CTrelkDlg dialog;
    HWND window = nullptr;
    WithDialog(dialog, [&](HWND d) {
        window = d;
        dialog.AddTrayIcon(0);
        dialog.AddTrayIcon(1);
        dialog.RemoveTrayIcon();
    });

    const auto& requests = harness.desktop.trayRequests;
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), requests[0].message);
    ExpectRecord(AddRecord(window), requests[0].data);
    EXPECT_NE(nullptr, requests[0].data.hIcon);

    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), requests[1].message);
    ExpectRecord(BalloonRecord(window), requests[1].data);
    EXPECT_NE(nullptr, requests[1].data.hIcon);

    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), requests[2].message);
    ExpectRecord(DeleteRecord(window), requests[2].data);
    EXPECT_EQ(dialog.m_hIcon, requests[2].data.hIcon);
    EXPECT_TRUE(harness.desktop.sleeps.empty());
}

// The shell answers the adds in turn; only TRUE itself counts as accepted.
TEST(TrayIcon, RefusedAddsAreRetriedAfterASecondUpToTenTimes) {
    struct Case {
        const char* name;
        std::vector<BOOL> answers;
        size_t calls;
        bool accepted;
    };
    const std::vector<BOOL> refusals(12, FALSE);
    auto acceptedAt = [](int attempt) {
        std::vector<BOOL> answers(static_cast<size_t>(attempt - 1), FALSE);
        answers.push_back(TRUE);
        return answers;
    };
    const Case cases[] = {
        {"at once", acceptedAt(1), 1, true},
        {"at attempt 2", acceptedAt(2), 2, true},
        {"at attempt 3", acceptedAt(3), 3, true},
        {"at attempt 9", acceptedAt(9), 9, true},
        {"at attempt 10", acceptedAt(10), 10, true},
        {"never", refusals, 10, false},
        {"not exactly TRUE first", {2, TRUE}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness harness;
        harness.desktop.trayAddAnswers.assign(c.answers.begin(), c.answers.end());
        CTrelkDlg dialog;
        WithDialog(dialog, [&](HWND) { dialog.AddTrayIcon(0); });

        const auto& requests = harness.desktop.trayRequests;
        ASSERT_EQ(c.calls, requests.size());
        for (const TrayRequest& request : requests) {
            EXPECT_EQ(static_cast<DWORD>(NIM_ADD), request.message);
            EXPECT_EQ(0, std::memcmp(&requests[0].data, &request.data, sizeof(request.data)))
                << "every attempt sends the same record";
        }
        // Every refusal is followed by a pause, the tenth too.
        EXPECT_EQ(std::vector<DWORD>(c.calls - (c.accepted ? 1 : 0), 1000), harness.desktop.sleeps);
        EXPECT_EQ(c.accepted, harness.desktop.TrayIconPresent());
    }
}

// Neither operation asks whether the icon is there: each request goes to the shell.
TEST(TrayIcon, RequestsGoToTheShellWhateverTheIconsState) {
    DialogHarness harness;
    CTrelkDlg dialog;
    WithDialog(dialog, [&](HWND) {
        dialog.RemoveTrayIcon();
        dialog.AddTrayIcon(0);
        dialog.AddTrayIcon(0);
    });

    const auto& requests = harness.desktop.trayRequests;
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), requests[0].message);
    EXPECT_FALSE(requests[0].answer);
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), requests[1].message);
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), requests[2].message);
    EXPECT_TRUE(harness.desktop.sleeps.empty());
    EXPECT_TRUE(harness.desktop.TrayIconPresent());
}

// What the real shell answered, passed through unchanged.
std::vector<std::pair<DWORD, BOOL>> g_shellAnswers;

BOOL WINAPI RecordRealShell(DWORD message, PNOTIFYICONDATAA data) {
    const BOOL answer = ::Shell_NotifyIconA(message, data);
    g_shellAnswers.emplace_back(message, answer);
    return answer;
}

TEST(TrayIcon, WineDesktopShellTakesTheIconAndGivesItBack) {
    TempFolder folder;
    ProgramLocatedIn program(folder.Path());
    WriteText(program.SettingsFile(), kQuietSettings);
    fake::DeviceStack devices;
    devices.interfaces.emplace_back();
    g_shellAnswers.clear();
    os::Replace<decltype(os::Shell_NotifyIconA)> shell(os::Shell_NotifyIconA, &RecordRealShell);

    CTrelkDlg dialog;
    WithDialog(dialog, [&](HWND) {
        dialog.AddTrayIcon(0);
        dialog.RemoveTrayIcon();
    });

    using Answer = std::pair<DWORD, BOOL>;
    EXPECT_EQ((std::vector<Answer>{{NIM_ADD, TRUE}, {NIM_DELETE, TRUE}}), g_shellAnswers);
}

} // namespace
} // namespace apptest
