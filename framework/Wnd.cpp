#include "Wnd.h"

#include "DataExchange.h"
#include "MessageEntries.h"
#include "WinApp.h"

#include "Os.h"

namespace {

// The window property that leads from a window to its object.
const char kObjectProperty[] = "Pelmo.CWnd";

} // namespace

// Makes a message the window object's current one for the time of its handling, and puts back the
// one of an enclosing dispatch afterwards (a handler that shows a window receives other messages
// before it asks for its own default processing).
class CWnd::CurrentMessageScope {
public:
    CurrentMessageScope(CWnd& wnd, CurrentMessage current) : m_wnd(wnd), m_saved(wnd.m_current) {
        m_wnd.m_current = current;
    }
    ~CurrentMessageScope() { m_wnd.m_current = m_saved; }
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

private:
    CWnd& m_wnd;
    CurrentMessage m_saved;
};

CWnd::~CWnd() {
    ReleaseWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    DWORD process = 0;
    if (!::GetWindowThreadProcessId(hWnd, &process) || process != ::GetCurrentProcessId())
        return nullptr;
    return static_cast<CWnd*>(::GetPropA(hWnd, kObjectProperty));
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (m_hWnd || !::IsWindow(hWnd) || FromHandlePermanent(hWnd))
        return FALSE;
    if (!::SetPropA(hWnd, kObjectProperty, this))
        return FALSE;
    ::SetLastError(0);
    const LONG_PTR original =
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WindowProcedure));
    if (original == 0 && ::GetLastError() != 0) {
        // Not taken over after all: the window must not lead to this object.
        ::RemovePropA(hWnd, kObjectProperty);
        return FALSE;
    }
    m_hWnd = hWnd;
    m_originalProc = reinterpret_cast<WNDPROC>(original);
    return TRUE;
}

void CWnd::ReleaseWindow() {
    if (!m_hWnd)
        return;
    if (::IsWindow(m_hWnd)) {
        // Only when no one has subclassed the window on top of us; otherwise their procedure would
        // be cut out of the chain.
        if (m_originalProc &&
            ::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CWnd::WindowProcedure))
            ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_originalProc));
        ::RemovePropA(m_hWnd, kObjectProperty);
    }
    m_hWnd = nullptr;
    m_originalProc = nullptr;
}

const MessageMap* CWnd::GetThisMessageMap() {
    static const MessageEntry entries[] = {
        OnMessage<&CWnd::OnHelpRequest>(WM_HELP),
    };
    static const MessageMap map{&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

LRESULT CALLBACK CWnd::WindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = FromHandlePermanent(hWnd);
    if (!wnd)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    const LRESULT result = wnd->RouteMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY)
        wnd->OnNcDestroyed();
    return result;
}

LRESULT CWnd::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    CurrentMessageScope scope(*this, {message, wParam, lParam});
    try {
        return RouteOrDefault(message, wParam, lParam);
    } catch (...) {
        // The system's frames cannot unwind an exception: the message gets its default processing.
        try {
            return DefWindowProc(message, wParam, lParam);
        } catch (...) {
            return CWnd::DefWindowProc(message, wParam, lParam);
        }
    }
}

LRESULT CWnd::RouteOrDefault(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleMessage(message, wParam, lParam, result))
        return result;
    if (message == WM_COMMAND) {
        CWinApp* app = AfxGetApp();
        if (app && app->HandleMessage(message, wParam, lParam, result))
            return result;
    }
    return DefWindowProc(message, wParam, lParam);
}

void CWnd::OnNcDestroyed() {
    ReleaseWindow();
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    try {
        PostNcDestroy();
    } catch (...) {
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_originalProc)
        return ::CallWindowProcA(m_originalProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

BOOL CWnd::OnHelpRequest() {
    // The dialog manager answers F1 with WM_HELP; the program's help is the ID_HELP command of its
    // main window, which reaches the application's map. F1 with Shift, Ctrl or Alt is not help.
    const bool modified =
        os::GetKeyState(VK_SHIFT) < 0 || os::GetKeyState(VK_CONTROL) < 0 || os::GetKeyState(VK_MENU) < 0;
    if (modified)
        return static_cast<BOOL>(Default());
    CWinApp* app = AfxGetApp();
    CWnd* target = app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd ? app->m_pMainWnd : this;
    target->SendMessage(WM_COMMAND, ID_HELP, 0);
    return TRUE;
}

void CWnd::OnDestroy() {
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CWnd*) {
    Default();
}

void CWnd::OnWindowPosChanging(WINDOWPOS*) {
    Default();
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::PostNcDestroy() {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

void CWnd::SetWindowText(LPCSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    os::GetClientRect(m_hWnd, lpRect);
}

BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return os::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

BOOL CWnd::GetWindowInfo(PWINDOWINFO pwi) const {
    return ::GetWindowInfo(m_hWnd, pwi);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    return os::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}
