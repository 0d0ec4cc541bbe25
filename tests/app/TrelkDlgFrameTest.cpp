// The brightness dialog's frame, run modally from the built template: construction and destruction,
// the controls as created, the keyboard's tab stops, the data exchange, the minimised painting, the
// drag icon, the system commands and the object that outlives its window.
#include "TrelkDlg.h"

#include "AppTestSupport.h"
#include "FakeDesktop.h"
#include "FakeDevices.h"
#include "ModalScript.h"
#include "Os.h"
#include "TempFolder.h"
#include "ThreadMessages.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

namespace {

using fake::Fn;

// The settings file in a folder of the test's own, no lamp on the device stack, and the fake desktop,
// whose tray answers as the shell does.
class BrightnessDialog : public testing::Test {
protected:
    TempFolder folder;
    apptest::ProgramLocatedIn program{folder.Path()};
    fake::DeviceStack devices;
    apptest::FakeDesktop desktop;
};

// A dialog still open after the steps is ended by the script; Escape and the close box only hide it.
void ExpectEndedByScript(const ModalScript& script, INT_PTR result) {
    EXPECT_EQ(ModalScript::kEndedByScript, result);
    EXPECT_FALSE(script.TimedOut());
}

TEST_F(BrightnessDialog, ConstructionBindsTheLampLibraryAndDestructionFreesIt) {
    {
        CTrelkDlg dialog;

        EXPECT_EQ(0xFF, dialog.m_nLastState);
        EXPECT_EQ(FALSE, dialog.m_bStartHidden);
        EXPECT_EQ(nullptr, dialog.m_hWnd);
        EXPECT_EQ(nullptr, dialog.m_sliderOn.m_hWnd);
        EXPECT_EQ(nullptr, dialog.m_sliderOff.m_hWnd);
        ASSERT_NE(nullptr, dialog.m_hIcon);
        // The shared icon of the module, at the system's standard icon size.
        EXPECT_EQ(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP_ICON)), dialog.m_hIcon);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(dialog.m_hIcon, &info));
        BITMAP colour = {};
        GetObjectA(info.hbmColor, sizeof(colour), &colour);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        EXPECT_EQ(GetSystemMetrics(SM_CXICON), colour.bmWidth);
        EXPECT_EQ(GetSystemMetrics(SM_CYICON), colour.bmHeight);

        const std::vector<fake::Call> loads = devices.CallsOf(Fn::LoadLibraryA);
        ASSERT_EQ(1u, loads.size());
        EXPECT_EQ(0, lstrcmpiA("HID.DLL", loads[0].name.c_str())) << loads[0].name;
        EXPECT_EQ(1, devices.LoadedModules());
        EXPECT_EQ(0, devices.Count(Fn::FreeLibrary));
    }
    EXPECT_EQ(0, devices.LoadedModules());
    EXPECT_EQ(1, devices.Count(Fn::FreeLibrary));
}

TEST_F(BrightnessDialog, OnlyTheRowsAreShown) {
    const struct {
        int id;
        bool shown;
    } expected[] = {
        {IDOK, false},
        {IDC_TEST_ON, false},
        {IDC_TEST_OFF, false},
        {IDC_CANCEL_BUTTON, false},
        {-1, false},
        {IDC_SLIDER_ON, true},
        {IDC_SLIDER_OFF, true},
        {-1, true},
        {-1, true},
        {-1, true},
        {-1, true},
        {-1, true},
        {-1, true},
        {IDC_RADIO_QUICK, true},
        {IDC_RADIO_SMOOTH, true},
        {-1, true},
        {-1, true},
        {-1, true},
        {-1, true},
    };
    CTrelkDlg dialog;
    std::vector<int> ids;
    std::vector<bool> shown;
    ModalScript script;
    script.Then([&](HWND d) {
        for (HWND child = GetWindow(d, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            ids.push_back(static_cast<short>(GetDlgCtrlID(child)));
            shown.push_back(IsWindowVisible(child) != FALSE);
        }
    });

    ExpectEndedByScript(script, dialog.DoModal());

    ASSERT_EQ(std::size(expected), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        EXPECT_EQ(expected[i].id, ids[i]);
        EXPECT_EQ(expected[i].shown, shown[i]);
    }
}

// The template gives only the two sliders a tab stop. The button control itself gives a radio button
// the tab stop while it is checked, so a selected lighting style is reached too, and nothing else.
TEST_F(BrightnessDialog, TabMovesBetweenTheSlidersAndTheCheckedRadioButtonOnly) {
    const struct {
        int smoothLight;
        std::vector<int> afterEachTab; // starting on the IME-on slider
    } cases[] = {
        {-1, {IDC_SLIDER_OFF, IDC_SLIDER_ON, IDC_SLIDER_OFF, IDC_SLIDER_ON}},
        {0, {IDC_SLIDER_OFF, IDC_RADIO_QUICK, IDC_SLIDER_ON, IDC_SLIDER_OFF}},
        {1, {IDC_SLIDER_OFF, IDC_RADIO_SMOOTH, IDC_SLIDER_ON, IDC_SLIDER_OFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smoothLight);
        CTrelkDlg dialog;
        std::vector<int> reached;
        ModalScript script;
        script.Then([&](HWND d) {
            dialog.m_nSmoothLight = c.smoothLight;
            dialog.UpdateData(FALSE);
            SetFocus(GetDlgItem(d, IDC_SLIDER_ON));
        });
        for (size_t i = 0; i < c.afterEachTab.size(); ++i) {
            script.Then([](HWND d) { ModalScript::PressKey(d, VK_TAB); }).Then([&](HWND d) {
                HWND focus = GetFocus();
                reached.push_back(IsChild(d, focus) ? static_cast<short>(GetDlgCtrlID(focus)) : 0);
            });
        }

        ExpectEndedByScript(script, dialog.DoModal());

        EXPECT_EQ(c.afterEachTab, reached);
    }
}

TEST_F(BrightnessDialog, DataExchangeBindsTheSlidersAndTheRadioGroupButNoPosition) {
    const struct {
        int value;
        bool quick;
        bool smooth;
        int readBack;
    } cases[] = {
        {0, true, false, 0},
        {1, false, true, 1},
        {5, false, false, -1}, // no button has index 5: neither is selected
        {-1, false, false, -1},
    };
    CTrelkDlg dialog;
    HWND boundOn = nullptr;
    HWND boundOff = nullptr;
    HWND controlOn = nullptr;
    HWND controlOff = nullptr;
    struct Seen {
        bool quick, smooth;
        int readBack;
        HWND boundOn, boundOff;
        LRESULT posOn, posOff;
    };
    std::vector<Seen> seen;
    ModalScript script;
    script.Then([&](HWND d) {
        boundOn = dialog.m_sliderOn.m_hWnd;
        boundOff = dialog.m_sliderOff.m_hWnd;
        controlOn = GetDlgItem(d, IDC_SLIDER_ON);
        controlOff = GetDlgItem(d, IDC_SLIDER_OFF);
        SendMessageA(controlOn, TBM_SETPOS, TRUE, 77);
        SendMessageA(controlOff, TBM_SETPOS, TRUE, 33);
    });
    for (const auto& c : cases) {
        script.Then([&, value = c.value](HWND d) {
            dialog.m_nSmoothLight = value;
            dialog.UpdateData(FALSE);
            Seen s{};
            s.quick = IsDlgButtonChecked(d, IDC_RADIO_QUICK) == BST_CHECKED;
            s.smooth = IsDlgButtonChecked(d, IDC_RADIO_SMOOTH) == BST_CHECKED;
            dialog.m_nSmoothLight = 42;
            dialog.UpdateData(TRUE);
            s.readBack = dialog.m_nSmoothLight;
            s.boundOn = dialog.m_sliderOn.m_hWnd;
            s.boundOff = dialog.m_sliderOff.m_hWnd;
            s.posOn = SendMessageA(GetDlgItem(d, IDC_SLIDER_ON), TBM_GETPOS, 0, 0);
            s.posOff = SendMessageA(GetDlgItem(d, IDC_SLIDER_OFF), TBM_GETPOS, 0, 0);
            seen.push_back(s);
        });
    }

    ExpectEndedByScript(script, dialog.DoModal());

    ASSERT_NE(nullptr, controlOn);
    ASSERT_NE(nullptr, controlOff);
    EXPECT_EQ(controlOn, boundOn) << "m_sliderOn is control 1005";
    EXPECT_EQ(controlOff, boundOff) << "m_sliderOff is control 1006";
    ASSERT_EQ(std::size(cases), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(cases[i].quick, seen[i].quick);
        EXPECT_EQ(cases[i].smooth, seen[i].smooth);
        EXPECT_EQ(cases[i].readBack, seen[i].readBack);
        EXPECT_EQ(controlOn, seen[i].boundOn) << "later exchanges keep the binding";
        EXPECT_EQ(controlOff, seen[i].boundOff);
        EXPECT_EQ(77, seen[i].posOn) << "the exchange moves no slider";
        EXPECT_EQ(33, seen[i].posOff);
    }
}

TEST(MinimisedIcon, StandsCentredTruncatedTowardZero) {
    const struct {
        int client;
        int offset;
    } cases[] = {
        {100, 34}, // 34.5
        {20, -5},  // -5.5: toward zero, not down
        {0, -15},  // -15.5
        {32, 0},   {33, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        EXPECT_EQ(c.offset, CenteredIconOffset(c.client, 32));
    }
}

struct IconDraw {
    HDC dc;
    int x;
    int y;
    HICON icon;
};
std::vector<IconDraw> g_iconDraws;

BOOL WINAPI RecordIconDraw(HDC dc, int x, int y, HICON icon) {
    g_iconDraws.push_back({dc, x, y, icon});
    return ::DrawIcon(dc, x, y, icon);
}

// A minimised window's client area is empty, and so square; this one is wider than high, so that a
// draw that swapped the two shows.
BOOL WINAPI WideClientRect(HWND window, LPRECT rect) {
    const BOOL answer = ::GetClientRect(window, rect);
    if (::IsIconic(window)) {
        *rect = {0, 0, 101, 60};
    }
    return answer;
}

// While minimised, a paint erases the icon's background and draws the program icon centred in the
// client area, into the paint cycle's device context; otherwise the dialog paints as any dialog.
TEST_F(BrightnessDialog, PaintsTheIconCentredOnlyWhileMinimised) {
    CTrelkDlg dialog;
    ThreadMessages sent(ThreadMessages::Kind::Sent);
    ASSERT_TRUE(sent.Hooked());
    g_iconDraws.clear();
    os::Replace<decltype(os::DrawIcon)> draw(os::DrawIcon, &RecordIconDraw);
    os::Replace<decltype(os::GetClientRect)> client(os::GetClientRect, &WideClientRect);
    // What one paint of the whole window erased and drew.
    struct Paint {
        std::vector<ThreadMessages::Message> erases;
        std::vector<IconDraw> draws;
    };
    auto paint = [&](HWND d) {
        sent.Clear();
        g_iconDraws.clear();
        InvalidateRect(d, nullptr, TRUE);
        SendMessageA(d, WM_PAINT, 0, 0);
        return Paint{sent.To(d, WM_ICONERASEBKGND), g_iconDraws};
    };
    Paint whileMinimised;
    Paint whileShown;
    bool wasIconic = true;
    bool wasShown = false;
    ModalScript script;
    // Wine's desktop restores a minimised window soon after, so each paint follows its ShowWindow at once.
    script
        .Then([&](HWND d) {
            ShowWindow(d, SW_MINIMIZE);
            wasIconic = IsIconic(d) != FALSE;
            whileMinimised = paint(d);
        })
        .Then([&](HWND d) {
            ShowWindow(d, SW_RESTORE);
            wasShown = IsIconic(d) == FALSE && IsWindowVisible(d) != FALSE;
            whileShown = paint(d);
        });

    ExpectEndedByScript(script, dialog.DoModal());

    ASSERT_TRUE(wasIconic);
    ASSERT_EQ(1u, whileMinimised.erases.size());
    EXPECT_NE(0u, whileMinimised.erases[0].wParam) << "the paint cycle's device context";
    EXPECT_EQ(0, whileMinimised.erases[0].lParam);
    ASSERT_EQ(1u, whileMinimised.draws.size());
    const IconDraw& drawn = whileMinimised.draws[0];
    EXPECT_EQ(reinterpret_cast<HDC>(whileMinimised.erases[0].wParam), drawn.dc);
    EXPECT_EQ(dialog.m_hIcon, drawn.icon);
    // The icon is 32 by 32: (101 - 32 + 1) / 2 across and (60 - 32 + 1) / 2 down.
    ASSERT_EQ(32, GetSystemMetrics(SM_CXICON));
    ASSERT_EQ(32, GetSystemMetrics(SM_CYICON));
    EXPECT_EQ(35, drawn.x);
    EXPECT_EQ(14, drawn.y);

    ASSERT_TRUE(wasShown);
    EXPECT_TRUE(whileShown.erases.empty());
    EXPECT_TRUE(whileShown.draws.empty());
}

TEST_F(BrightnessDialog, DragIconIsTheProgramIcon) {
    CTrelkDlg dialog;
    LRESULT dragIcon = 0;
    ModalScript script;
    script.Then([&](HWND d) { dragIcon = SendMessageA(d, WM_QUERYDRAGICON, 0, 0); });

    ExpectEndedByScript(script, dialog.DoModal());

    ASSERT_NE(nullptr, dialog.m_hIcon);
    EXPECT_EQ(reinterpret_cast<LRESULT>(dialog.m_hIcon), dragIcon);
}

TEST_F(BrightnessDialog, SystemCommandsGetTheSystemsProcessing) {
    const struct {
        const char* what;
        WPARAM command;
        bool closeSent;
        bool iconic; // right after the command
        bool shown;  // once the commands it led to have run
        size_t trayAdds;
    } cases[] = {
        // The system answers the close box with WM_CLOSE, which hides the dialog to the tray.
        {"close box", SC_CLOSE, true, false, false, 1},
        {"minimise box", SC_MINIMIZE, false, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.trayRequests.clear();
        CTrelkDlg dialog;
        ThreadMessages sent(ThreadMessages::Kind::Sent);
        ASSERT_TRUE(sent.Hooked());
        HWND window = nullptr;
        bool iconic = !c.iconic;
        bool exists = false;
        bool shown = !c.shown;
        ModalScript script(std::chrono::seconds(10));
        script
            .Then([&](HWND d) {
                window = d;
                SendMessageA(d, WM_SYSCOMMAND, c.command, 0);
                iconic = IsIconic(d) != FALSE;
            })
            .Then([](HWND) {}) // the dialog manager posts its answer to WM_CLOSE
            .Then([](HWND) {})
            .Then([&](HWND d) {
                exists = IsWindow(d) != FALSE;
                shown = IsWindowVisible(d) != FALSE;
            });

        ExpectEndedByScript(script, dialog.DoModal());

        const std::vector<UINT> expected =
            c.closeSent ? std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE} : std::vector<UINT>{WM_SYSCOMMAND};
        EXPECT_EQ(expected, sent.Sequence(window, {WM_SYSCOMMAND, WM_CLOSE}));
        EXPECT_EQ(c.iconic, iconic);
        EXPECT_TRUE(exists) << "the dialog does not end";
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.trayAdds, desktop.TrayRequestsOf(NIM_ADD).size());
    }
}

TEST_F(BrightnessDialog, ObjectOutlivesItsWindow) {
    WriteText(program.SettingsFile(), "[Global]\r\nBrightness1=11\r\nBrightness2=12\r\nBrightness3=13\r\n"
                                      "Brightness4=14\r\nBrightness5=15\r\nBrightness6=16\r\n"
                                      "SmoothLight=0\r\nInterval=150\r\n");
    CTrelkDlg dialog;
    const HICON icon = dialog.m_hIcon;
    HWND window = nullptr;
    HWND slider = nullptr;
    ModalScript script;
    script.Then([&](HWND d) {
        window = d;
        slider = dialog.m_sliderOn.m_hWnd;
        PostMessageA(d, WM_COMMAND, ID_TRAY_EXIT, 0);
    });

    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_TRUE(script.Completed());

    ASSERT_NE(nullptr, window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(nullptr, dialog.m_hWnd);
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(nullptr, dialog.m_sliderOn.m_hWnd) << "the sliders let go of their windows too";
    EXPECT_EQ(nullptr, dialog.m_sliderOff.m_hWnd);
    EXPECT_EQ(icon, dialog.m_hIcon);
    const int levels[] = {dialog.m_nBrightness1, dialog.m_nBrightness2, dialog.m_nBrightness3,
                          dialog.m_nBrightness4, dialog.m_nBrightness5, dialog.m_nBrightness6};
    EXPECT_EQ((std::vector<int>{11, 12, 13, 14, 15, 16}),
              std::vector<int>(std::begin(levels), std::end(levels)));
    EXPECT_EQ(0, dialog.m_nSmoothLight);
    EXPECT_EQ(0xFF, dialog.m_nLastState) << "no lamp took a report";
    EXPECT_EQ(FALSE, dialog.m_bStartHidden);
    EXPECT_EQ(1, devices.LoadedModules()) << "the lamp link lives with the object";
}

} // namespace
