// The desktop around the brightness dialog, as a test chooses it: the focus window and its IME,
// the Insert key, the shell's tray, the pause between refused tray adds, the tray menu and message
// boxes. It replaces those seam entries for its own life and records what reached them; only one
// may exist at a time. Calls that are not the dialog's (another thread's key state, a message to a
// real window) pass through to the real functions.
#pragma once

#include "Os.h"

#include <deque>
#include <string>
#include <vector>

namespace apptest {

// Window handles that stand for windows of other programs; no real window has them.
inline HWND const kFocusWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x5100));
inline HWND const kForegroundWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x5200));
inline HWND const kImeWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x5300));

struct TrayRequest {
    DWORD message; // NIM_ADD, NIM_MODIFY or NIM_DELETE
    NOTIFYICONDATAA data;
    BOOL answer;
};

struct ImeQuery {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT flags;
    UINT timeoutMs;
};

struct MenuRequest {
    UINT flags;
    int x;
    int y;
    HWND owner;
    bool rectangleGiven;
    // The pop-up's items: id and text.
    std::vector<std::pair<UINT, std::string>> items;
};

struct MessageBoxRequest {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

class FakeDesktop {
public:
    FakeDesktop();
    ~FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    // GetGUIThreadInfo for the foreground thread: whether it succeeds, and the focus it names.
    bool focusQuerySucceeds = true;
    HWND focusWindow = kFocusWindow;
    HWND foregroundWindow = kForegroundWindow;
    // ImmGetDefaultIMEWnd answers kImeWindow for the focus and foreground windows while true.
    bool hasImeWindow = true;
    // The open-status query: whether it answers in time, and what.
    bool imeAnswers = true;
    bool imeOpen = false;
    // A real window that takes the open-status query in kImeWindow's place (imeAnswers and imeOpen
    // then play no part): the query goes to it through the real SendMessageTimeoutA with the
    // program's flags and time limit, so that the wait for its answer is the platform's own.
    HWND imeStandIn = nullptr;
    // GetKeyState(VK_INSERT): bit 0 toggled, the high bit held down.
    SHORT insertKeyState = 0;

    // What Shell_NotifyIconA answers to the adds while the icon is absent, in order; TRUE once these
    // are used up. As the real shell, it refuses to add the icon while it holds it; a modify and a
    // delete answer TRUE while the icon is there, FALSE otherwise.
    std::deque<BOOL> trayAddAnswers;
    // A command the user picks in the tray menu (posted to its owner), or 0 for a click elsewhere.
    UINT menuChoice = 0;
    int messageBoxAnswer = IDOK;

    std::vector<HWND> imeWindowQueries;
    std::vector<ImeQuery> imeQueries;
    std::vector<TrayRequest> trayRequests;
    std::vector<DWORD> sleeps;
    std::vector<MenuRequest> menus;
    std::vector<MessageBoxRequest> messageBoxes;

    // The open-status queries under way now: 2 while one waits inside another.
    int ImeQueriesUnderWay() const { return m_imeQueriesUnderWay; }
    // Whether the shell holds the icon now: an add it accepted, with no delete since.
    bool TrayIconPresent() const { return m_iconPresent; }
    // The requests of one kind.
    std::vector<TrayRequest> TrayRequestsOf(DWORD message) const;

private:
    friend struct DesktopFakes;
    bool m_iconPresent = false;
    int m_imeQueriesUnderWay = 0;

    os::Replace<decltype(os::GetGUIThreadInfo)> m_guiThreadInfo;
    os::Replace<decltype(os::GetForegroundWindow)> m_foregroundWindow;
    os::Replace<decltype(os::ImmGetDefaultIMEWnd)> m_imeWindow;
    os::Replace<decltype(os::SendMessageTimeoutA)> m_sendMessageTimeout;
    os::Replace<decltype(os::GetKeyState)> m_keyState;
    os::Replace<decltype(os::Shell_NotifyIconA)> m_shellNotifyIcon;
    os::Replace<decltype(os::Sleep)> m_sleep;
    os::Replace<decltype(os::TrackPopupMenu)> m_trackPopupMenu;
    os::Replace<decltype(os::MessageBoxA)> m_messageBox;
};

} // namespace apptest
