/*
 * Installs fakes for the desktop calls the brightness dialog makes through the os seam, and
 * records each of those calls in the one live FakeDesktop. The constructor puts DesktopFakes'
 * static functions into the seam through its os::Replace members and publishes itself in
 * g_desktop. The static fakes need that global because a plain function pointer carries no object.
 * Calls the fake does not own (another thread's GUI info, messages to windows other than
 * kImeWindow, keys other than Insert) go on to the real platform functions saved at construction.
 */
#include "FakeDesktop.h"

#include <cstdlib>

namespace apptest {

namespace {

// The desktop every static fake reads and writes; set by the constructor and cleared by the
// destructor, so the fakes may only run while a FakeDesktop exists.
FakeDesktop* g_desktop = nullptr;

// The real functions, for the calls that are not the dialog's.
decltype(os::GetGUIThreadInfo) g_realGuiThreadInfo = nullptr;
decltype(os::SendMessageTimeoutA) g_realSendMessageTimeout = nullptr;
decltype(os::GetKeyState) g_realKeyState = nullptr;

} // namespace

// A friend of FakeDesktop, so its statics can change the private icon and query counters; each has
// the exact signature of the seam entry it replaces.
struct DesktopFakes {
    static BOOL WINAPI GetGUIThreadInfo(DWORD thread, PGUITHREADINFO info) {
        // Thread 0 asks about the foreground thread, the only one faked; a query naming any thread
        // goes to the real call.
        if (thread != 0) {
            return g_realGuiThreadInfo(thread, info);
        }
        // Refuses when cbSize is not filled in, as the real call requires, and whenever a test
        // turns focusQuerySucceeds off.
        if (!g_desktop->focusQuerySucceeds || info == nullptr || info->cbSize != sizeof(GUITHREADINFO)) {
            return FALSE;
        }
        // Only the focus and active handles are written; the caller's other fields stay as they
        // were.
        info->hwndFocus = g_desktop->focusWindow;
        info->hwndActive = g_desktop->foregroundWindow;
        return TRUE;
    }

    static HWND WINAPI GetForegroundWindow() { return g_desktop->foregroundWindow; }

    static HWND WINAPI ImmGetDefaultIMEWnd(HWND window) {
        // Every lookup is recorded, even for windows with no IME, so a test sees which window the
        // dialog asked about.
        g_desktop->imeWindowQueries.push_back(window);
        const bool known = window == g_desktop->focusWindow || window == g_desktop->foregroundWindow;
        // For example, with focusWindow set to nullptr, a lookup for nullptr matches it and still
        // gets kImeWindow.
        return g_desktop->hasImeWindow && known ? kImeWindow : nullptr;
    }

    static LRESULT WINAPI SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT flags, UINT timeoutMs, PDWORD_PTR result) {
        if (window != kImeWindow) {
            return g_realSendMessageTimeout(window, message, wParam, lParam, flags, timeoutMs, result);
        }
        // Recorded before any answer, so forwarded and timed-out queries count too.
        g_desktop->imeQueries.push_back({window, message, wParam, lParam, flags, timeoutMs});
        if (g_desktop->imeStandIn != nullptr) {
            // The counter brackets the blocking real call, so a query that starts while it waits
            // is seen in the count.
            ++g_desktop->m_imeQueriesUnderWay;
            const LRESULT answered = g_realSendMessageTimeout(g_desktop->imeStandIn, message, wParam, lParam,
                                                              flags, timeoutMs, result);
            --g_desktop->m_imeQueriesUnderWay;
            return answered;
        }
        if (!g_desktop->imeAnswers) {
            // Mimics a query whose time limit ran out: a zero return with ERROR_TIMEOUT as the
            // last error.
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
        if (result != nullptr) {
            *result = g_desktop->imeOpen ? 1 : 0;
        }
        return 1;
    }

    static SHORT WINAPI GetKeyState(int key) {
        // insertKeyState is returned whole, so a test sets the toggle bit and the held-down high
        // bit independently.
        return key == VK_INSERT ? g_desktop->insertKeyState : g_realKeyState(key);
    }

    static BOOL WINAPI Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
        // Starts refused, so any other message gets FALSE and is still recorded.
        BOOL answer = FALSE;
        if (message == NIM_ADD) {
            // As the real shell does, an icon it holds already is not added again.
            if (!g_desktop->m_iconPresent) {
                answer = TRUE;
                // For example, with trayAddAnswers {FALSE, TRUE}, the first add fails and the
                // second succeeds, leaving the icon present.
                if (!g_desktop->trayAddAnswers.empty()) {
                    answer = g_desktop->trayAddAnswers.front();
                    g_desktop->trayAddAnswers.pop_front();
                }
                g_desktop->m_iconPresent = answer != FALSE;
            }
        } else if (message == NIM_MODIFY) {
            answer = g_desktop->m_iconPresent ? TRUE : FALSE;
        } else if (message == NIM_DELETE) {
            answer = g_desktop->m_iconPresent ? TRUE : FALSE;
            g_desktop->m_iconPresent = false;
        }
        // The structure is copied into the record, so data must point to one; a refused add is
        // recorded with its FALSE.
        g_desktop->trayRequests.push_back({message, *data, answer});
        return answer;
    }

    // Never pauses: the length asked for is recorded instead, so tests run at full speed.
    static void WINAPI Sleep(DWORD ms) { g_desktop->sleeps.push_back(ms); }

    static BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner,
                                      const RECT* rect) {
        MenuRequest request = {flags, x, y, owner, rect != nullptr, {}};
        // Reads each item back by position; text longer than 255 characters is cut off.
        const int count = GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
            request.items.emplace_back(GetMenuItemID(menu, i), text);
        }
        g_desktop->menus.push_back(request);
        // As the real menu does: a chosen item reaches the owner as a command after the menu closed.
        if (g_desktop->menuChoice != 0) {
            // Posted, not sent, so the command reaches the owner through its queue after this
            // returns; 0 stands for a click outside the menu.
            PostMessageA(owner, WM_COMMAND, g_desktop->menuChoice, 0);
        }
        return TRUE;
    }

    static int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
        // Null strings are stored as empty, since a std::string cannot be built from nullptr.
        g_desktop->messageBoxes.push_back({owner, text ? text : "", caption ? caption : "", type});
        return g_desktop->messageBoxAnswer;
    }
};

FakeDesktop::FakeDesktop()
    : m_guiThreadInfo(os::GetGUIThreadInfo, &DesktopFakes::GetGUIThreadInfo),
      m_foregroundWindow(os::GetForegroundWindow, &DesktopFakes::GetForegroundWindow),
      m_imeWindow(os::ImmGetDefaultIMEWnd, &DesktopFakes::ImmGetDefaultIMEWnd),
      m_sendMessageTimeout(os::SendMessageTimeoutA, &DesktopFakes::SendMessageTimeoutA),
      m_keyState(os::GetKeyState, &DesktopFakes::GetKeyState),
      m_shellNotifyIcon(os::Shell_NotifyIconA, &DesktopFakes::Shell_NotifyIconA),
      m_sleep(os::Sleep, &DesktopFakes::Sleep),
      m_trackPopupMenu(os::TrackPopupMenu, &DesktopFakes::TrackPopupMenu),
      m_messageBox(os::MessageBoxA, &DesktopFakes::MessageBoxA) {
    if (g_desktop != nullptr) {
        // Aborts instead of replacing, because the static fakes can serve only one desktop through
        // their single global pointer.
        std::abort(); // one desktop at a time
    }
    g_desktop = this;
    // The real functions come from the platform directly, not from the seam, so pass-through calls
    // cannot loop back into the fakes installed there.
    g_realGuiThreadInfo = &::GetGUIThreadInfo;
    g_realSendMessageTimeout = &::SendMessageTimeoutA;
    g_realKeyState = &::GetKeyState;
}

FakeDesktop::~FakeDesktop() {
    g_desktop = nullptr;
}

// Keeps the recorded order; a kind never requested gives an empty vector.
std::vector<TrayRequest> FakeDesktop::TrayRequestsOf(DWORD message) const {
    std::vector<TrayRequest> found;
    for (const TrayRequest& request : trayRequests) {
        if (request.message == message) {
            found.push_back(request);
        }
    }
    return found;
}

} // namespace apptest
