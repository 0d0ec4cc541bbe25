// The brightness dialog's frame: construction, data exchange, the message map, and painting while
// minimised. The other operations live beside it, one file for each concern.
#include "TrelkDlg.h"

#include "resource.h"

// The levels, the style and the timer get their values from the initialisation.
CTrelkDlg::CTrelkDlg(CWnd* pParent)
    : CDialog(IDD_BRIGHTNESS_DIALOG, pParent), m_nTimerId(0), m_nBrightness1(0), m_nBrightness2(0),
      m_nBrightness3(0), m_nBrightness4(0), m_nBrightness5(0), m_nBrightness6(0), m_nSmoothLight(0) {
    m_bStartHidden = FALSE;
    m_bStayHidden = FALSE;
    m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_APP_ICON));
    m_nLastState = FORCE_NEXT_REPORT;
}

CTrelkDlg::~CTrelkDlg() = default;

const MessageMap* CTrelkDlg::GetThisMessageMap() {
    static const MessageEntry entries[] = {
        OnMessage<&CTrelkDlg::OnPaint>(WM_PAINT),
        OnMessage<&CTrelkDlg::OnQueryDragIcon>(WM_QUERYDRAGICON),
        OnCommand<&CTrelkDlg::OnExitCommand>(ID_TRAY_EXIT),
        OnCommand<&CTrelkDlg::OnShowCommand>(ID_TRAY_SHOW),
        OnCommand<&CTrelkDlg::OnTestOn>(IDC_TEST_ON),
        OnCommand<&CTrelkDlg::OnTestOff>(IDC_TEST_OFF),
        OnCommand<&CTrelkDlg::OnCancelButton>(IDC_CANCEL_BUTTON),
        OnMessage<&CTrelkDlg::OnTimer>(WM_TIMER),
        OnCommand<&CTrelkDlg::OnTestCommand>(IDC_TEST_COMMAND),
        OnMessage<&CTrelkDlg::OnHScroll>(WM_HSCROLL),
        OnCommand<&CTrelkDlg::OnStoreInTray>(IDOK),
        OnMessage<&CTrelkDlg::OnClose>(WM_CLOSE),
        OnCommand<&CTrelkDlg::OnStyleRadio>(IDC_RADIO_QUICK),
        OnCommand<&CTrelkDlg::OnStyleRadio>(IDC_RADIO_SMOOTH),
        OnMessage<&CTrelkDlg::OnSysCommand>(WM_SYSCOMMAND),
        OnMessage<&CTrelkDlg::OnDestroy>(WM_DESTROY),
        OnMessage<&CTrelkDlg::OnEndSession>(WM_ENDSESSION),
        OnMessage<&CTrelkDlg::OnWindowPosChanging>(WM_WINDOWPOSCHANGING),
    };
    static const MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

const MessageMap* CTrelkDlg::GetMessageMap() const {
    return GetThisMessageMap();
}

void CTrelkDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_SLIDER_OFF, m_sliderOff);
    DDX_Control(pDX, IDC_SLIDER_ON, m_sliderOn);
    DDX_Radio(pDX, IDC_RADIO_QUICK, m_nSmoothLight);
}

int CenteredIconOffset(int clientExtent, int iconExtent) {
    return (clientExtent - iconExtent + 1) / 2;
}

void CTrelkDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect = {};
    GetClientRect(&rect);
    dc.DrawIcon(CenteredIconOffset(rect.right - rect.left, cxIcon),
                CenteredIconOffset(rect.bottom - rect.top, cyIcon), m_hIcon);
}

HCURSOR CTrelkDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CTrelkDlg::OnSysCommand(UINT, LPARAM) {
    Default();
}

void CTrelkDlg::OnDestroy() {
    CWnd::OnDestroy();
}

void CTrelkDlg::PostNcDestroy() {
    CWnd::PostNcDestroy();
}
