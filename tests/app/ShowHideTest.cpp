// Moving the brightness dialog between the desktop and the tray: the keys and the close box that
// hide it, the tray icon's clicks and pop-up menu, and the commands of a later start of the program.
#include "DialogHarness.h"
#include "InstanceProtocol.h"
#include "LateImeWindow.h"
#include "ModalScript.h"
#include "Os.h"
#include "ThreadMessages.h"
#include "TrelkDlg.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace apptest {
namespace {

// The keys SaveSettings writes, in order.
const std::vector<std::string> kSavedKeys = {"Brightness1", "Brightness2", "Brightness3", "Brightness4",
                                             "Brightness5", "Brightness6", "SmoothLight"};

// Records every private-profile write and passes it on, so the file still changes.
class ProfileWrites {
public:
    ProfileWrites()
        : m_real(os::WritePrivateProfileStringA), m_replace(os::WritePrivateProfileStringA, &Record) {
        s_current = this;
    }
    ~ProfileWrites() { s_current = nullptr; }
    ProfileWrites(const ProfileWrites&) = delete;
    ProfileWrites& operator=(const ProfileWrites&) = delete;

    std::vector<std::pair<std::string, std::string>> writes; // key, value

    std::vector<std::string> Keys(size_t from, size_t count) const {
        std::vector<std::string> keys;
        for (size_t i = from; i < from + count && i < writes.size(); ++i) {
            keys.push_back(writes[i].first);
        }
        return keys;
    }

private:
    static BOOL WINAPI Record(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
        s_current->writes.emplace_back(key ? key : "", value ? value : "");
        return s_current->m_real(section, key, value, file);
    }

    static ProfileWrites* s_current;
    decltype(os::WritePrivateProfileStringA) m_real;
    os::Replace<decltype(os::WritePrivateProfileStringA)> m_replace;
};

ProfileWrites* ProfileWrites::s_current = nullptr;

// Watches the tray menu as it opens, on top of the fake desktop's menu (created after it): the
// pop-up's handle, whether it was alive then, and which window was in the foreground.
class MenuWatch {
public:
    MenuWatch() : m_inner(os::TrackPopupMenu), m_replace(os::TrackPopupMenu, &Track) { s_current = this; }
    ~MenuWatch() { s_current = nullptr; }
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    HMENU popup = nullptr;
    bool aliveWhileShown = false;
    HWND foreground = nullptr;
    // What happens elsewhere while the menu is open, given its owner.
    std::function<void(HWND owner)> meanwhile;

private:
    static BOOL WINAPI Track(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                             const RECT* rect) {
        s_current->popup = menu;
        s_current->aliveWhileShown = ::IsMenu(menu) != FALSE;
        s_current->foreground = ::GetForegroundWindow();
        if (s_current->meanwhile) {
            s_current->meanwhile(owner);
        }
        return s_current->m_inner(menu, flags, x, y, reserved, owner, rect);
    }

    static MenuWatch* s_current;
    decltype(os::TrackPopupMenu) m_inner;
    os::Replace<decltype(os::TrackPopupMenu)> m_replace;
};

MenuWatch* MenuWatch::s_current = nullptr;

// A mouse event of the tray icon (icon id 0), as the shell reports it.
LRESULT TrayEvent(HWND dialog, UINT mouseMessage) {
    return SendMessageA(dialog, WM_TRAY_NOTIFY, 0, static_cast<LPARAM>(mouseMessage));
}

void ClickButton(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Hides the dialog with the one move that does not force the next report.
void HideWithoutForcing(HWND dialog) {
    ClickButton(dialog, IDC_CANCEL_BUTTON);
}

bool Shown(HWND dialog) {
    return IsWindow(dialog) && IsWindowVisible(dialog);
}
bool Hidden(HWND dialog) {
    return IsWindow(dialog) && !IsWindowVisible(dialog);
}

// The dialog manager shows a modal dialog once it has handled its first timer message, which may
// be the script's first tick: a hide made on that tick would be undone. The moves start on the
// tick after.
ModalScript& StartScript(ModalScript& script) {
    return script.Then([](HWND) {});
}

bool IsLampOff(const fake::Report& report) {
    std::vector<unsigned char> expected(INDICATOR_REPORT_SIZE, 0);
    expected[1] = MODE_LAMP_OFF;
    return report.bytes == expected;
}

// ---------------------------------------------------------------------------------------------
// Hiding from the shown dialog.

struct HideMove {
    const char* name;
    std::function<void(HWND)> act;
    bool forcesNextReport;
    size_t profileWrites; // 7 per save
};

TEST(HideToTray, EachMoveSavesAddsTheIconAndHidesWithoutEnding) {
    const HideMove moves[] = {
        {"Enter", [](HWND d) { ModalScript::PressKey(d, VK_RETURN); }, true, 7},
        {"Escape", [](HWND d) { ModalScript::PressKey(d, VK_ESCAPE); }, true, 7},
        {"close box", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, true, 14},
        {"WM_CLOSE", [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }, true, 14},
        {"command 1003", [](HWND d) { ClickButton(d, IDC_CANCEL_BUTTON); }, false, 7},
    };
    for (const HideMove& move : moves) {
        SCOPED_TRACE(move.name);
        DialogHarness harness;
        ProfileWrites profile;
        CTrelkDlg dialog;
        ModalScript script;
        StartScript(script)
            .Then([&](HWND d) {
                Tick(d);
                Tick(d); // unchanged: nothing more is sent
                ASSERT_EQ(1u, harness.devices.reports.size());
                ASSERT_EQ(0, dialog.m_nLastState);
                ASSERT_TRUE(Shown(d));
                // The lighting style on screen differs from the one loaded: the save must take it.
                CheckRadioButton(d, IDC_RADIO_QUICK, IDC_RADIO_SMOOTH, IDC_RADIO_QUICK);
                profile.writes.clear();
                move.act(d);
            })
            .Then([&](HWND d) {
                EXPECT_TRUE(Hidden(d));
                EXPECT_EQ(move.forcesNextReport ? FORCE_NEXT_REPORT : 0, dialog.m_nLastState);
                EXPECT_EQ(1u, harness.desktop.TrayRequestsOf(NIM_ADD).size());
                EXPECT_TRUE(harness.desktop.TrayIconPresent());

                ASSERT_EQ(move.profileWrites, profile.writes.size());
                EXPECT_EQ(kSavedKeys, profile.Keys(0, 7));
                EXPECT_EQ(std::make_pair(std::string("SmoothLight"), std::string("0")), profile.writes[6]);
                if (move.profileWrites == 14) {
                    // Saved once on the close and again on the hide, with the same values.
                    for (size_t i = 0; i < 7; ++i) {
                        EXPECT_EQ(profile.writes[i], profile.writes[i + 7]) << i;
                    }
                }
                Tick(d);
                if (move.forcesNextReport) {
                    ASSERT_EQ(2u, harness.devices.reports.size());
                    // The same state, in the quick style the save took from the screen.
                    std::vector<unsigned char> expected = harness.devices.reports[0].bytes;
                    expected[1] &= static_cast<unsigned char>(~MODE_SMOOTH);
                    EXPECT_EQ(expected, harness.devices.reports[1].bytes);
                } else {
                    EXPECT_EQ(1u, harness.devices.reports.size());
                }
            });
        EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal()) << "hiding never ends the dialog";
        EXPECT_TRUE(script.EndedByScript());
        EXPECT_FALSE(script.TimedOut());
        EXPECT_NE(std::string::npos, harness.SettingsText().find("SmoothLight=0"));
    }
}

// Two hides in a row: the shell refuses the second add of the icon it holds, the modify finds it
// there, and nothing waits.
void ExpectSecondAddFindsTheIcon(const FakeDesktop& desktop) {
    EXPECT_EQ(2u, desktop.TrayRequestsOf(NIM_ADD).size());
    EXPECT_EQ(1u, desktop.TrayRequestsOf(NIM_MODIFY).size());
    EXPECT_TRUE(desktop.sleeps.empty()) << "nothing waits for an icon that is there";
    EXPECT_TRUE(desktop.TrayIconPresent());
}

TEST(HideToTray, CloseWhileHiddenSavesTwiceForcesAndAddsTheIconAgain) {
    DialogHarness harness;
    ProfileWrites profile;
    CTrelkDlg dialog;
    ModalScript script;
    StartScript(script)
        .Then([&](HWND d) {
            Tick(d);
            HideWithoutForcing(d);
            ASSERT_TRUE(Hidden(d));
            profile.writes.clear();
            PostMessageA(d, WM_CLOSE, 0, 0);
        })
        .Then([&](HWND d) {
            EXPECT_TRUE(Hidden(d));
            ASSERT_EQ(14u, profile.writes.size());
            for (size_t i = 0; i < 7; ++i) {
                EXPECT_EQ(profile.writes[i], profile.writes[i + 7]) << i;
            }
            EXPECT_EQ(FORCE_NEXT_REPORT, dialog.m_nLastState);
            ExpectSecondAddFindsTheIcon(harness.desktop);
            Tick(d);
            EXPECT_EQ(2u, harness.devices.reports.size());
        });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
}

// A "-q" start that the user hides before the first tick: that tick's add finds the icon there.
TEST(HideToTray, HiddenStartHiddenBeforeItsFirstTickKeepsOneIconWithoutAPause) {
    DialogHarness harness;
    CTrelkDlg dialog;
    dialog.m_bStartHidden = TRUE;
    ModalScript script;
    StartScript(script).Then([](HWND d) { ModalScript::PressKey(d, VK_ESCAPE); }).Then([&](HWND d) {
        ASSERT_TRUE(Hidden(d));
        ASSERT_TRUE(dialog.m_bStartHidden);
        Tick(d);
        EXPECT_TRUE(Hidden(d));
        EXPECT_FALSE(dialog.m_bStartHidden);
        ExpectSecondAddFindsTheIcon(harness.desktop);
        EXPECT_EQ(1u, harness.devices.reports.size()) << "the poll of that tick went on";
    });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
}

TEST(HideToTray, RefusedIconStillHidesAndTheShowCommandBringsItBack) {
    DialogHarness harness;
    harness.desktop.trayAddAnswers.assign(10, FALSE);
    CTrelkDlg dialog;
    ModalScript script;
    StartScript(script).Then([](HWND d) { ModalScript::PressKey(d, VK_ESCAPE); }).Then([&](HWND d) {
        EXPECT_TRUE(Hidden(d));
        EXPECT_FALSE(harness.desktop.TrayIconPresent());
        SendMessageA(d, WM_COMMAND, ID_TRAY_SHOW, 0);
        EXPECT_TRUE(Shown(d));
    });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
}

// ---------------------------------------------------------------------------------------------
// The tray icon's mouse events, on the hidden dialog.

TEST(TrayIcon, LeftClickShowsTheDialogAndClosesTheLampUntilTheNextPoll) {
    DialogHarness harness;
    CTrelkDlg dialog;
    ModalScript script;
    StartScript(script)
        .Then([&](HWND d) {
            Tick(d);
            HideWithoutForcing(d);
            ASSERT_TRUE(harness.desktop.TrayIconPresent());
            ASSERT_FALSE(harness.devices.OpenHandles().empty());
            harness.desktop.trayRequests.clear();

            TrayEvent(d, WM_LBUTTONUP);
            EXPECT_TRUE(Shown(d));
            ASSERT_EQ(1u, harness.desktop.TrayRequestsOf(NIM_DELETE).size());
            EXPECT_EQ(d, harness.desktop.trayRequests[0].data.hWnd);
            EXPECT_FALSE(harness.desktop.TrayIconPresent());
            EXPECT_TRUE(harness.devices.OpenHandles().empty());
        })
        .Then([&](HWND d) {
            Tick(d); // opens the lamp again; the state is unchanged
            EXPECT_FALSE(harness.devices.OpenHandles().empty());
            EXPECT_EQ(1u, harness.devices.reports.size());
            harness.desktop.imeOpen = true;
            Tick(d);
            ASSERT_EQ(2u, harness.devices.reports.size());
            EXPECT_NE(harness.devices.reports[0].bytes, harness.devices.reports[1].bytes);
            // The icon's callback also reached the dialog manager; Enter must still hide.
            ModalScript::PressKey(d, VK_RETURN);
        })
        .Then([&](HWND d) {
            EXPECT_TRUE(Hidden(d));
            EXPECT_TRUE(harness.desktop.TrayIconPresent());
        });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
    EXPECT_EQ(0, harness.devices.StrayCloses());
}

TEST(TrayIcon, DoubleClickRunsTheShowOnEachButtonRelease) {
    DialogHarness harness;
    CTrelkDlg dialog;
    ModalScript script;
    StartScript(script).Then([&](HWND d) {
        Tick(d);
        HideWithoutForcing(d);
        harness.desktop.trayRequests.clear();
        for (UINT mouse : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
            TrayEvent(d, mouse);
        }
        EXPECT_TRUE(Shown(d));
        const auto deletes = harness.desktop.TrayRequestsOf(NIM_DELETE);
        ASSERT_EQ(2u, deletes.size());
        EXPECT_TRUE(deletes[0].answer);
        EXPECT_FALSE(deletes[1].answer) << "the second delete finds no icon";
        EXPECT_TRUE(harness.devices.OpenHandles().empty());
        EXPECT_EQ(0, harness.devices.StrayCloses()) << "closing a closed link touches no handle";
    });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
}

TEST(TrayIcon, RightClickOffersOnlyExitAndAClickElsewhereLeavesItHidden) {
    DialogHarness harness;
    harness.desktop.menuChoice = 0;
    MenuWatch watch;
    CTrelkDlg dialog;
    ModalScript script;
    POINT cursor = {};
    StartScript(script)
        .Then([&](HWND d) {
            Tick(d);
            HideWithoutForcing(d);
            harness.desktop.trayRequests.clear();
            SetCursorPos(321, 234);
            GetCursorPos(&cursor);
            ASSERT_NE(d, GetForegroundWindow());
            TrayEvent(d, WM_RBUTTONUP);

            ASSERT_EQ(1u, harness.desktop.menus.size());
            const MenuRequest& menu = harness.desktop.menus[0];
            EXPECT_EQ(0x2Au, menu.flags);
            EXPECT_EQ(cursor.x, menu.x);
            EXPECT_EQ(cursor.y, menu.y);
            EXPECT_EQ(d, menu.owner);
            EXPECT_FALSE(menu.rectangleGiven);
            const std::vector<std::pair<UINT, std::string>> items = {{ID_TRAY_EXIT, "終了(&E)"}};
            EXPECT_EQ(items, menu.items);
            EXPECT_TRUE(watch.aliveWhileShown);
            EXPECT_EQ(d, watch.foreground) << "the menu closes on a click elsewhere only then";
            EXPECT_FALSE(IsMenu(watch.popup)) << "the menu is freed when it closes";
        })
        .Then([&](HWND d) {
            EXPECT_TRUE(Hidden(d));
            EXPECT_TRUE(harness.desktop.TrayIconPresent());
            EXPECT_TRUE(harness.desktop.trayRequests.empty());
            EXPECT_EQ(1u, harness.devices.reports.size());
        });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal()) << "no command arrived";
}

TEST(TrayIcon, RightClickThenExitTurnsTheLampOffRemovesTheIconAndEnds) {
    DialogHarness harness;
    harness.desktop.menuChoice = ID_TRAY_EXIT;
    MenuWatch watch;
    CTrelkDlg dialog;
    ModalScript script;
    StartScript(script).Then([&](HWND d) {
        Tick(d);
        HideWithoutForcing(d);
        TrayEvent(d, WM_RBUTTONUP);
        EXPECT_FALSE(IsMenu(watch.popup));
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_FALSE(script.EndedByScript());
    ASSERT_EQ(2u, harness.devices.reports.size());
    EXPECT_TRUE(IsLampOff(harness.devices.reports.back()));
    EXPECT_FALSE(harness.desktop.TrayIconPresent());
}

// While the poll waits for the IME of a program that is slow to answer, the dialog's thread handles
// nothing else: a right click on the icon, sent by the shell meanwhile, opens the menu once the poll
// is done. Handled inside the wait, the menu would open inside the poll, and an exit there (chosen,
// or posted by a "-k" start) would turn the lamp off before the poll, unwinding, sent its state.
TEST(TrayIcon, ClickWhileThePollWaitsForTheImeIsHandledAfterThePoll) {
    DialogHarness harness;
    LateImeWindow ime(300);
    ime.open = true;
    harness.desktop.imeStandIn = ime.Window();
    std::atomic<HWND> dialogWindow{nullptr};
    std::atomic<bool> clicked{false};
    ime.onAsked = [&] {
        if (!clicked.exchange(true)) {
            std::thread shell([&] { SendNotifyMessageA(dialogWindow, WM_TRAY_NOTIFY, 0, WM_RBUTTONUP); });
            shell.join();
        }
    };
    MenuWatch watch;
    int queriesUnderWay = -1;
    watch.meanwhile = [&](HWND owner) {
        queriesUnderWay = harness.desktop.ImeQueriesUnderWay();
        // The program in front closes its IME once the poll has its answer; then the exit comes.
        EXPECT_TRUE(ime.WaitForAnswers(1, 5000));
        ime.open = false;
        SendMessageA(owner, WM_COMMAND, ID_TRAY_EXIT, 0);
    };
    CTrelkDlg dialog;
    ModalScript script;
    StartScript(script).Then([&](HWND d) {
        HideWithoutForcing(d);
        dialogWindow = d;
        Tick(d);
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    ASSERT_EQ(1u, harness.desktop.menus.size());
    EXPECT_EQ(0, queriesUnderWay) << "the menu opened inside the poll";
    ASSERT_EQ(2u, harness.devices.reports.size());
    EXPECT_EQ(0x81, harness.devices.reports[0].bytes[1]) << "the poll's state, IME open";
    EXPECT_TRUE(IsLampOff(harness.devices.reports.back())) << "the lamp is left lit";
    EXPECT_FALSE(harness.desktop.TrayIconPresent());
}

// The menu needs the hidden dialog in the foreground, and it stays there when the menu closes, whether
// an item was chosen or not: the window that was in front gets the foreground back, so that the keys
// meant for it do not move the hidden sliders. Not so when the dialog was shown meanwhile (a second
// start brings it to the front), nor when another window took the foreground. A message follows the
// menu, as Windows asks.
TEST(TrayIcon, MenuGivesTheForegroundBackToTheWindowThatHadIt) {
    enum class Front { Previous, Dialog, Third };
    struct Case {
        const char* name;
        UINT menuChoice;
        std::function<void(HWND dialog, HWND third)> meanwhile;
        Front front;   // once the menu has closed
        bool stays;    // the dialog goes on
        bool typeKeys; // keys typed then must not reach the hidden dialog
    };
    const Case cases[] = {
        {"dismissed", 0, nullptr, Front::Previous, true, true},
        {"exit chosen", ID_TRAY_EXIT, nullptr, Front::Previous, false, false},
        {"shown by a second start meanwhile", 0,
         [](HWND d, HWND) {
             SendMessageA(d, WM_COMMAND, ID_TRAY_SHOW, 0);
             SetForegroundWindow(d);
         },
         Front::Dialog, true, false},
        {"another window in front meanwhile", 0, [](HWND, HWND third) { SetForegroundWindow(third); },
         Front::Third, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness harness;
        harness.desktop.menuChoice = c.menuChoice;
        TopLevelWindow previous;
        TopLevelWindow third;
        ASSERT_NE(nullptr, previous.hwnd);
        ASSERT_NE(nullptr, third.hwnd);
        MenuWatch watch;
        if (c.meanwhile) {
            watch.meanwhile = [&](HWND owner) { c.meanwhile(owner, third.hwnd); };
        }
        ThreadMessages posted(ThreadMessages::Kind::Posted);
        CTrelkDlg dialog;
        HWND afterMenu = nullptr;
        std::vector<int> levels;
        ModalScript script;
        StartScript(script)
            .Then([&](HWND d) {
                Tick(d);
                HideWithoutForcing(d);
                levels = {dialog.m_nBrightness1, dialog.m_nBrightness2, dialog.m_nBrightness3};
                SetForegroundWindow(previous.hwnd);
                ASSERT_EQ(previous.hwnd, GetForegroundWindow());
                TrayEvent(d, WM_RBUTTONUP);
                afterMenu = GetForegroundWindow();
                if (c.typeKeys) {
                    TypeKeys({VK_HOME, VK_LEFT, VK_LEFT});
                }
            })
            .Then([](HWND) {}) // the keys and the posted messages are handled
            .Then([&](HWND) {
                EXPECT_EQ(levels, (std::vector<int>{dialog.m_nBrightness1, dialog.m_nBrightness2,
                                                    dialog.m_nBrightness3}));
                EXPECT_EQ(1u, harness.devices.reports.size()) << "no preview was sent";
            });
        EXPECT_EQ(c.stays ? ModalScript::kEndedByScript : IDCANCEL, dialog.DoModal());
        ASSERT_EQ(1u, harness.desktop.menus.size());
        const HWND d = harness.desktop.menus[0].owner;
        EXPECT_EQ(d, watch.foreground) << "the dialog is in the foreground while the menu is open";
        const HWND expected = c.front == Front::Previous ? previous.hwnd
                              : c.front == Front::Dialog ? d
                                                         : third.hwnd;
        EXPECT_EQ(expected, afterMenu);
        if (c.stays) {
            EXPECT_EQ(1u, posted.To(d, WM_NULL).size());
        }
    }
}

TEST(TrayIcon, OtherMouseEventsChangeNothing) {
    const UINT others[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MBUTTONUP};
    DialogHarness harness;
    ProfileWrites profile;
    CTrelkDlg dialog;
    ModalScript script;
    StartScript(script).Then([&](HWND d) {
        Tick(d);
        HideWithoutForcing(d);
        harness.desktop.trayRequests.clear();
        profile.writes.clear();
        const int lastState = dialog.m_nLastState;
        for (UINT mouse : others) {
            SCOPED_TRACE(mouse);
            TrayEvent(d, mouse);
            EXPECT_TRUE(Hidden(d));
            EXPECT_TRUE(harness.desktop.trayRequests.empty());
            EXPECT_TRUE(harness.desktop.TrayIconPresent());
            EXPECT_TRUE(harness.desktop.menus.empty());
            EXPECT_FALSE(harness.devices.OpenHandles().empty());
            EXPECT_TRUE(profile.writes.empty());
            EXPECT_EQ(lastState, dialog.m_nLastState);
        }
    });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
}

// ---------------------------------------------------------------------------------------------
// A start in the tray ("-q").

// A start slower than the poll interval, as at logon: the first tick is due by the time the dialog's
// modal loop first looks at its queue. Here it is posted as the timer is set, so that it is there for
// certain.
class FirstTickDueAtOnce {
public:
    FirstTickDueAtOnce() : m_replace(os::SetTimer, &SetAndPostTick) {}

private:
    static UINT_PTR WINAPI SetAndPostTick(HWND window, UINT_PTR id, UINT ms, TIMERPROC proc) {
        PostMessageA(window, WM_TIMER, id, 0);
        return ::SetTimer(window, id, ms, proc);
    }
    os::Replace<decltype(os::SetTimer)> m_replace;
};

// Whether the dialog was asked to show again after it was hidden (WM_SHOWWINDOW in that order).
bool ShowAskedAfterHide(const ThreadMessages& sent, HWND dialog) {
    bool hidden = false;
    for (const ThreadMessages::Message& m : sent.To(dialog, WM_SHOWWINDOW)) {
        if (!m.wParam) {
            hidden = true;
        } else if (hidden) {
            return true;
        }
    }
    return false;
}

// The dialog manager shows a modal dialog when it first finds its queue empty, whatever the dialog
// did before. A due timer keeps the queue from being empty, so after a slow start the first tick comes
// first, hides the dialog and adds the icon, and the dialog manager's show follows. Either way the
// dialog ends hidden with one icon, and is not made the active window; a show of its own still shows.
TEST(HiddenStart, EndsHiddenWithOneIconWhicheverComesFirstTheTickOrTheFirstShow) {
    struct Show {
        const char* name;
        std::function<void(HWND)> show;
    };
    const Show shows[] = {
        {"show command", [](HWND d) { SendMessageA(d, WM_COMMAND, ID_TRAY_SHOW, 0); }},
        {"left click", [](HWND d) { TrayEvent(d, WM_LBUTTONUP); }},
    };
    for (bool tickFirstOrder : {true, false}) {
        for (const Show& show : shows) {
            SCOPED_TRACE(std::string(tickFirstOrder ? "tick first, " : "show first, ") + show.name);
            DialogHarness harness;
            std::optional<FirstTickDueAtOnce> tickFirst;
            if (tickFirstOrder) {
                tickFirst.emplace();
            }
            ThreadMessages sent(ThreadMessages::Kind::Sent);
            CTrelkDlg dialog;
            dialog.m_bStartHidden = TRUE;
            ModalScript script;
            if (tickFirstOrder) {
                script.WaitUntil([&](HWND d) { return ShowAskedAfterHide(sent, d); });
            } else {
                StartScript(script).Then([](HWND d) { Tick(d); });
            }
            script.Then([](HWND) {}).Then([&](HWND d) {
                EXPECT_FALSE(dialog.m_bStartHidden);
                EXPECT_TRUE(Hidden(d));
                EXPECT_NE(d, GetForegroundWindow());
                EXPECT_EQ(1u, harness.desktop.TrayRequestsOf(NIM_ADD).size());
                EXPECT_TRUE(harness.desktop.TrayIconPresent());
                show.show(d);
                EXPECT_TRUE(Shown(d));
                EXPECT_FALSE(harness.desktop.TrayIconPresent());
            });
            EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
            EXPECT_FALSE(script.TimedOut());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The show command of a later start.

TEST(ShowCommand, WhileShownKeepsItShownAndClosesTheLamp) {
    DialogHarness harness;
    CTrelkDlg dialog;
    ModalScript script;
    StartScript(script).Then([&](HWND d) {
        Tick(d);
        ASSERT_FALSE(harness.devices.OpenHandles().empty());
        SendMessageA(d, WM_COMMAND, ID_TRAY_SHOW, 0);
        EXPECT_TRUE(Shown(d));
        const auto deletes = harness.desktop.TrayRequestsOf(NIM_DELETE);
        ASSERT_EQ(1u, deletes.size());
        EXPECT_FALSE(deletes[0].answer);
        EXPECT_TRUE(harness.desktop.TrayRequestsOf(NIM_ADD).empty());
        EXPECT_TRUE(harness.devices.OpenHandles().empty());
        EXPECT_EQ(0, dialog.m_nLastState);
    });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
}

// ---------------------------------------------------------------------------------------------
// Later starts of the built program, against this process's dialog as the running instance.

// Holds the single-instance mutex as a running program would, on the thread that made it.
class InstanceMutex {
public:
    InstanceMutex() : m_handle(CreateMutexA(nullptr, TRUE, INSTANCE_MUTEX_NAME)), m_error(GetLastError()) {}
    ~InstanceMutex() {
        if (m_handle != nullptr) {
            ReleaseMutex(m_handle);
            CloseHandle(m_handle);
        }
    }
    InstanceMutex(const InstanceMutex&) = delete;
    InstanceMutex& operator=(const InstanceMutex&) = delete;

    bool Owned() const { return m_handle != nullptr && m_error != ERROR_ALREADY_EXISTS; }

private:
    HANDLE m_handle;
    DWORD m_error;
};

constexpr std::chrono::seconds kProcessLimit{40};

TEST(LaterStart, WithKEndsTheRunningDialog) {
    DialogHarness harness;
    CTrelkDlg dialog;
    std::unique_ptr<ProgramProcess> killer;
    ModalScript script(kProcessLimit);
    StartScript(script)
        .Then([&](HWND d) {
            Tick(d);
            ASSERT_EQ(d, FindWindowA(nullptr, MAIN_WINDOW_CAPTION));
            killer = std::make_unique<ProgramProcess>(BuiltProgramPath(), "-k");
            ASSERT_TRUE(killer->Started());
        })
        .WaitUntil([](HWND) { return false; }); // until the exit command ends the dialog
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_FALSE(script.TimedOut());
    ASSERT_TRUE(killer);
    EXPECT_TRUE(killer->WaitForExit(10000));
    ASSERT_EQ(2u, harness.devices.reports.size());
    EXPECT_TRUE(IsLampOff(harness.devices.reports.back()));
}

TEST(LaterStart, PlainShowsTheHiddenDialog) {
    DialogHarness harness;
    CTrelkDlg dialog;
    std::unique_ptr<InstanceMutex> mutex;
    std::unique_ptr<ProgramProcess> second;
    ModalScript script(kProcessLimit);
    StartScript(script)
        .Then([&](HWND d) {
            Tick(d);
            ModalScript::PressKey(d, VK_ESCAPE);
        })
        .WaitUntil([](HWND d) { return Hidden(d); })
        .Then([&](HWND) {
            mutex = std::make_unique<InstanceMutex>();
            ASSERT_TRUE(mutex->Owned());
            second = std::make_unique<ProgramProcess>(BuiltProgramPath(), "");
            ASSERT_TRUE(second->Started());
        })
        .WaitUntil([](HWND d) { return Shown(d); })
        .WaitUntil([&](HWND) { return !second->Running(); })
        .Then([&](HWND d) {
            mutex.reset();
            EXPECT_FALSE(harness.desktop.TrayIconPresent());
            EXPECT_TRUE(harness.devices.OpenHandles().empty());
            EXPECT_TRUE(Shown(d));
        });
    EXPECT_EQ(ModalScript::kEndedByScript, dialog.DoModal());
    EXPECT_FALSE(script.TimedOut());
    EXPECT_TRUE(script.EndedByScript());
}

} // namespace
} // namespace apptest
