#include "DialogHarness.h"

#include "TrelkDlg.h"

namespace apptest {

const char kQuietSettings[] = "[Global]\r\nInterval=3600000\r\n";

DialogHarness::DialogHarness(const std::string& settings) : program(folder.Path()) {
    if (!settings.empty()) {
        WriteText(program.SettingsFile(), settings);
    }
    devices.interfaces.emplace_back();
}

std::string DialogHarness::SettingsText() const {
    return ReadText(program.SettingsFile()).value_or("");
}

void Tick(HWND dialog) {
    SendMessageA(dialog, WM_TIMER, POLL_TIMER_ID, 0);
}

} // namespace apptest
