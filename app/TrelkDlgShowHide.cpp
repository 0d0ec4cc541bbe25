// Moving between the shown dialog and the tray, and the tray icon's mouse events.
#include "TrelkDlg.h"

#include "resource.h"

LRESULT CTrelkDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The tray callback has no message-map entry: every unrouted message ends up here.
    if (message == WM_TRAY_NOTIFY) {
        if (lParam == WM_RBUTTONUP) {
            POINT cursor = {};
            GetCursorPos(&cursor);
            CMenu menu;
            if (menu.Attach(LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TRAY_MENU)))) {
                // The window in front when the menu is asked for (on Windows the taskbar, which the
                // click on the icon activated).
                const HWND previous = ::GetForegroundWindow();
                // Our window must be in the foreground, or the menu would not close when the user
                // clicks elsewhere.
                SetForegroundWindow();
                if (CMenu* popup = menu.GetSubMenu(1)) {
                    popup->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, cursor.x,
                                          cursor.y, this);
                }
                // Windows asks for a message after a notification icon's menu: without one, the menu
                // may close again as soon as it is next opened.
                PostMessage(WM_NULL);
                // The menu leaves the hidden dialog in the foreground, chosen item or not: the keys
                // meant for another window would move its hidden sliders, and the poll would ask its
                // own IME. The foreground goes back where it was, unless the dialog was shown
                // meanwhile (a second start) or another window has taken the foreground.
                if (!IsWindowVisible() && ::GetForegroundWindow() == m_hWnd && ::IsWindow(previous)) {
                    ::SetForegroundWindow(previous);
                }
                menu.DestroyMenu();
            }
        } else if (lParam == WM_LBUTTONUP) {
            OnShowCommand();
        }
    }
    // The dialog manager also reads WM_USER + 1 as DM_SETDEFID, so the callback (wParam is the icon
    // id, 0) leaves the dialog without a default button; Enter then falls back to IDOK all the same.
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CTrelkDlg::OnShowCommand() {
    RemoveTrayIcon();
    m_bStayHidden = FALSE;
    ShowWindow(SW_SHOW);
    // The next poll opens the lamp again.
    m_usbHid.Close();
}

// Hides the dialog to the tray; the dialog never ends this way.
void CTrelkDlg::OnOK() {
    SaveSettings();
    AddTrayIcon(0);
    ShowWindow(SW_HIDE);
}

void CTrelkDlg::OnStoreInTray() {
    m_nLastState = FORCE_NEXT_REPORT;
    OnOK();
}

void CTrelkDlg::OnCancel() {
    m_nLastState = FORCE_NEXT_REPORT;
    OnOK();
}

void CTrelkDlg::OnCancelButton() {
    OnOK();
}

// The close box: the dialog manager answers WM_CLOSE with IDCANCEL, which hides the dialog.
void CTrelkDlg::OnClose() {
    SaveSettings();
    Default();
}

// After the first tick of a "-q" start, a show that the dialog did not make is refused, and it does
// not activate the hidden window either.
void CTrelkDlg::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
    if (m_bStayHidden && (lpwndpos->flags & SWP_SHOWWINDOW) != 0) {
        lpwndpos->flags = (lpwndpos->flags & ~SWP_SHOWWINDOW) | SWP_NOACTIVATE;
    }
    CWnd::OnWindowPosChanging(lpwndpos);
}
