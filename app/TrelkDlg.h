// The brightness dialog: the program's only window. It holds the user's brightness levels and
// lighting style, the lamp link, the poll timer and the tray icon.
#pragma once

#include "Framework.h"
#include "IndicatorReport.h"
#include "ZeUSBHid.h"

#include <commctrl.h>

// Timer 12 paces all polling.
constexpr UINT_PTR POLL_TIMER_ID = 12;

// The tray icon's callback message.
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 1;

// Modes of CTrelkDlg::PollImeState.
constexpr int POLL_ON_CHANGE = 0; // report only a changed state
constexpr int POLL_LAMP_OFF = 2;  // turn the lamp off, whatever the state

// No indicator state (0 to 3) equals it, so the next poll reports the current state.
constexpr int FORCE_NEXT_REPORT = 0xFF;

// The poll interval in milliseconds, when the settings give none or one too short.
constexpr int DEFAULT_POLL_INTERVAL = 200;
constexpr int MIN_POLL_INTERVAL = 100;

// Where a minimised window draws its icon so that it stands centred: (client - icon + 1) / 2,
// truncated toward zero.
int CenteredIconOffset(int clientExtent, int iconExtent);

class CTrelkDlg : public CDialog {
public:
    explicit CTrelkDlg(CWnd* pParent = nullptr);
    ~CTrelkDlg() override;

    const MessageMap* GetMessageMap() const override;
    static const MessageMap* GetThisMessageMap();

    // Settings.
    void LoadSettings();
    void SaveSettings();
    int ShowError(const char* format, ...);

    // The tray icon. A nonzero argument adds the icon with a balloon message.
    void AddTrayIcon(int withBalloon);
    void RemoveTrayIcon();

    // The lamp.
    void PollImeState(int mode);
    int SendTestReport(int onLevels);

    CSliderCtrl m_sliderOff; // the IME-off level (second row)
    CSliderCtrl m_sliderOn;  // the IME-on level (first row)
    HICON m_hIcon;
    CZeUSBHid m_usbHid;
    UINT_PTR m_nTimerId;
    BOOL m_bStartHidden; // hide to the tray on the first timer tick ("-q")
    // Set by that first tick, cleared when the dialog shows itself: until then no show is let through
    // (the dialog manager shows a modal dialog once its queue is first empty, which can be after the
    // first tick of a slow start).
    BOOL m_bStayHidden;
    // Levels 1 to 3 are sent while the IME is on or Insert is toggled, 4 to 6 otherwise.
    int m_nBrightness1;
    int m_nBrightness2;
    int m_nBrightness3;
    int m_nBrightness4;
    int m_nBrightness5;
    int m_nBrightness6;
    // The state of the last poll report sent; FORCE_NEXT_REPORT makes the next poll send one.
    int m_nLastState;
    int m_nSmoothLight; // 0 quick, 1 smooth, -1 neither button selected (counts as smooth)

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnExitCommand();
    void OnShowCommand();
    void OnTestOn();
    void OnTestOff();
    void OnCancelButton();
    void OnTimer(UINT_PTR nIDEvent);
    void OnTestCommand();
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    void OnStoreInTray();
    void OnClose();
    void OnStyleRadio();
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnDestroy();
    void OnEndSession(BOOL bEnding);
    void OnWindowPosChanging(WINDOWPOS* lpwndpos);
};
