// How a window object routes the messages of its window: its own map, the base class's map, the
// application's map for commands, and the virtual default window procedure.
#include "FrameworkTestSupport.h"

#include "Os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace {

// These message numbers start at WM_APP, so in the default procedure's entries they show as 0x8001
// up to 0x8006.
constexpr UINT WM_BASE_ONLY = WM_APP + 1;
constexpr UINT WM_SHADOWED = WM_APP + 2;
constexpr UINT WM_CALLS_DEFAULT = WM_APP + 3;
constexpr UINT WM_UNMAPPED = WM_APP + 4;
constexpr UINT WM_NESTS = WM_APP + 5;
constexpr UINT WM_THROWS = WM_APP + 6;
// BaseWindow's map takes ID_BASE_COMMAND; no map takes ID_NOBODY.
constexpr UINT ID_BASE_COMMAND = 500;
constexpr UINT ID_NOBODY = 700;
// Only BaseWindow's DefWindowProc gives this result, so seeing it proves the call reached that
// override.
constexpr LRESULT kUnmappedResult = 42;
// A made-up handle that is only compared, never used as a cursor.
const HCURSOR kDragCursor = reinterpret_cast<HCURSOR>(0x5A5A);

// Formats up to three numbers into at most 79 characters. Every argument is unsigned long long, so
// each conversion in format must be an ll one; unused arguments are passed as 0.
std::string Entry(const char* format, unsigned long long a = 0, unsigned long long b = 0,
                  unsigned long long c = 0) {
    char text[80];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

class BaseWindow : public CWnd {
public:
    std::vector<std::string> log;

    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();

    // Logs the WM_APP range and WM_COMMAND, for example WM_UNMAPPED with 1 and 2 as "default
    // 0x8004 1 2"; it answers WM_UNMAPPED itself and passes everything else to
    // CWnd::DefWindowProc.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_APP || message == WM_COMMAND)
            log.push_back(
                Entry("default %#llx %llu %llu", message, wParam, static_cast<unsigned long long>(lParam)));
        if (message == WM_UNMAPPED)
            return kUnmappedResult;
        return CWnd::DefWindowProc(message, wParam, lParam);
    }

private:
    void OnBaseOnly() { log.push_back("base"); }
    void OnShadowed() { log.push_back("base shadowed"); }
    void OnBaseCommand() { log.push_back("base command"); }
};

const MessageMap* BaseWindow::GetThisMessageMap() {
    static const MessageEntry entries[] = {
        OnMessage<&BaseWindow::OnBaseOnly>(WM_BASE_ONLY),
        OnMessage<&BaseWindow::OnShadowed>(WM_SHADOWED),
        OnCommand<&BaseWindow::OnBaseCommand>(ID_BASE_COMMAND),
    };
    // Chained to CWnd's map, so DerivedWindow's lookup falls through to these entries after its
    // own.
    static const MessageMap map{&CWnd::GetThisMessageMap, entries};
    return &map;
}

class DerivedWindow : public BaseWindow {
public:
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();

private:
    void OnFirst() { log.push_back("first"); }
    void OnSecond() { log.push_back("second"); }
    void OnCallsDefault() {
        log.push_back("calls default");
        Default();
    }
    void OnNests() {
        log.push_back("nests");
        // The nested message is handled in full first; the expected log shows that the Default
        // after it still forwards WM_NESTS with 7 and 8.
        SendMessage(WM_UNMAPPED, 1, 2);
        Default();
    }
    void OnThrows() {
        log.push_back("throws");
        // The routing test shows the message then ends in default processing.
        throw std::runtime_error("handler failed");
    }
    void OnTimer(UINT_PTR nIDEvent) { log.push_back(Entry("timer %llu", nIDEvent)); }
    void OnSysCommand(UINT nID, LPARAM lParam) {
        log.push_back(Entry("syscommand %#llx %#llx", nID, static_cast<unsigned long long>(lParam)));
    }
    void OnEndSession(BOOL bEnding) {
        // The BOOL passes through unsigned so it matches %llu.
        log.push_back(Entry("endsession %llu", static_cast<unsigned>(bEnding)));
    }
    HCURSOR OnQueryDragIcon() {
        log.push_back("drag icon");
        return kDragCursor;
    }
    // Takes the show out of the record, which the sender then goes on with.
    void OnWindowPosChanging(WINDOWPOS* lpwndpos) {
        log.push_back(Entry("windowpos %#llx", lpwndpos->flags));
        // For flags 0x43 (SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE) this leaves 0x03.
        lpwndpos->flags &= ~SWP_SHOWWINDOW;
    }
};

const MessageMap* DerivedWindow::GetThisMessageMap() {
    // Both WM_SHADOWED entries match, but only the first, OnFirst, runs, and BaseWindow's entry
    // for the same message is shadowed as well.
    static const MessageEntry entries[] = {
        OnMessage<&DerivedWindow::OnFirst>(WM_SHADOWED),
        OnMessage<&DerivedWindow::OnSecond>(WM_SHADOWED),
        OnMessage<&DerivedWindow::OnCallsDefault>(WM_CALLS_DEFAULT),
        OnMessage<&DerivedWindow::OnNests>(WM_NESTS),
        OnMessage<&DerivedWindow::OnThrows>(WM_THROWS),
        OnMessage<&DerivedWindow::OnTimer>(WM_TIMER),
        OnMessage<&DerivedWindow::OnSysCommand>(WM_SYSCOMMAND),
        OnMessage<&DerivedWindow::OnEndSession>(WM_ENDSESSION),
        OnMessage<&DerivedWindow::OnQueryDragIcon>(WM_QUERYDRAGICON),
        OnMessage<&DerivedWindow::OnWindowPosChanging>(WM_WINDOWPOSCHANGING),
    };
    static const MessageMap map{&BaseWindow::GetThisMessageMap, entries};
    return &map;
}

class MessageRouting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, plain.hwnd);
        ASSERT_TRUE(window.SubclassWindow(plain.hwnd));
        // Commands the application takes land in the window's log, so one log shows the whole
        // order.
        app.log = &window.log;
    }

    // Declared first, so the application is created before the window that routes commands to it
    // and destroyed after it.
    test::TestApp app;
    test::PlainWindow plain;
    DerivedWindow window;
};

struct RoutingCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<std::string> log;
    LRESULT result;
};

TEST_F(MessageRouting, EachMessageReachesTheFirstEntryThatTakesItOrTheDefault) {
    WINDOWPOS position = {};
    position.flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
    // In the notification case, wParam MAKEWPARAM(500, 1) is 1 * 65536 + 500 = 66036, which does
    // not match the entry for command 500; 0x111 is WM_COMMAND.
    const RoutingCase cases[] = {
        {"own map first; its first matching entry wins", WM_SHADOWED, 0, 0, {"first"}, 0},
        {"then the base class's map", WM_BASE_ONLY, 0, 0, {"base"}, 0},
        {"no entry: the virtual DefWindowProc, whose result returns",
         WM_UNMAPPED,
         1,
         2,
         {"default 0x8004 1 2"},
         kUnmappedResult},
        {"a handler's Default reaches the virtual DefWindowProc",
         WM_CALLS_DEFAULT,
         3,
         4,
         {"calls default", "default 0x8003 3 4"},
         0},
        {"Default after a nested message still means the handler's own message",
         WM_NESTS,
         7,
         8,
         {"nests", "default 0x8004 1 2", "default 0x8005 7 8"},
         0},
        {"an exception in a handler ends in default processing",
         WM_THROWS,
         5,
         6,
         {"throws", "default 0x8006 5 6"},
         0},
        {"a command of the base class's map", WM_COMMAND, ID_BASE_COMMAND, 0, {"base command"}, 0},
        {"a notification other than 0 is not that command",
         WM_COMMAND,
         MAKEWPARAM(ID_BASE_COMMAND, 1),
         0,
         {"default 0x111 66036 0"},
         0},
        {"a command that no window map takes reaches the application's map",
         WM_COMMAND,
         test::ID_APP_COMMAND,
         0,
         {"app command"},
         0},
        {"a command that nobody takes gets default processing",
         WM_COMMAND,
         ID_NOBODY,
         0,
         {"default 0x111 700 0"},
         0},
        {"WM_TIMER hands over the timer id", WM_TIMER, 12, 0, {"timer 12"}, 0},
        {"WM_SYSCOMMAND hands over the command and lParam",
         WM_SYSCOMMAND,
         SC_MINIMIZE,
         0x00050006,
         {"syscommand 0xf020 0x50006"},
         0},
        {"WM_ENDSESSION hands over the flag", WM_ENDSESSION, TRUE, 0, {"endsession 1"}, 0},
        {"WM_QUERYDRAGICON answers the handler's cursor",
         WM_QUERYDRAGICON,
         0,
         0,
         {"drag icon"},
         reinterpret_cast<LRESULT>(kDragCursor)},
        {"WM_WINDOWPOSCHANGING hands over the record",
         WM_WINDOWPOSCHANGING,
         0,
         reinterpret_cast<LPARAM>(&position),
         {"windowpos 0x43"},
         0},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.what);
        window.log.clear();
        // The message goes through the window's procedure, so the result is what the routing
        // returned: 0 for handled messages unless the handler answers something.
        EXPECT_EQ(c.result, ::SendMessageA(plain.hwnd, c.message, c.wParam, c.lParam));
        EXPECT_EQ(c.log, window.log);
    }
    EXPECT_EQ(static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE), position.flags)
        << "the handler's change reaches the sender";
}

TEST_F(MessageRouting, WindowLeadsToItsObjectOnlyWhileTakenOver) {
    EXPECT_EQ(&window, CWnd::FromHandlePermanent(plain.hwnd));
    CWnd second;
    // A window already taken over cannot be taken over by a second object, and that object stays
    // empty.
    EXPECT_FALSE(second.SubclassWindow(plain.hwnd));
    EXPECT_EQ(nullptr, second.m_hWnd);
}

TEST(WindowObject, DestroyedBeforeItsWindowGivesTheWindowBackItsProcedure) {
    test::PlainWindow plain;
    const LONG_PTR ownProcedure = ::GetWindowLongPtrA(plain.hwnd, GWLP_WNDPROC);
    {
        DerivedWindow window;
        ASSERT_TRUE(window.SubclassWindow(plain.hwnd));
    }
    // With the object gone, the window runs DefWindowProcA again, which answers WM_UNMAPPED with 0
    // instead of kUnmappedResult.
    EXPECT_EQ(ownProcedure, ::GetWindowLongPtrA(plain.hwnd, GWLP_WNDPROC));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(plain.hwnd));
    EXPECT_EQ(0, ::SendMessageA(plain.hwnd, WM_UNMAPPED, 0, 0));
}

class CountingWindow : public CWnd {
public:
    int postNcDestroyCalls = 0;
    // Starts non-null, so a nullptr afterwards proves that PostNcDestroy ran with m_hWnd already
    // cleared.
    HWND windowAtPostNcDestroy = reinterpret_cast<HWND>(1);

protected:
    void PostNcDestroy() override {
        ++postNcDestroyCalls;
        windowAtPostNcDestroy = m_hWnd;
        CWnd::PostNcDestroy();
    }
};

TEST(WindowObject, LetsGoOfItsDestroyedWindowAndStopsBeingTheMainWindow) {
    test::TestApp app;
    test::PlainWindow plain;
    CountingWindow window;
    ASSERT_TRUE(window.SubclassWindow(plain.hwnd));
    app.m_pMainWnd = &window;

    ::DestroyWindow(plain.hwnd);

    // After DestroyWindow the object has dropped its handle, PostNcDestroy has run once, and the
    // application no longer names the object as main window.
    EXPECT_EQ(nullptr, window.m_hWnd);
    EXPECT_EQ(1, window.postNcDestroyCalls);
    EXPECT_EQ(nullptr, window.windowAtPostNcDestroy);
    EXPECT_EQ(nullptr, app.m_pMainWnd);
}

// Key states indexed by virtual-key code; the high bit 0x8000 means the key is down, as
// GetKeyState reports it.
SHORT g_keysDown[256];
SHORT WINAPI FakeKeyState(int vk) {
    // Masking with 0xFF keeps any int inside the 256-entry table.
    return g_keysDown[vk & 0xFF];
}

TEST_F(MessageRouting, HelpRequestBecomesTheHelpCommandOfTheMainWindowUnlessModified) {
    const struct {
        const char* what;
        int heldKey; // 0: none
        std::vector<std::string> log;
    } cases[] = {
        {"F1 alone", 0, {"help"}},
        {"Shift+F1", VK_SHIFT, {}},
        {"Ctrl+F1", VK_CONTROL, {}},
        {"Alt+F1", VK_MENU, {}},
    };
    // While keyState lives, GetKeyState calls made through os:: land in the fake.
    os::Replace keyState(os::GetKeyState, &FakeKeyState);
    app.m_pMainWnd = &window;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every key is released before each case, and then at most the one held modifier is set.
        std::fill(std::begin(g_keysDown), std::end(g_keysDown), SHORT{0});
        if (c.heldKey)
            g_keysDown[c.heldKey] = static_cast<SHORT>(0x8000);
        window.log.clear();
        HELPINFO info{sizeof(info), HELPINFO_WINDOW, 0, plain.hwnd, 0, {0, 0}};
        ::SendMessageA(plain.hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        // The expected logs show that with no modifier down, the request reaches the application's
        // map as "help", and that with Shift, Ctrl or Alt down nothing is logged.
        EXPECT_EQ(c.log, window.log);
    }
    // Cleared before the fixture's members go, so the application stops pointing at the window.
    app.m_pMainWnd = nullptr;
}

} // namespace
