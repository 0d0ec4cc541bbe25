// A window object: owns the window it has taken over (subclassed) and receives the window's
// messages through its message map.
//
// Windows' headers turn SendMessage, PostMessage, SetWindowText, MessageBox and DefWindowProc into
// their ANSI names (SendMessageA, ...); the members below are renamed with them, consistently in
// every file, and they all make the ANSI calls.
#pragma once

#include "CmdTarget.h"

#include <windows.h>

class CDataExchange;

// The command of the help key (F1), sent to the main window.
constexpr UINT ID_HELP = 0xE146;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    // Gives the window back its own procedure if it still exists; the window itself stays.
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object that has taken over the window, or null (also for another process's window).
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Takes over an existing window: from here on its messages run through this object's maps.
    // FALSE when this object already has a window, or the window already has an object.
    BOOL SubclassWindow(HWND hWnd);

    const MessageMap* GetMessageMap() const override;
    static const MessageMap* GetThisMessageMap();

    // The end of every message that no map takes and of every handler's default processing: the
    // window's own procedure (for a dialog, the system's dialog procedure).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled, through the virtual DefWindowProc.
    LRESULT Default();

    // Runs DoDataExchange towards the members (TRUE) or towards the controls (FALSE).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    BOOL ShowWindow(int nCmdShow);
    void SetWindowText(LPCSTR lpszString);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;
    void GetClientRect(LPRECT lpRect) const;
    BOOL SetForegroundWindow();
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);
    BOOL GetWindowInfo(PWINDOWINFO pwi) const;
    // A message box owned by this window.
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Called once the window is gone (after WM_NCDESTROY) and the object has let go of it. Does
    // nothing: window objects are not deleted by the framework.
    virtual void PostNcDestroy();

    // Default handlers for the maps of derived classes; each is default processing.
    void OnDestroy();
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    void OnWindowPosChanging(WINDOWPOS* lpwndpos);

    // Runs one message through the maps, the application's map (commands only) and the default
    // processing. No exception leaves it.
    LRESULT RouteMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    class CurrentMessageScope;

    static LRESULT CALLBACK WindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT RouteOrDefault(UINT message, WPARAM wParam, LPARAM lParam);
    void ReleaseWindow();
    void OnNcDestroyed();
    BOOL OnHelpRequest();

    CurrentMessage m_current{};
    WNDPROC m_originalProc = nullptr;
};
