// What a test of the running brightness dialog sets up around it: a settings file of its own, a
// lamp, and the desktop. The default settings poll so rarely that only the test's own timer
// messages (Tick) drive the poll.
//
//     DialogHarness harness;              // the lamp is there; the IME of the focus window is closed
//     CTrelkDlg dialog;
//     ModalScript script;
//     script.Then([&](HWND d) { Tick(d); });
//     dialog.DoModal();                    // the script ends it after its steps
//     ASSERT_EQ(1u, harness.devices.reports.size());
#pragma once

#include "AppTestSupport.h"
#include "FakeDesktop.h"
#include "FakeDevices.h"
#include "TempFolder.h"

#include <string>

namespace apptest {

// A settings file whose interval keeps the real poll timer quiet for the length of a test.
extern const char kQuietSettings[];

class DialogHarness {
public:
    // The text of the settings file to start with; empty: no file.
    explicit DialogHarness(const std::string& settings = kQuietSettings);

    // The settings file's text now.
    std::string SettingsText() const;

    TempFolder folder;
    ProgramLocatedIn program;
    fake::DeviceStack devices; // with one working lamp
    FakeDesktop desktop;
};

// One tick of the poll timer, as the system would deliver it.
void Tick(HWND dialog);

} // namespace apptest
