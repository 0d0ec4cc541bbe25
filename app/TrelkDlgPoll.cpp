// The IME poll that drives the lamp, the slider preview, and the lamp-off report at the end.
#include "TrelkDlg.h"

#include "Os.h"

// The IME control request for the open status; not every SDK's headers have it.
#ifndef IMC_GETOPENSTATUS
#define IMC_GETOPENSTATUS 0x0005
#endif

#ifndef _WIN64
static_assert(sizeof(GUITHREADINFO) == 48, "the focus query's record in the 32-bit program");
#endif

namespace {

constexpr int kPollWriteAttempts = 3;

// A program that hangs in the foreground must not stop ours: the open-status query gives up.
constexpr UINT kImeQueryTimeoutMs = 500;

constexpr int kStateImeOpen = 1;
constexpr int kStateInsertToggled = 2;

constexpr unsigned char kModeTest = 0x01;

// The window that has the keyboard focus in the foreground thread (possibly none), or the
// foreground window when that cannot be asked.
HWND FocusWindow() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (os::GetGUIThreadInfo(0, &info)) {
        return info.hwndFocus;
    }
    return os::GetForegroundWindow();
}

// Asks the focus window's IME whether it is open. False when there is no IME window or it did not
// answer in time.
bool QueryImeOpen(HWND focus, bool& open) {
    HWND ime = os::ImmGetDefaultIMEWnd(focus);
    if (ime == nullptr) {
        return false;
    }
    // A thread that waits for an answer handles the messages other threads send it meanwhile, and
    // the shell sends the tray icon's clicks: the tray menu would open inside the poll, and an exit
    // chosen there would turn the lamp off only for this poll to light it again as it returns.
    // SMTO_BLOCK keeps every other message for after the poll.
    DWORD_PTR status = 0;
    if (os::SendMessageTimeoutA(ime, WM_IME_CONTROL, IMC_GETOPENSTATUS, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                kImeQueryTimeoutMs, &status) == 0) {
        return false;
    }
    open = status != 0;
    return true;
}

// Toggled and not held down: while Insert is held, the state changes only when it is released.
bool InsertToggled() {
    return os::GetKeyState(VK_INSERT) == 1;
}

// Writes the report on the open link, up to that many times. When the lamp takes none, a link opened
// before the caller's own call may hold the handles of a lamp that was unplugged and plugged in again
// (or reset, as on resume), which no write reaches any more: such a link is opened afresh once and
// the report written once more. False when the lamp took no write; the link is then as the last open
// or write left it.
bool WriteReport(CZeUSBHid& link, const IndicatorReport& report, int attempts, bool linkOpenedBefore) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (link.Write(report.data(), INDICATOR_REPORT_SIZE) == 0) {
            return true;
        }
    }
    return linkOpenedBefore && link.Open(LAMP_VENDOR_ID, LAMP_PRODUCT_ID) == 0 &&
           link.Write(report.data(), INDICATOR_REPORT_SIZE) == 0;
}

// The report with the dialog's on levels (1 to 3) or off levels (4 to 6).
IndicatorReport ReportWithLevels(const CTrelkDlg& dialog, unsigned char mode, bool onLevels) {
    return onLevels ? MakeIndicatorReport(mode, dialog.m_nBrightness3, dialog.m_nBrightness2,
                                          dialog.m_nBrightness1)
                    : MakeIndicatorReport(mode, dialog.m_nBrightness6, dialog.m_nBrightness5,
                                          dialog.m_nBrightness4);
}

} // namespace

void CTrelkDlg::PollImeState(int mode) {
    const bool openedBefore = m_usbHid.IsOpen() != 0;
    if (!openedBefore && m_usbHid.Open(LAMP_VENDOR_ID, LAMP_PRODUCT_ID) != 0) {
        return;
    }
    if (m_usbHid.IsOpen() != 1) {
        return;
    }

    // Turning the lamp off must not depend on the IME: without an answer it counts as closed.
    bool imeOpen = false;
    if (!QueryImeOpen(FocusWindow(), imeOpen) && mode != POLL_LAMP_OFF) {
        return;
    }
    const int state = (imeOpen ? kStateImeOpen : 0) | (InsertToggled() ? kStateInsertToggled : 0);
    if (mode == POLL_ON_CHANGE && state == m_nLastState) {
        return;
    }

    IndicatorReport report;
    if (mode == POLL_LAMP_OFF) {
        report = MakeIndicatorReport(MODE_LAMP_OFF, 0, 0, 0);
    } else {
        const unsigned char stateMode = state == 0 ? 1 : static_cast<unsigned char>(state);
        report = ReportWithLevels(*this, stateMode | (m_nSmoothLight ? MODE_SMOOTH : 0), state != 0);
    }

    if (!WriteReport(m_usbHid, report, kPollWriteAttempts, openedBefore)) {
        // The lamp is gone or stuck; the next poll that reaches it sends the state afresh.
        m_usbHid.Close();
        m_nLastState = FORCE_NEXT_REPORT;
        return;
    }
    m_nLastState = state;
}

int CTrelkDlg::SendTestReport(int onLevels) {
    const bool openedBefore = m_usbHid.IsOpen() != 0;
    if (!openedBefore) {
        const int opened = m_usbHid.Open(LAMP_VENDOR_ID, LAMP_PRODUCT_ID);
        if (opened != 0) {
            return opened;
        }
    }
    const IndicatorReport report =
        ReportWithLevels(*this, kModeTest | (m_nSmoothLight ? MODE_SMOOTH : 0), onLevels != 0);
    if (!WriteReport(m_usbHid, report, 1, openedBefore)) {
        return -1;
    }
    return m_usbHid.Close();
}

void CTrelkDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == POLL_TIMER_ID) {
        if (m_bStartHidden) {
            m_bStartHidden = FALSE;
            AddTrayIcon(0);
            m_bStayHidden = TRUE;
            ShowWindow(SW_HIDE);
        }
        PollImeState(POLL_ON_CHANGE);
    }
    Default();
}

void CTrelkDlg::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) {
    if (pScrollBar == &m_sliderOn) {
        const int position = static_cast<int>(m_sliderOn.SendMessage(TBM_GETPOS));
        m_nBrightness1 = position;
        m_nBrightness2 = position;
        m_nBrightness3 = position;
    } else if (pScrollBar == &m_sliderOff) {
        m_nBrightness4 = 0;
        m_nBrightness6 = 0;
        m_nBrightness5 = static_cast<int>(m_sliderOff.SendMessage(TBM_GETPOS));
    }
    SendTestReport(pScrollBar == &m_sliderOff ? 0 : 0xFF);
    CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CTrelkDlg::OnExitCommand() {
    PollImeState(POLL_LAMP_OFF);
    RemoveTrayIcon();
    CDialog::OnCancel();
    // A command that arrives while the tray menu is open (a "-k" start) runs inside the menu's loop,
    // and the dialog would end only once the user closed the menu: close it now.
    EndMenu();
}

void CTrelkDlg::OnEndSession(BOOL bEnding) {
    // A false flag means the session goes on (another program refused to end): the lamp and the
    // tray icon stay as they are.
    if (bEnding) {
        PollImeState(POLL_LAMP_OFF);
        WINDOWINFO info = {};
        info.cbSize = sizeof(info);
        GetWindowInfo(&info);
        if ((info.dwStyle & WS_VISIBLE) == 0) {
            RemoveTrayIcon();
        }
    }
    CDialog::OnEndSession(bEnding);
}

void CTrelkDlg::OnTestOn() {
    SendTestReport(0x81);
}

void CTrelkDlg::OnTestOff() {
    SendTestReport(0x80);
}

void CTrelkDlg::OnTestCommand() {
    SendTestReport(0xFF);
}
