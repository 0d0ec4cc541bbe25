// The running dialog against the fake lamp and desktop: what the poll timer sends for each IME and
// Insert state, when it sends nothing, the lamp-off report at the end, and the slider previews.
#include "DialogHarness.h"
#include "ModalScript.h"
#include "TrelkDlg.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace apptest {
namespace {

using Head = std::array<unsigned char, 5>;
using Step = std::function<void(HWND)>;

// Distinct levels, so that a report shows which member went into which byte: the on levels are sent
// as 21 16 0B (Brightness3, 2, 1), the off levels as 42 37 2C (Brightness6, 5, 4).
const std::string kDistinctLevels = std::string(kQuietSettings) +
                                    "Brightness1=11\r\nBrightness2=22\r\nBrightness3=33\r\n"
                                    "Brightness4=44\r\nBrightness5=55\r\nBrightness6=66\r\n";
const std::string kQuickStyle = std::string(kQuietSettings) + "SmoothLight=0\r\n";

// Runs the dialog through the steps; the script ends it after them if they did not.
INT_PTR RunDialog(CTrelkDlg& dialog, const std::vector<Step>& steps) {
    ModalScript script;
    for (const Step& step : steps) {
        script.Then(step);
    }
    const INT_PTR result = dialog.DoModal();
    EXPECT_FALSE(script.TimedOut());
    EXPECT_TRUE(script.Completed() || script.EndedByScript()) << "the steps did not all run";
    return result;
}

// A whole 65-byte report whose first five bytes are these, the rest zero.
testing::AssertionResult IsReport(const Head& head, const fake::Report& report) {
    if (report.bytes.size() != static_cast<std::size_t>(INDICATOR_REPORT_SIZE)) {
        return testing::AssertionFailure() << "length " << report.bytes.size();
    }
    for (std::size_t i = 0; i < report.bytes.size(); ++i) {
        const unsigned char expected = i < head.size() ? head[i] : 0;
        if (report.bytes[i] != expected) {
            return testing::AssertionFailure() << "byte " << i << " is 0x" << std::hex << int{report.bytes[i]}
                                               << ", not 0x" << int{expected};
        }
    }
    return testing::AssertionSuccess();
}

const Head kLampOff = {0x00, 0x80, 0x00, 0x00, 0x00};

std::array<int, 6> Levels(const CTrelkDlg& d) {
    return {d.m_nBrightness1, d.m_nBrightness2, d.m_nBrightness3,
            d.m_nBrightness4, d.m_nBrightness5, d.m_nBrightness6};
}

void Command(HWND dialog, UINT id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// A scroll notification from the source, whose position argument the dialog must not use.
void Scroll(HWND dialog, HWND source, UINT code = TB_THUMBTRACK) {
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(code, 7), reinterpret_cast<LPARAM>(source));
}

// ---- The poll report ----

struct PollCase {
    const char* name;
    std::string settings;
    std::optional<int> smoothLight; // set in the running dialog
    bool imeOpen;
    SHORT insertKeyState;
    Head expected;
    int state;
};

// What GetKeyState answers for Insert: bit 0 while toggled, the high bits while held down.
const SHORT kToggled = 0x0001;
const SHORT kHeldToggled = static_cast<SHORT>(0x8001);
const SHORT kHeldAllBits = static_cast<SHORT>(0xFF81);
const SHORT kHeld = static_cast<SHORT>(0x8000);

const std::string kDefaults = kQuietSettings;
const std::string kLevel300 = kDefaults + "Brightness3=300\r\n";

// clang-format off
const PollCase kPollCases[] = {
    {"state 0",             kDefaults,       {}, false, 0,             {0, 0x81, 0x00, 0xFA, 0x00}, 0},
    {"state 1",             kDefaults,       {}, true,  0,             {0, 0x81, 0xFA, 0xFA, 0xFA}, 1},
    {"state 2",             kDefaults,       {}, false, kToggled,      {0, 0x82, 0xFA, 0xFA, 0xFA}, 2},
    {"state 3",             kDefaults,       {}, true,  kToggled,      {0, 0x83, 0xFA, 0xFA, 0xFA}, 3},
    {"quick, state 0",      kQuickStyle,     {}, false, 0,             {0, 0x01, 0x00, 0xFA, 0x00}, 0},
    {"quick, state 1",      kQuickStyle,     {}, true,  0,             {0, 0x01, 0xFA, 0xFA, 0xFA}, 1},
    {"quick, state 2",      kQuickStyle,     {}, false, kToggled,      {0, 0x02, 0xFA, 0xFA, 0xFA}, 2},
    {"quick, state 3",      kQuickStyle,     {}, true,  kToggled,      {0, 0x03, 0xFA, 0xFA, 0xFA}, 3},
    {"no style: smooth",    kDefaults,       -1, false, 0,             {0, 0x81, 0x00, 0xFA, 0x00}, 0},
    {"level 300",           kLevel300,       {}, true,  0,             {0, 0x81, 0x2C, 0xFA, 0xFA}, 1},
    {"off levels in order", kDistinctLevels, {}, false, 0,             {0, 0x81, 0x42, 0x37, 0x2C}, 0},
    {"on levels in order",  kDistinctLevels, {}, true,  kToggled,      {0, 0x83, 0x21, 0x16, 0x0B}, 3},
    {"Insert held toggled", kDefaults,       {}, true,  kHeldToggled,  {0, 0x81, 0xFA, 0xFA, 0xFA}, 1},
    {"Insert held, 0xFF81", kDefaults,       {}, false, kHeldAllBits,  {0, 0x81, 0x00, 0xFA, 0x00}, 0},
    {"Insert held",         kDefaults,       {}, false, kHeld,         {0, 0x81, 0x00, 0xFA, 0x00}, 0},
};
// clang-format on

TEST(IndicatorPoll, SendsTheStateWithItsLevelsAndStyle) {
    for (const PollCase& c : kPollCases) {
        SCOPED_TRACE(c.name);
        DialogHarness harness(c.settings);
        harness.desktop.imeOpen = c.imeOpen;
        harness.desktop.insertKeyState = c.insertKeyState;
        CTrelkDlg dialog;
        RunDialog(dialog, {[&](HWND d) {
                      if (c.smoothLight) {
                          dialog.m_nSmoothLight = *c.smoothLight;
                      }
                      Tick(d);
                  }});
        ASSERT_EQ(1u, harness.devices.reports.size());
        EXPECT_TRUE(IsReport(c.expected, harness.devices.reports[0]));
        EXPECT_EQ(c.state, dialog.m_nLastState);
    }
}

TEST(IndicatorPoll, AsksTheOpenStatusOfTheFocusWindowsImeWithATimeLimit) {
    DialogHarness harness;
    CTrelkDlg dialog;
    RunDialog(dialog, {[](HWND d) { Tick(d); }});

    ASSERT_EQ(std::vector<HWND>{kFocusWindow}, harness.desktop.imeWindowQueries);
    ASSERT_EQ(1u, harness.desktop.imeQueries.size());
    const ImeQuery& query = harness.desktop.imeQueries[0];
    EXPECT_EQ(kImeWindow, query.window);
    EXPECT_EQ(static_cast<UINT>(WM_IME_CONTROL), query.message);
    EXPECT_EQ(5u, query.wParam); // IMC_GETOPENSTATUS
    EXPECT_EQ(0, query.lParam);
    EXPECT_EQ(static_cast<UINT>(SMTO_BLOCK | SMTO_ABORTIFHUNG), query.flags);
    EXPECT_EQ(500u, query.timeoutMs);
}

TEST(IndicatorPoll, AsksTheForegroundWindowWhenTheFocusCannotBeAskedAndPassesANullFocusOn) {
    struct Case {
        const char* name;
        bool focusQuerySucceeds;
        HWND focusWindow;
        HWND asked;
    };
    const Case cases[] = {
        {"focus query fails", false, kFocusWindow, kForegroundWindow},
        {"no focus window", true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness harness;
        harness.desktop.focusQuerySucceeds = c.focusQuerySucceeds;
        harness.desktop.focusWindow = c.focusWindow;
        harness.desktop.imeOpen = true;
        CTrelkDlg dialog;
        RunDialog(dialog, {[](HWND d) { Tick(d); }});
        EXPECT_EQ(std::vector<HWND>{c.asked}, harness.desktop.imeWindowQueries);
        ASSERT_EQ(1u, harness.devices.reports.size());
        EXPECT_TRUE(IsReport({0x00, 0x81, 0xFA, 0xFA, 0xFA}, harness.devices.reports[0]));
    }
}

TEST(IndicatorPoll, SendsAStateOnceUntilItChangesOrIsForced) {
    DialogHarness harness;
    CTrelkDlg dialog;
    RunDialog(dialog, {
                          [](HWND d) { Tick(d); },
                          [](HWND d) { Tick(d); },
                          [&](HWND d) {
                              EXPECT_EQ(1u, harness.devices.reports.size());
                              harness.desktop.imeOpen = true;
                              Tick(d);
                              Tick(d);
                              EXPECT_EQ(2u, harness.devices.reports.size());
                          },
                          [&](HWND d) {
                              dialog.m_nLastState = FORCE_NEXT_REPORT;
                              Tick(d);
                          },
                      });
    ASSERT_EQ(3u, harness.devices.reports.size());
    EXPECT_TRUE(IsReport({0x00, 0x81, 0x00, 0xFA, 0x00}, harness.devices.reports[0]));
    EXPECT_TRUE(IsReport({0x00, 0x81, 0xFA, 0xFA, 0xFA}, harness.devices.reports[1]));
    EXPECT_TRUE(IsReport({0x00, 0x81, 0xFA, 0xFA, 0xFA}, harness.devices.reports[2]));
    EXPECT_EQ(1, dialog.m_nLastState);
    // The link stays open between polls.
    EXPECT_EQ(1, harness.devices.Count(fake::Fn::SetupDiGetClassDevsA));
}

TEST(IndicatorPoll, InsertCountsOnceReleased) {
    DialogHarness harness;
    harness.desktop.insertKeyState = kHeldToggled;
    CTrelkDlg dialog;
    RunDialog(dialog, {[](HWND d) { Tick(d); },
                       [&](HWND d) {
                           harness.desktop.insertKeyState = kToggled;
                           Tick(d);
                       }});
    ASSERT_EQ(2u, harness.devices.reports.size());
    EXPECT_EQ(0x81, harness.devices.reports[0].bytes[1]);
    EXPECT_EQ(0x82, harness.devices.reports[1].bytes[1]);
}

// An IME that cannot be asked leaves the lamp and the recorded state as they were, so the lamp keeps
// the last state it was told and the next answer that differs from it is sent.
TEST(IndicatorPoll, StopsWithoutAnAnswerFromTheIme) {
    struct Case {
        const char* name;
        bool hasImeWindow;
        bool imeAnswers;
        std::size_t queries; // open-status queries in all
    };
    const Case cases[] = {
        {"no IME window", false, true, 2},
        {"the query times out", true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness harness;
        harness.desktop.imeOpen = true;
        CTrelkDlg dialog;
        RunDialog(dialog, {[](HWND d) { Tick(d); },
                           [&](HWND d) {
                               harness.desktop.hasImeWindow = c.hasImeWindow;
                               harness.desktop.imeAnswers = c.imeAnswers;
                               harness.desktop.imeOpen = false;
                               harness.desktop.insertKeyState = kToggled;
                               Tick(d);
                               EXPECT_EQ(1, dialog.m_nLastState);
                           },
                           [&](HWND d) {
                               harness.desktop.hasImeWindow = true;
                               harness.desktop.imeAnswers = true;
                               Tick(d);
                           }});
        EXPECT_EQ(c.queries, harness.desktop.imeQueries.size());
        ASSERT_EQ(2u, harness.devices.reports.size());
        EXPECT_TRUE(IsReport({0x00, 0x81, 0xFA, 0xFA, 0xFA}, harness.devices.reports[0]));
        EXPECT_TRUE(IsReport({0x00, 0x82, 0xFA, 0xFA, 0xFA}, harness.devices.reports[1]));
        EXPECT_EQ(2, dialog.m_nLastState);
    }
}

TEST(IndicatorPoll, AbsentLampStopsThePollBeforeTheImeAndIsSearchedForOnEveryTick) {
    DialogHarness harness;
    harness.devices.interfaces[0].present = false;
    CTrelkDlg dialog;
    RunDialog(dialog, {[](HWND d) { Tick(d); }, [](HWND d) { Tick(d); },
                       [&](HWND d) {
                           EXPECT_EQ(FORCE_NEXT_REPORT, dialog.m_nLastState);
                           harness.devices.interfaces[0].present = true;
                           Tick(d);
                       }});
    EXPECT_EQ(3, harness.devices.Count(fake::Fn::SetupDiGetClassDevsA));
    EXPECT_EQ(1u, harness.desktop.imeWindowQueries.size());
    EXPECT_EQ(1u, harness.desktop.imeQueries.size());
    ASSERT_EQ(1u, harness.devices.reports.size());
    EXPECT_TRUE(IsReport({0x00, 0x81, 0x00, 0xFA, 0x00}, harness.devices.reports[0]));
}

// A poll tries its report up to three times in a row: after a failed write the next goes out at once,
// and the state counts as sent once the lamp took one. After three failures the link is opened afresh
// and the report written once more. Only when that fails too is the lamp given up: the link is closed,
// and the next poll that reaches a lamp sends the state again, although it has not changed.
TEST(IndicatorPoll, FailedWritesAreTriedAgainThenOnceOnAFreshLink) {
    struct Case {
        const char* name;
        std::size_t failures; // of the poll's writes, before the lamp takes one
        bool linkStaysOpen;
        int lastState;
        std::size_t nextTickReports; // the state is unchanged at the next tick
        int searches;                // device searches in all
    };
    const Case cases[] = {
        {"no failure", 0, true, 1, 0, 1},
        {"one failure", 1, true, 1, 0, 1},
        {"two failures", 2, true, 1, 0, 1},
        {"three failures", 3, true, 1, 0, 2},
        {"four failures", 4, false, FORCE_NEXT_REPORT, 1, 3},
    };
    const Head stateOne = {0x00, 0x81, 0xFA, 0xFA, 0xFA};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness harness;
        CTrelkDlg dialog;
        std::vector<fake::Report> pollReports;
        RunDialog(dialog, {[](HWND d) { Tick(d); }, // state 0 goes out and the link stays open
                           [&](HWND d) {
                               harness.devices.reports.clear();
                               harness.desktop.imeOpen = true;
                               harness.devices.interfaces[0].writeAnswers.assign(c.failures, FALSE);
                               Tick(d);
                               EXPECT_EQ(c.lastState, dialog.m_nLastState);
                               EXPECT_EQ(c.linkStaysOpen, !harness.devices.OpenHandles().empty());
                               pollReports = harness.devices.reports;
                               harness.devices.reports.clear();
                               Tick(d);
                           }});

        // The failed writes, then the one the lamp took, if it came to that.
        std::vector<BOOL> answers(c.failures, FALSE);
        if (c.failures < 4) {
            answers.push_back(TRUE);
        }
        ASSERT_EQ(answers.size(), pollReports.size());
        for (std::size_t i = 0; i < pollReports.size(); ++i) {
            EXPECT_TRUE(IsReport(stateOne, pollReports[i])) << "write " << i;
            EXPECT_EQ(answers[i], pollReports[i].result) << "write " << i;
        }
        ASSERT_EQ(c.nextTickReports, harness.devices.reports.size());
        for (const fake::Report& report : harness.devices.reports) {
            EXPECT_TRUE(IsReport(stateOne, report));
            EXPECT_EQ(TRUE, report.result);
        }
        EXPECT_EQ(1, dialog.m_nLastState);
        EXPECT_EQ(c.searches, harness.devices.Count(fake::Fn::SetupDiGetClassDevsA));
    }
}

// A lamp that is there but takes no report: each poll finds it, tries three times and gives up, with
// no second search on the link it has just opened.
TEST(IndicatorPoll, ALampThatTakesNoReportIsSearchedForOncePerPoll) {
    DialogHarness harness;
    harness.devices.interfaces[0].writeResult = FALSE;
    CTrelkDlg dialog;
    RunDialog(dialog, {[](HWND d) {
                  Tick(d);
                  Tick(d); // the state is sent again: the failure forced it
              }});
    EXPECT_EQ(2, harness.devices.Count(fake::Fn::SetupDiGetClassDevsA));
    EXPECT_EQ(6u, harness.devices.reports.size());
    EXPECT_TRUE(harness.devices.OpenHandles().empty());
    EXPECT_EQ(FORCE_NEXT_REPORT, dialog.m_nLastState);
}

TEST(IndicatorPoll, UnpluggedLampGetsTheStateWhenItComesBack) {
    DialogHarness harness;
    CTrelkDlg dialog;
    RunDialog(dialog, {[](HWND d) { Tick(d); },
                       [&](HWND d) {
                           harness.devices.interfaces[0].present = false;
                           harness.desktop.imeOpen = true;
                           Tick(d); // three writes fail on the stale link, and no fresh one opens
                           EXPECT_TRUE(harness.devices.OpenHandles().empty());
                           Tick(d); // no lamp to open
                       },
                       [&](HWND d) {
                           harness.devices.interfaces[0].present = true;
                           Tick(d);
                       }});
    ASSERT_EQ(2u, harness.devices.reports.size());
    EXPECT_TRUE(IsReport({0x00, 0x81, 0xFA, 0xFA, 0xFA}, harness.devices.reports[1]));
    EXPECT_EQ(3u, harness.desktop.imeQueries.size());
}

TEST(IndicatorPoll, OnlyThePollTimerPolls) {
    DialogHarness harness;
    CTrelkDlg dialog;
    dialog.m_bStartHidden = TRUE;
    RunDialog(dialog, {[&](HWND d) {
                  SendMessageA(d, WM_TIMER, POLL_TIMER_ID + 1, 0);
                  EXPECT_TRUE(IsWindowVisible(d));
              }});
    EXPECT_TRUE(harness.devices.reports.empty());
    EXPECT_EQ(0, harness.devices.Count(fake::Fn::SetupDiGetClassDevsA));
    EXPECT_TRUE(harness.desktop.imeWindowQueries.empty());
    EXPECT_TRUE(harness.desktop.trayRequests.empty());
    EXPECT_TRUE(dialog.m_bStartHidden);
}

TEST(IndicatorPoll, HiddenStartHidesOnTheFirstTickOnly) {
    DialogHarness harness;
    CTrelkDlg dialog;
    dialog.m_bStartHidden = TRUE;
    RunDialog(dialog, {[&](HWND d) {
                           EXPECT_TRUE(IsWindowVisible(d));
                           Tick(d);
                           EXPECT_FALSE(IsWindowVisible(d));
                           EXPECT_FALSE(dialog.m_bStartHidden);
                           EXPECT_TRUE(harness.desktop.TrayIconPresent());
                           EXPECT_EQ(1u, harness.devices.reports.size());
                           Command(d, ID_TRAY_SHOW);
                       },
                       [&](HWND d) {
                           Tick(d);
                           EXPECT_TRUE(IsWindowVisible(d));
                       }});
    ASSERT_EQ(1u, harness.desktop.TrayRequestsOf(NIM_ADD).size());
    EXPECT_EQ(0u, harness.desktop.TrayRequestsOf(NIM_ADD)[0].data.uFlags & NIF_INFO);
}

// ---- The lamp-off report ----

enum class Ending { ExitCommand, EndOfSession };

void End(HWND dialog, Ending how) {
    if (how == Ending::ExitCommand) {
        Command(dialog, ID_TRAY_EXIT);
    } else {
        SendMessageA(dialog, WM_ENDSESSION, TRUE, 0);
    }
}

struct LampOffCase {
    const char* name;
    std::string settings;
    bool hasImeWindow;
    bool imeAnswers;
    bool imeOpen;
    SHORT insertKeyState;
    int state;
};

// Without an answer from the IME it counts as closed.
const LampOffCase kLampOffCases[] = {
    {"state 0", kQuietSettings, true, true, false, 0, 0},
    {"state 3, quick", kQuickStyle, true, true, true, kToggled, 3},
    {"state 1, other levels", kDistinctLevels, true, true, true, 0, 1},
    {"no IME window", kQuietSettings, false, true, true, kToggled, 2},
    {"the query times out", kQuietSettings, true, false, true, 0, 0},
};

TEST(LampOff, SendsTheSameReportWhateverTheStateAndRecordsTheState) {
    for (Ending how : {Ending::ExitCommand, Ending::EndOfSession}) {
        for (const LampOffCase& c : kLampOffCases) {
            SCOPED_TRACE(std::string(c.name) + (how == Ending::ExitCommand ? ", exit" : ", end of session"));
            DialogHarness harness(c.settings);
            harness.desktop.hasImeWindow = c.hasImeWindow;
            harness.desktop.imeAnswers = c.imeAnswers;
            harness.desktop.imeOpen = c.imeOpen;
            harness.desktop.insertKeyState = c.insertKeyState;
            CTrelkDlg dialog;
            RunDialog(dialog, {[&](HWND d) { End(d, how); }});
            ASSERT_EQ(1u, harness.devices.reports.size());
            EXPECT_TRUE(IsReport(kLampOff, harness.devices.reports[0]));
            EXPECT_EQ(c.state, dialog.m_nLastState);
        }
    }
}

TEST(LampOff, IsSentAlthoughThePollSentTheSameState) {
    DialogHarness harness;
    CTrelkDlg dialog;
    RunDialog(dialog, {[](HWND d) { Tick(d); }, [](HWND d) { End(d, Ending::ExitCommand); }});
    ASSERT_EQ(2u, harness.devices.reports.size());
    EXPECT_TRUE(IsReport(kLampOff, harness.devices.reports[1]));
}

// The dialog manager shows the dialog once it has handled its first timer message, which may be the
// script's first step: a hide comes on a later one.
const Step kLetTheDialogShow = [](HWND) {};

// Hides the dialog to the tray without forcing the next report.
void HideToTray(HWND dialog) {
    Command(dialog, IDC_CANCEL_BUTTON);
}

// Without a lamp nothing is sent, but the icon goes all the same, and the exit still ends the dialog.
TEST(LampOff, NothingIsSentWhileTheLampCannotBeOpened) {
    struct Case {
        Ending how;
        INT_PTR result;
    };
    const Case cases[] = {{Ending::ExitCommand, IDCANCEL},
                          {Ending::EndOfSession, ModalScript::kEndedByScript}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how == Ending::ExitCommand ? "exit" : "end of session");
        DialogHarness harness;
        harness.devices.interfaces[0].present = false;
        CTrelkDlg dialog;
        const INT_PTR result = RunDialog(dialog, {kLetTheDialogShow, [&](HWND d) {
                                                      HideToTray(d);
                                                      ASSERT_TRUE(harness.desktop.TrayIconPresent());
                                                      End(d, c.how);
                                                  }});
        EXPECT_EQ(c.result, result);
        EXPECT_TRUE(harness.devices.reports.empty());
        EXPECT_TRUE(harness.desktop.imeQueries.empty());
        EXPECT_EQ(FORCE_NEXT_REPORT, dialog.m_nLastState);
        EXPECT_EQ(1u, harness.desktop.TrayRequestsOf(NIM_DELETE).size());
        EXPECT_FALSE(harness.desktop.TrayIconPresent());
    }
}

// The end of the session turns the lamp off, and takes the icon away when the dialog is hidden. A
// false flag says the session goes on after all: the lamp keeps the state and the icon stays.
TEST(LampOff, EndOfSessionTurnsTheLampOffAndRemovesTheHiddenIconOnlyWhenItEnds) {
    struct Case {
        bool hidden;
        BOOL ending;
    };
    const Case cases[] = {{true, TRUE}, {true, FALSE}, {false, TRUE}, {false, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hidden ? "hidden" : "shown") + (c.ending ? ", ending" : ", not ending"));
        DialogHarness harness;
        CTrelkDlg dialog;
        const INT_PTR result = RunDialog(dialog, {kLetTheDialogShow, [&](HWND d) {
                                                      Tick(d);
                                                      if (c.hidden) {
                                                          HideToTray(d);
                                                      }
                                                      SendMessageA(d, WM_ENDSESSION, c.ending, 0);
                                                      EXPECT_EQ(c.hidden, !IsWindowVisible(d));
                                                      Tick(d); // the state has not changed
                                                  }});
        EXPECT_EQ(ModalScript::kEndedByScript, result) << "the dialog does not end";
        ASSERT_EQ(c.ending ? 2u : 1u, harness.devices.reports.size());
        EXPECT_TRUE(IsReport(c.ending ? kLampOff : Head{0x00, 0x81, 0x00, 0xFA, 0x00},
                             harness.devices.reports.back()));
        EXPECT_EQ(0, dialog.m_nLastState);
        EXPECT_EQ(c.hidden && c.ending ? 1u : 0u, harness.desktop.TrayRequestsOf(NIM_DELETE).size());
        EXPECT_EQ(c.hidden && !c.ending, harness.desktop.TrayIconPresent());
        EXPECT_FALSE(harness.devices.OpenHandles().empty()) << "the lamp link stays open";
    }
}

TEST(LampOff, ExitCommandTurnsTheLampOffRemovesTheIconAndEndsWithoutSaving) {
    DialogHarness harness;
    const std::string settingsBefore = harness.SettingsText();
    CTrelkDlg dialog;
    const INT_PTR result = RunDialog(dialog, {[&](HWND d) {
                                         HWND slider = GetDlgItem(d, IDC_SLIDER_ON);
                                         SendMessageA(slider, TBM_SETPOS, TRUE, 100);
                                         Scroll(d, slider, TB_ENDTRACK);
                                         Command(d, ID_TRAY_EXIT);
                                     }});
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(2u, harness.devices.reports.size());
    EXPECT_TRUE(IsReport(kLampOff, harness.devices.reports[1]));
    EXPECT_EQ(1u, harness.desktop.TrayRequestsOf(NIM_DELETE).size());
    EXPECT_TRUE(harness.desktop.TrayRequestsOf(NIM_ADD).empty());
    EXPECT_EQ(settingsBefore, harness.SettingsText());
}

// The lamp-off report is tried three times on the open link, then once on a fresh one; only when that
// fails too is the link closed, and the next report forced as after any poll that reached no lamp.
TEST(LampOff, IsTriedThreeTimesThenOnceOnAFreshLink) {
    struct Case {
        std::size_t failures; // of the lamp-off writes, before the lamp takes one
        int searches;         // device searches in all
    };
    const Case cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}};
    for (Ending how : {Ending::ExitCommand, Ending::EndOfSession}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.failures << " failures, "
                                            << (how == Ending::ExitCommand ? "exit" : "end of session"));
            DialogHarness harness;
            CTrelkDlg dialog;
            bool linkOpen = false;
            RunDialog(dialog, {[](HWND d) { Tick(d); },
                               [&](HWND d) {
                                   harness.devices.reports.clear();
                                   harness.devices.interfaces[0].writeAnswers.assign(c.failures, FALSE);
                                   End(d, how);
                                   linkOpen = !harness.devices.OpenHandles().empty();
                               }});
            const bool delivered = c.failures < 4;
            ASSERT_EQ(c.failures + (delivered ? 1 : 0), harness.devices.reports.size());
            for (std::size_t i = 0; i < harness.devices.reports.size(); ++i) {
                EXPECT_TRUE(IsReport(kLampOff, harness.devices.reports[i])) << "write " << i;
                EXPECT_EQ(i < c.failures ? FALSE : TRUE, harness.devices.reports[i].result) << "write " << i;
            }
            EXPECT_EQ(delivered, linkOpen);
            EXPECT_EQ(delivered ? 0 : FORCE_NEXT_REPORT, dialog.m_nLastState);
            EXPECT_EQ(c.searches, harness.devices.Count(fake::Fn::SetupDiGetClassDevsA));
        }
    }
}

// ---- Test reports ----

TEST(TestReport, SliderSendsItsPositionAndKeepsIt) {
    struct Case {
        const char* name;
        int slider;
        Head expected;
        std::array<int, 6> levels;
    };
    // The slider is moved to 100 (0x64).
    const Case cases[] = {
        {"on slider", IDC_SLIDER_ON, {0x00, 0x81, 0x64, 0x64, 0x64}, {100, 100, 100, 44, 55, 66}},
        {"off slider", IDC_SLIDER_OFF, {0x00, 0x81, 0x00, 0x64, 0x00}, {11, 22, 33, 0, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness harness(kDistinctLevels);
        CTrelkDlg dialog;
        RunDialog(dialog, {[&](HWND d) {
                      HWND slider = GetDlgItem(d, c.slider);
                      SendMessageA(slider, TBM_SETPOS, TRUE, 100);
                      // Every notification sends, whatever its code.
                      Scroll(d, slider, TB_THUMBTRACK);
                      Scroll(d, slider, TB_ENDTRACK);
                  }});
        ASSERT_EQ(2u, harness.devices.reports.size());
        EXPECT_TRUE(IsReport(c.expected, harness.devices.reports[0]));
        EXPECT_TRUE(IsReport(c.expected, harness.devices.reports[1]));
        EXPECT_EQ(c.levels, Levels(dialog));
        EXPECT_EQ(FORCE_NEXT_REPORT, dialog.m_nLastState);
    }
}

TEST(TestReport, OtherScrollSourcesSendTheOnLevelsAndChangeNothing) {
    enum class Source { RadioButton, OtherTrackbar, None };
    for (Source source : {Source::RadioButton, Source::OtherTrackbar, Source::None}) {
        SCOPED_TRACE(static_cast<int>(source));
        DialogHarness harness(kDistinctLevels);
        CTrelkDlg dialog;
        RunDialog(dialog, {[&](HWND d) {
                      HWND window = nullptr;
                      if (source == Source::RadioButton) {
                          window = GetDlgItem(d, IDC_RADIO_QUICK);
                      } else if (source == Source::OtherTrackbar) {
                          window = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD, 0, 0, 50, 20, d,
                                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(2000)),
                                                   GetModuleHandleA(nullptr), nullptr);
                          SendMessageA(window, TBM_SETPOS, TRUE, 5);
                      }
                      ASSERT_TRUE(source == Source::None || window != nullptr);
                      Scroll(d, window);
                  }});
        ASSERT_EQ(1u, harness.devices.reports.size());
        EXPECT_TRUE(IsReport({0x00, 0x81, 0x21, 0x16, 0x0B}, harness.devices.reports[0]));
        const std::array<int, 6> loaded = {11, 22, 33, 44, 55, 66};
        EXPECT_EQ(loaded, Levels(dialog));
    }
}

TEST(TestReport, TestCommandsSendTheOnLevels) {
    struct Case {
        UINT command;
        std::string settings;
        unsigned char mode;
    };
    const std::string quickDistinct = kDistinctLevels + "SmoothLight=0\r\n";
    const Case cases[] = {
        {IDC_TEST_ON, kDistinctLevels, 0x81},
        {IDC_TEST_OFF, kDistinctLevels, 0x81},
        {IDC_TEST_COMMAND, kDistinctLevels, 0x81},
        {IDC_TEST_OFF, quickDistinct, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << ", mode " << int{c.mode});
        DialogHarness harness(c.settings);
        CTrelkDlg dialog;
        RunDialog(dialog, {[&](HWND d) { Command(d, c.command); }});
        ASSERT_EQ(1u, harness.devices.reports.size());
        EXPECT_TRUE(IsReport({0x00, c.mode, 0x21, 0x16, 0x0B}, harness.devices.reports[0]));
    }
}

// A test report stays on the lamp while the state holds; after a successful one the link is
// closed and the next poll finds the lamp again; after a failed one, written once more on a fresh
// link, the poll writes through the link left open.
TEST(TestReport, ClosesTheLinkOnlyAfterSuccessAndLeavesTheStateAlone) {
    struct Case {
        const char* name;
        BOOL writeResult;
        std::size_t writes; // of the test report
        int searches;       // device searches in all
    };
    const Case cases[] = {
        {"written", TRUE, 1, 2},
        {"write failed", FALSE, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness harness;
        CTrelkDlg dialog;
        RunDialog(dialog, {[](HWND d) { Tick(d); },
                           [&](HWND d) {
                               harness.devices.interfaces[0].writeResult = c.writeResult;
                               Command(d, IDC_TEST_COMMAND);
                               EXPECT_EQ(1 + c.writes, harness.devices.reports.size());
                               EXPECT_EQ(c.writeResult == TRUE, harness.devices.OpenHandles().empty());
                               EXPECT_EQ(0, dialog.m_nLastState);
                               harness.devices.interfaces[0].writeResult = TRUE;
                               Tick(d);
                               EXPECT_EQ(1 + c.writes, harness.devices.reports.size());
                               harness.desktop.imeOpen = true;
                               Tick(d);
                           }});
        ASSERT_EQ(2 + c.writes, harness.devices.reports.size());
        EXPECT_TRUE(IsReport({0x00, 0x81, 0xFA, 0xFA, 0xFA}, harness.devices.reports.back()));
        EXPECT_EQ(c.searches, harness.devices.Count(fake::Fn::SetupDiGetClassDevsA));
    }
}

TEST(TestReport, AnswersWhetherTheReportWasWritten) {
    struct Case {
        const char* name;
        bool present;
        BOOL writeResult;
        int result;
        std::size_t writes;
    };
    const Case cases[] = {
        {"written", true, TRUE, 0, 1},
        {"write failed", true, FALSE, -1, 1}, // on the link it opened itself: no second open
        {"no lamp", false, TRUE, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness harness(kDistinctLevels);
        harness.devices.interfaces[0].present = c.present;
        harness.devices.interfaces[0].writeResult = c.writeResult;
        CTrelkDlg dialog;
        RunDialog(dialog, {[&](HWND) { EXPECT_EQ(c.result, dialog.SendTestReport(0)); }});
        ASSERT_EQ(c.writes, harness.devices.reports.size());
        if (c.writes > 0) {
            EXPECT_TRUE(IsReport({0x00, 0x81, 0x42, 0x37, 0x2C}, harness.devices.reports[0]));
        }
    }
}

// ---- A lamp that went away while the link held it ----

// A lamp unplugged and plugged in again (or reset, as on resume) while the state holds leaves the link
// with handles that reach no device; so does one replaced by another lamp. The next report of any kind
// opens the link afresh and reaches the lamp now there. With no lamp at all that costs one search
// more, and nothing waits or is shown.
TEST(LampReplaced, TheNextReportOfEachKindReachesTheLampNowThere) {
    struct Replacement {
        const char* name;
        std::function<void(fake::DeviceStack&)> make;
        int row; // the row of the lamp now there; -1: none
    };
    const Replacement replacements[] = {
        {"plugged in again", [](fake::DeviceStack& devices) { devices.Replug(0); }, 0},
        {"another lamp",
         [](fake::DeviceStack& devices) {
             devices.interfaces[0].present = false;
             devices.interfaces.emplace_back();
         },
         1},
        {"no lamp", [](fake::DeviceStack& devices) { devices.interfaces[0].present = false; }, -1},
    };
    struct Sending {
        const char* name;
        std::function<void(DialogHarness&, HWND)> send;
        Head head;
    };
    const Sending sendings[] = {
        {"slider preview",
         [](DialogHarness&, HWND d) {
             HWND slider = GetDlgItem(d, IDC_SLIDER_ON);
             SendMessageA(slider, TBM_SETPOS, TRUE, 100);
             Scroll(d, slider);
         },
         {0x00, 0x81, 0x64, 0x64, 0x64}},
        {"changed state",
         [](DialogHarness& harness, HWND d) {
             harness.desktop.imeOpen = true;
             Tick(d);
         },
         {0x00, 0x81, 0xFA, 0xFA, 0xFA}},
        {"exit", [](DialogHarness&, HWND d) { End(d, Ending::ExitCommand); }, kLampOff},
        {"end of session", [](DialogHarness&, HWND d) { End(d, Ending::EndOfSession); }, kLampOff},
    };
    for (const Replacement& replacement : replacements) {
        for (const Sending& sending : sendings) {
            SCOPED_TRACE(std::string(replacement.name) + ", " + sending.name);
            DialogHarness harness;
            CTrelkDlg dialog;
            RunDialog(dialog, {[](HWND d) { Tick(d); }, // the link opens on the lamp of row 0
                               [&](HWND d) {
                                   replacement.make(harness.devices);
                                   sending.send(harness, d);
                               }});
            ASSERT_EQ(replacement.row >= 0 ? 2u : 1u, harness.devices.reports.size());
            if (replacement.row >= 0) {
                const fake::Report& report = harness.devices.reports[1];
                EXPECT_EQ(replacement.row, report.interfaceIndex);
                EXPECT_TRUE(IsReport(sending.head, report));
                EXPECT_EQ(TRUE, report.result);
            }
            EXPECT_EQ(2, harness.devices.Count(fake::Fn::SetupDiGetClassDevsA));
            EXPECT_TRUE(harness.desktop.sleeps.empty());
            EXPECT_TRUE(harness.desktop.messageBoxes.empty());
        }
    }
}

} // namespace
} // namespace apptest
