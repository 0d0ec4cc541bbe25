// Data exchange between a dialog's controls and its members (CWnd::UpdateData).
#pragma once

#include <windows.h>

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate; // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
};

// On the first exchange, in either direction, the member takes over (subclasses) the dialog's control
// with that id; later exchanges do nothing.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// The radio group that starts at control nIDC and runs to the next control with WS_GROUP. Radio
// buttons are counted from 0; other controls in the group are skipped. Towards the controls the
// button whose index equals the value is checked and every other one unchecked (so any other value
// unchecks them all); towards the members the value is the index of the checked button, or -1.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
