// A modal dialog made from a dialog template of the current resource module.
#pragma once

#include "Wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Creates the dialog from its template and runs it through the system's dialog manager (so Enter
    // gives IDOK even while the default button is hidden, Escape gives IDCANCEL, and WM_CLOSE gets the
    // dialog manager's answer, IDCANCEL). The window is taken over before WM_INITDIALOG is handled.
    // Returns the value given to EndDialog once the window is destroyed; -1 when the dialog cannot
    // be created.
    virtual INT_PTR DoModal();

    // WM_INITDIALOG: the first data exchange, towards the controls; TRUE lets the dialog manager set
    // the default focus, FALSE keeps it from doing so. The override's result is what it gets.
    virtual BOOL OnInitDialog();

    void EndDialog(int nResult);

    const MessageMap* GetMessageMap() const override;
    static const MessageMap* GetThisMessageMap();

protected:
    // IDOK: the exchange towards the members, then EndDialog(IDOK).
    virtual void OnOK();
    // IDCANCEL: EndDialog(IDCANCEL).
    virtual void OnCancel();

    // Default handlers for the maps of derived classes; each is default processing.
    void OnPaint();
    void OnEndSession(BOOL bEnding);

private:
    static INT_PTR CALLBACK DialogProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
};
