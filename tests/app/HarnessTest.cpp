// The dialog harness itself: the brightness dialog runs inside it, polls the fake desktop and
// writes to the fake lamp.
#include "DialogHarness.h"
#include "ModalScript.h"
#include "TrelkDlg.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

TEST(DialogHarness, DialogRunsAgainstTheFakeLampAndDesktop) {
    DialogHarness harness;
    CTrelkDlg dialog;
    ModalScript script;
    script.Then([](HWND d) { Tick(d); });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());

    ASSERT_EQ(1u, harness.devices.reports.size());
    EXPECT_EQ(0x81, harness.devices.reports[0].bytes[1]);
    ASSERT_EQ(1u, harness.desktop.imeQueries.size());
    EXPECT_EQ(kImeWindow, harness.desktop.imeQueries[0].window);
    EXPECT_NE(std::string::npos, harness.SettingsText().find("Interval=3600000"));
}

} // namespace
} // namespace apptest
