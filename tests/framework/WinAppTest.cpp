// The program's start-up: the command line's arguments, InitInstance and ExitInstance.
#include "FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RecordingApp : public CWinApp {
public:
    BOOL initResult = FALSE;
    bool leaveMainWindow = false;
    std::string arguments;
    int initCalls = 0;
    int exitCalls = 0;
    HWND leftWindow = nullptr;

    BOOL InitInstance() override {
        ++initCalls;
        arguments = m_lpCmdLine;
        if (leaveMainWindow) {
            leftWindow = m_window.hwnd;
            m_mainWindow.SubclassWindow(m_window.hwnd);
            m_pMainWnd = &m_mainWindow;
        }
        if (initResult)
            ::PostQuitMessage(0);
        return initResult;
    }
    int ExitInstance() override {
        ++exitCalls;
        return 7;
    }

private:
    test::PlainWindow m_window;
    CWnd m_mainWindow;
};

TEST(WinApp, ArgumentsAreWhatFollowsTheProgramsPathAndItsBlanks) {
    const struct {
        const char* commandLine;
        const char* arguments;
    } cases[] = {
        {"\"C:\\Program Files\\Pelmo\\Pelmo_Setting.exe\" -q", "-q"},
        {"\"C:\\Program Files\\Pelmo\\Pelmo_Setting.exe\"", ""},
        {"\"C:\\Program Files\\Pelmo\\Pelmo_Setting.exe\"-k", "-k"},
        {"\"C:\\a b\\x.exe\" \t  -q  -k ", "-q  -k "},
        {"\"C:\\a b\\x.exe\" \"-q\"", "\"-q\""},
        {"C:\\Pelmo\\Pelmo_Setting.exe -k", "-k"},
        {"C:\\Pelmo\\Pelmo_Setting.exe", ""},
        {"C:\\Pelmo\\Pelmo_Setting.exe   ", ""},
        {"C:\\明るさ\\Pelmo_Setting.exe -q", "-q"},
        {"\"C:\\明るさ の調節\\Pelmo_Setting.exe\" -q", "-q"},
        {"\"C:\\unterminated -q", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        RecordingApp app;

        EXPECT_EQ(7, AfxWinMain(::GetModuleHandleA(nullptr), c.commandLine));

        EXPECT_EQ(c.arguments, app.arguments);
        EXPECT_EQ(c.arguments, std::string(app.m_lpCmdLine));
    }
}

TEST(WinApp, EndsWithExitInstanceAfterDestroyingALeftoverMainWindow) {
    RecordingApp app;
    app.leaveMainWindow = true;

    EXPECT_EQ(7, AfxWinMain(::GetModuleHandleA(nullptr), "x.exe"));

    EXPECT_EQ(1, app.initCalls);
    EXPECT_EQ(1, app.exitCalls);
    EXPECT_FALSE(::IsWindow(app.leftWindow));
    EXPECT_EQ(nullptr, app.m_pMainWnd);
}

TEST(WinApp, InitInstanceTrueRunsTheMessageLoopThenExitInstance) {
    RecordingApp app;
    app.initResult = TRUE;

    EXPECT_EQ(7, AfxWinMain(::GetModuleHandleA(nullptr), "x.exe"));

    EXPECT_EQ(1, app.initCalls);
    EXPECT_EQ(1, app.exitCalls);
}

} // namespace
