// The dialog's initialisation and the brightness settings it loads and saves.
#include "TrelkDlg.h"

#include "InstanceProtocol.h"
#include "ZeIniFile.h"
#include "resource.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char kSection[] = "Global";
const char kIntervalKey[] = "Interval";

// The stored settings with their defaults and the members that hold them, in the order they are
// read and written.
struct Setting {
    const char* key;
    int defaultValue;
    int CTrelkDlg::*member;
};
const Setting kSettings[] = {
    {"Brightness1", 250, &CTrelkDlg::m_nBrightness1}, {"Brightness2", 250, &CTrelkDlg::m_nBrightness2},
    {"Brightness3", 250, &CTrelkDlg::m_nBrightness3}, {"Brightness4", 0, &CTrelkDlg::m_nBrightness4},
    {"Brightness5", 250, &CTrelkDlg::m_nBrightness5}, {"Brightness6", 0, &CTrelkDlg::m_nBrightness6},
    {"SmoothLight", 1, &CTrelkDlg::m_nSmoothLight},
};

constexpr int kSliderMin = 0;
constexpr int kSliderMax = 254;

} // namespace

BOOL CTrelkDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    SetWindowText(MAIN_WINDOW_CAPTION);
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    CZeIniFile ini;
    ini.MakePath();
    int interval = ini.ReadInt(kSection, kIntervalKey, 0);
    if (interval < MIN_POLL_INTERVAL) {
        ini.WriteInt(kSection, kIntervalKey, DEFAULT_POLL_INTERVAL);
        interval = DEFAULT_POLL_INTERVAL;
    }

    LoadSettings();
    UpdateData(FALSE);

    m_nTimerId = SetTimer(POLL_TIMER_ID, static_cast<UINT>(interval), nullptr);
    return FALSE;
}

void CTrelkDlg::LoadSettings() {
    CZeIniFile ini;
    ini.MakePath();
    for (const Setting& setting : kSettings) {
        this->*setting.member = ini.ReadInt(kSection, setting.key, setting.defaultValue);
    }

    m_sliderOn.SetRange(kSliderMin, kSliderMax, FALSE);
    m_sliderOn.SendMessage(TBM_SETPOS, TRUE, m_nBrightness2);
    m_sliderOff.SetRange(kSliderMin, kSliderMax, FALSE);
    m_sliderOff.SendMessage(TBM_SETPOS, TRUE, m_nBrightness5);
}

void CTrelkDlg::SaveSettings() {
    UpdateData(TRUE);

    CZeIniFile ini;
    ini.MakePath();
    for (const Setting& setting : kSettings) {
        ini.WriteInt(kSection, setting.key, this->*setting.member);
    }
}

void CTrelkDlg::OnStyleRadio() {
    UpdateData(TRUE);
}

int CTrelkDlg::ShowError(const char* format, ...) {
    KillTimer(POLL_TIMER_ID);

    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    return MessageBox(text, "Pelmo Error", MB_ICONERROR);
}
