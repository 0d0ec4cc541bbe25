// Single-instance control between real processes of the built program: a first start runs its
// dialog, a second start shows the running one and ends, a "-k" start ends the running one (its tray
// menu open or not), and the real tray menu of a running one. Each test runs a copy of the program in
// a folder of its own, so that its settings file lands there.
#include "AppTestSupport.h"
#include "InstanceProtocol.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using apptest::ProgramProcess;

// The first program on a fresh prefix takes several seconds longer than later ones.
constexpr DWORD kWindowWaitMs = 60000;
// A start that shows no window ends at once; this only bounds a faulty one.
constexpr DWORD kQuickExitMs = 15000;
// Several poll ticks at the default interval.
constexpr DWORD kTicksMs = 1500;
// The time a posted command or a tick takes to act; hiding to the tray waits for the tray icon,
// which a busy shell may hold up for about ten seconds.
constexpr DWORD kReactionMs = 20000;
// How long the teardown gives a running one to end after its "-k" start, before terminating it.
constexpr DWORD kTeardownMs = 5000;

bool WaitUntil(DWORD timeoutMs, const std::function<bool()>& condition) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= timeoutMs) {
            return false;
        }
        Sleep(50);
    }
    return true;
}

bool WaitUntil(DWORD timeoutMs, bool (*condition)(HWND), HWND window) {
    return WaitUntil(timeoutMs, [&] { return condition(window); });
}

bool Hidden(HWND window) {
    return !IsWindowVisible(window);
}
bool Shown(HWND window) {
    return IsWindowVisible(window) != FALSE;
}

bool WaitForIdle(ProgramProcess& process) {
    HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, process.Id());
    if (handle == nullptr) {
        return false;
    }
    const bool idle = WaitForInputIdle(handle, kWindowWaitMs) == 0;
    CloseHandle(handle);
    return idle;
}

DWORD OwnerOf(HWND window) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner;
}

class Instances : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(nullptr, FindWindowA(nullptr, MAIN_WINDOW_CAPTION)) << "a program is running already";
        program = CopyProgramInto(m_folder.Path());
    }

    // A "-k" start ends what still runs, with its tray icon; anything that outlives it is terminated.
    void TearDown() override {
        if (FindWindowA(nullptr, MAIN_WINDOW_CAPTION) != nullptr) {
            ProgramProcess(program, "-k").WaitForExit(kQuickExitMs);
            for (auto& process : m_processes) {
                process->WaitForExit(kTeardownMs);
            }
        }
        m_processes.clear();
    }

    std::string CopyProgramInto(const std::string& folder) {
        const std::string copy = folder + "\\Pelmo_Setting.exe";
        EXPECT_TRUE(CopyFileA(apptest::BuiltProgramPath().c_str(), copy.c_str(), FALSE)) << copy;
        return copy;
    }

    std::string Subfolder(const std::string& name) {
        const std::string folder = m_folder.Path() + "\\" + name;
        EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
        return folder;
    }

    ProgramProcess& Start(const std::string& arguments, const std::string& path = "") {
        m_processes.push_back(std::make_unique<ProgramProcess>(path.empty() ? program : path, arguments));
        EXPECT_TRUE(m_processes.back()->Started()) << arguments;
        return *m_processes.back();
    }

    // A start that becomes the first instance: its process, and its window found by the caption.
    struct FirstStart {
        ProgramProcess& process;
        HWND window;
    };
    FirstStart StartFirst(const std::string& arguments, const std::string& path = "") {
        ProgramProcess& process = Start(arguments, path);
        HWND window = apptest::WaitForWindow(MAIN_WINDOW_CAPTION, kWindowWaitMs);
        EXPECT_NE(nullptr, window) << "no window for a first start with \"" << arguments << "\"";
        if (window != nullptr) {
            EXPECT_EQ(process.Id(), OwnerOf(window));
            // The caption is set while the dialog initialises, before it is shown; once the process
            // waits for input, the dialog's own loop runs and its window has been shown.
            EXPECT_TRUE(WaitForIdle(process));
        }
        EXPECT_TRUE(process.Running());
        return {process, window};
    }

    // Whether the start ended in time without ever showing a window of its own.
    static bool EndsWithoutWindow(ProgramProcess& process) {
        const DWORD start = GetTickCount();
        bool showed = false;
        while (!process.WaitForExit(10)) {
            showed = showed || apptest::ProcessShowsWindow(process.Id());
            if (GetTickCount() - start >= kQuickExitMs) {
                ADD_FAILURE() << "the start did not end";
                return false;
            }
        }
        EXPECT_FALSE(showed) << "the start showed a window";
        return !showed;
    }

    std::string program;

private:
    TempFolder m_folder;
    std::vector<std::unique_ptr<ProgramProcess>> m_processes;
};

TEST_F(Instances, FirstStartRunsItsDialog) {
    const FirstStart first = StartFirst("");
    ASSERT_NE(nullptr, first.window);
    EXPECT_TRUE(IsWindowVisible(first.window));
}

// Only the arguments are looked at: a "-k" in the program's own path is no option.
TEST_F(Instances, KillInTheProgramPathIsNoOption) {
    const std::string path = CopyProgramInto(Subfolder("tools-k"));
    const FirstStart first = StartFirst("", path);
    ASSERT_NE(nullptr, first.window);
    Sleep(kTicksMs);
    EXPECT_TRUE(first.process.Running());
    EXPECT_TRUE(IsWindowVisible(first.window));
}

// "-k" with none running ends at once and leaves nothing behind: a plain start right after it is
// the first instance.
TEST_F(Instances, KillWithNoneRunningEndsAndLeavesTheWayFree) {
    for (const char* kill : {"-k", "-q -k"}) {
        SCOPED_TRACE(kill);
        EXPECT_TRUE(EndsWithoutWindow(Start(kill)));
        EXPECT_EQ(nullptr, FindWindowA(nullptr, MAIN_WINDOW_CAPTION));
    }
    EXPECT_NE(nullptr, StartFirst("").window);
}

// Whether a first start hides its dialog to the tray on the first ticks: "-q" does, "-Q" is no option.
struct FirstStartCase {
    const char* name;
    const char* arguments;
    bool hides;
};

std::ostream& operator<<(std::ostream& out, const FirstStartCase& c) {
    return out << c.name;
}

const FirstStartCase kFirstStarts[] = {
    {"Quiet", "-q", true},
    {"CapitalQ", "-Q", false},
};

class FirstStarts : public Instances, public testing::WithParamInterface<FirstStartCase> {};

TEST_P(FirstStarts, HideOnlyWhenAsked) {
    const FirstStart first = StartFirst(GetParam().arguments);
    ASSERT_NE(nullptr, first.window);
    if (GetParam().hides) {
        EXPECT_TRUE(WaitUntil(kReactionMs, &Hidden, first.window));
    } else {
        Sleep(kTicksMs);
        EXPECT_TRUE(IsWindowVisible(first.window));
    }
    EXPECT_TRUE(first.process.Running());
}

INSTANTIATE_TEST_SUITE_P(Each, FirstStarts, testing::ValuesIn(kFirstStarts),
                         [](const testing::TestParamInfo<FirstStartCase>& info) { return info.param.name; });

// Second starts: each shows the running instance (hidden in the tray here) and ends without a
// window of its own; "-K" is no option and makes a plain second start.
const char* const kSecondStarts[] = {"", "-q", "-K"};

class SecondStarts : public Instances, public testing::WithParamInterface<const char*> {};

TEST_P(SecondStarts, ShowTheRunningInstanceAndEnd) {
    const FirstStart first = StartFirst("-q");
    ASSERT_NE(nullptr, first.window);
    ASSERT_TRUE(WaitUntil(kReactionMs, &Hidden, first.window));

    EXPECT_TRUE(EndsWithoutWindow(Start(GetParam())));
    EXPECT_TRUE(WaitUntil(kReactionMs, &Shown, first.window));
    EXPECT_TRUE(first.process.Running());
    EXPECT_EQ(first.window, FindWindowA(nullptr, MAIN_WINDOW_CAPTION));
}

INSTANTIATE_TEST_SUITE_P(Each, SecondStarts, testing::ValuesIn(kSecondStarts),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string("Arguments") + (*info.param ? info.param + 1 : "None");
                         });

// Starts that end the running instance: "-k" anywhere in the arguments, even inside a word, and
// over "-q". The running one takes the exit command and ends its process.
const char* const kKillStarts[] = {"-k", "x-kx", "-k -q", "-q -k"};

class KillStarts : public Instances, public testing::WithParamInterface<const char*> {};

TEST_P(KillStarts, EndTheRunningInstance) {
    const FirstStart first = StartFirst("");
    ASSERT_NE(nullptr, first.window);

    EXPECT_TRUE(EndsWithoutWindow(Start(GetParam())));
    EXPECT_TRUE(first.process.WaitForExit(kReactionMs));
    EXPECT_EQ(nullptr, FindWindowA(nullptr, MAIN_WINDOW_CAPTION));
}

INSTANTIATE_TEST_SUITE_P(Each, KillStarts, testing::ValuesIn(kKillStarts));

bool ShowsMenu(ProgramProcess& process) {
    return apptest::ProcessShowsWindow(process.Id(), "#32768");
}

// Opens the running instance's tray menu as the shell does when the user releases the right button
// over its icon, and waits for the menu to show.
bool OpenTrayMenu(ProgramProcess& process, HWND window) {
    PostMessageA(window, WM_USER + 1, 0, WM_RBUTTONUP);
    return WaitUntil(kReactionMs, [&] { return ShowsMenu(process); });
}

// The exit command of a "-k" start that arrives while the tray menu is open closes the menu, and the
// program ends at once: an uninstaller that ends it so and then replaces its file finds it gone.
TEST_F(Instances, KillEndsTheRunningInstanceWhileItsTrayMenuIsOpen) {
    const FirstStart first = StartFirst("-q");
    ASSERT_NE(nullptr, first.window);
    ASSERT_TRUE(WaitUntil(kReactionMs, &Hidden, first.window));

    ASSERT_TRUE(OpenTrayMenu(first.process, first.window)) << "no tray menu opened";

    EXPECT_TRUE(EndsWithoutWindow(Start("-k")));
    EXPECT_TRUE(first.process.WaitForExit(kReactionMs)) << "still running with its menu open";
}

// The test's own window is in front when the shell's right-click callback reaches the hidden
// program (on Windows the taskbar would be, which the click on the icon made active); the program's
// menu takes the foreground, and once Escape has closed it without a choice, the window that was in
// front gets the foreground back, and with it the keyboard, which the hidden dialog kept before.
TEST_F(Instances, TrayMenuClosedWithoutAChoiceGivesTheForegroundBack) {
    const FirstStart first = StartFirst("-q");
    ASSERT_NE(nullptr, first.window);
    ASSERT_TRUE(WaitUntil(kReactionMs, &Hidden, first.window));
    const apptest::TopLevelWindow window;
    const HWND mine = window.hwnd;
    ASSERT_NE(nullptr, mine);
    SetForegroundWindow(mine);
    ASSERT_EQ(mine, GetForegroundWindow());

    ASSERT_TRUE(OpenTrayMenu(first.process, first.window));
    EXPECT_EQ(first.window, GetForegroundWindow()) << "the menu needs the dialog in front";
    apptest::TypeKeys({VK_ESCAPE});
    EXPECT_TRUE(WaitUntil(kReactionMs, [&] { return !ShowsMenu(first.process); }));
    EXPECT_TRUE(WaitUntil(kReactionMs, [&] { return GetForegroundWindow() == mine; }));
    EXPECT_TRUE(first.process.Running());
}

} // namespace
