/*
 * Binds a dialog's controls to its members: DDX_Control subclasses one control, and DDX_Radio
 * walks a radio group in either direction.
 */
#include "DataExchange.h"

#include "Wnd.h"

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // A member that is already bound is left alone, so a repeated UpdateData keeps the first
    // subclassing.
    if (rControl.m_hWnd)
        return;
    if (HWND control = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC))
        rControl.SubclassWindow(control);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    // Reset first so only the first checked button sets the value; with none checked it stays -1.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    HWND first = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    int index = 0;
    for (HWND control = first; control; control = ::GetWindow(control, GW_HWNDNEXT)) {
        // The first control may carry WS_GROUP itself; only a later one ends the group.
        if (control != first && (::GetWindowLongA(control, GWL_STYLE) & WS_GROUP))
            break;
        if (!(::SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (!pDX->m_bSaveAndValidate)
            ::SendMessageA(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        else if (value == -1 && ::SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
            value = index;
        ++index;
    }
}
