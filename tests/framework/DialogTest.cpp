// Modal dialogs run through the system's dialog manager, driven from inside the test.
#include "FrameworkTestSupport.h"
#include "ModalScript.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class ScriptedDialog : public CDialog {
public:
    explicit ScriptedDialog(UINT templateId = IDD_TEST) : CDialog(templateId) {}

    // The order in which the handlers ran; the tests compare it as a whole.
    std::vector<std::string> log;
    bool baseOnOk = false;     // OnOK goes on to CDialog::OnOK
    bool baseOnCancel = false; // OnCancel goes on to CDialog::OnCancel
    // The value OnInitDialog returns; TRUE lets the dialog manager set the focus itself.
    BOOL initResult = TRUE;
    int initFocus = 0; // a control that OnInitDialog gives the focus to itself
    int radio = 0;
    CSliderCtrl slider;
    // Lets the tests check it runs once for a dialog whose window was created and not at all when
    // none was.
    int postNcDestroyCalls = 0;

    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();

protected:
    BOOL OnInitDialog() override {
        // The base call comes first; the tests show that by the time the script runs, the controls
        // hold the members' values and the slider is bound.
        CDialog::OnInitDialog();
        log.push_back("init");
        if (initFocus)
            ::SetFocus(::GetDlgItem(m_hWnd, initFocus));
        return initResult;
    }
    void OnOK() override {
        log.push_back("ok");
        // Without baseOnOk the dialog stays open, because ending it is left to CDialog::OnOK.
        if (baseOnOk)
            CDialog::OnOK();
    }
    void OnCancel() override {
        log.push_back("cancel");
        if (baseOnCancel)
            CDialog::OnCancel();
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_SLIDER, slider);
        DDX_Radio(pDX, IDC_RADIO_0, radio);
    }
    void PostNcDestroy() override {
        ++postNcDestroyCalls;
        CDialog::PostNcDestroy();
    }

private:
    void OnClose() {
        log.push_back("close");
        // A dialog's default handling of WM_CLOSE turns it into IDCANCEL, which is why "close" is
        // followed by "cancel" in the logs.
        Default();
    }
};

const MessageMap* ScriptedDialog::GetThisMessageMap() {
    static const MessageEntry entries[] = {
        OnMessage<&ScriptedDialog::OnClose>(WM_CLOSE),
    };
    // Chained to CDialog's map, so messages not listed here reach the dialog's base handling.
    static const MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

TEST(ModalDialog, KeysAndTheCloseBoxReachTheHandlersThroughTheDialogManager) {
    const struct {
        const char* what;
        // The close box, sent as SC_CLOSE, is turned into WM_CLOSE by default processing, so it
        // logs the same as WM_CLOSE.
        std::function<void(HWND)> act;
        std::vector<std::string> log;
        INT_PTR result;
    } cases[] = {
        {"Enter, with the default button hidden",
         [](HWND d) { ModalScript::PressKey(d, VK_RETURN); },
         {"init", "ok"},
         IDOK},
        {"Escape", [](HWND d) { ModalScript::PressKey(d, VK_ESCAPE); }, {"init", "cancel"}, IDCANCEL},
        {"WM_CLOSE",
         [](HWND d) { ::SendMessageA(d, WM_CLOSE, 0, 0); },
         {"init", "close", "cancel"},
         IDCANCEL},
        {"the close box",
         [](HWND d) { ::SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); },
         {"init", "close", "cancel"},
         IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialog dialog;
        // Both base handlers are on, so every case ends the dialog and DoModal returns.
        dialog.baseOnOk = dialog.baseOnCancel = true;
        bool defaultButtonHidden = false;
        ModalScript script;
        // The first step checks that the IDOK button is hidden, so the Enter case shows that the
        // dialog manager still gives IDOK with no visible default button.
        script.Then([&](HWND d) { defaultButtonHidden = !::IsWindowVisible(::GetDlgItem(d, IDOK)); })
            .Then(c.act);

        EXPECT_EQ(c.result, dialog.DoModal());

        EXPECT_TRUE(script.Completed());
        EXPECT_TRUE(defaultButtonHidden);
        EXPECT_EQ(c.log, dialog.log);
    }
}

TEST(ModalDialog, ExchangesTowardsTheControlsAtInitAndTowardsTheMembersOnOk) {
    ScriptedDialog dialog;
    dialog.baseOnOk = true;
    // Radio 4 goes to the controls at init; the script then checks radio 2 instead, and Enter with
    // baseOnOk saves that back, so radio ends as 2.
    dialog.radio = 4;
    bool radioSetAtInit = false;
    bool sliderBoundAtInit = false;
    ModalScript script;
    script
        .Then([&](HWND d) {
            radioSetAtInit = ::IsDlgButtonChecked(d, IDC_RADIO_4) == BST_CHECKED;
            sliderBoundAtInit = dialog.slider.m_hWnd == ::GetDlgItem(d, IDC_SLIDER);
            ::CheckDlgButton(d, IDC_RADIO_4, BST_UNCHECKED);
            ::CheckDlgButton(d, IDC_RADIO_2, BST_CHECKED);
        })
        .Then([](HWND d) { ModalScript::PressKey(d, VK_RETURN); });

    EXPECT_EQ(IDOK, dialog.DoModal());

    EXPECT_TRUE(script.Completed());
    EXPECT_TRUE(radioSetAtInit);
    EXPECT_TRUE(sliderBoundAtInit);
    EXPECT_EQ(2, dialog.radio);
}

TEST(ModalDialog, InitResultDecidesWhetherTheDialogManagerSetsTheFocus) {
    for (BOOL initResult : {TRUE, FALSE}) {
        SCOPED_TRACE(initResult);
        ScriptedDialog dialog;
        dialog.initResult = initResult;
        // OnInitDialog focuses a control other than the first tab stop, so the two outcomes can be
        // told apart.
        dialog.initFocus = IDC_OTHER_SLIDER;
        dialog.baseOnCancel = true;
        HWND focus = nullptr;
        HWND firstTabStop = nullptr;
        HWND ownFocus = nullptr;
        ModalScript script;
        script
            .Then([&](HWND d) {
                focus = ::GetFocus();
                firstTabStop = ::GetDlgItem(d, IDC_SLIDER);
                ownFocus = ::GetDlgItem(d, IDC_OTHER_SLIDER);
            })
            .Then([&](HWND) { dialog.EndDialog(IDCANCEL); });

        EXPECT_EQ(IDCANCEL, dialog.DoModal());

        EXPECT_TRUE(script.Completed());
        // TRUE: the dialog manager moves the focus to the first visible tab stop, the slider; FALSE:
        // the focus stays where the initialisation put it.
        EXPECT_EQ(initResult ? firstTabStop : ownFocus, focus);
    }
}

TEST(ModalDialog, ReturnsOnceItsWindowIsGoneAndLeavesTheObjectAlone) {
    test::TestApp app;
    CWnd otherWindow;
    const struct {
        const char* what;
        bool dialogIsMainWindow;
    } cases[] = {{"the dialog is the main window", true}, {"another window is the main window", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialog dialog;
        dialog.baseOnCancel = true;
        // otherWindow never gets a window and stays main window; only the dialog clears the
        // application's pointer, and only when it points at the dialog itself.
        app.m_pMainWnd = c.dialogIsMainWindow ? static_cast<CWnd*>(&dialog) : &otherWindow;
        HWND window = nullptr;
        ModalScript script;
        script.Then([&](HWND d) {
            window = d;
            ModalScript::PressKey(d, VK_ESCAPE);
        });

        EXPECT_EQ(IDCANCEL, dialog.DoModal());

        EXPECT_TRUE(script.Completed());
        EXPECT_FALSE(::IsWindow(window));
        // After DoModal the object and its member control no longer hold the destroyed window, and
        // PostNcDestroy has run exactly once.
        EXPECT_EQ(nullptr, dialog.m_hWnd);
        EXPECT_EQ(nullptr, dialog.slider.m_hWnd);
        EXPECT_EQ(1, dialog.postNcDestroyCalls);
        EXPECT_EQ((std::vector<std::string>{"init", "cancel"}), dialog.log);
        EXPECT_EQ(c.dialogIsMainWindow ? nullptr : &otherWindow, app.m_pMainWnd);
    }
}

TEST(ModalDialog, MissingTemplateGivesMinusOne) {
    ScriptedDialog dialog(IDD_MISSING);

    // No window is ever created, so no handler runs and PostNcDestroy is not called.
    EXPECT_EQ(-1, dialog.DoModal());

    EXPECT_TRUE(dialog.log.empty());
    EXPECT_EQ(0, dialog.postNcDestroyCalls);
}

TEST(ModalDialog, HelpRequestOfAnyControlReachesTheApplicationOnce) {
    // The dialog manager answers F1 (a key from the input queue) with WM_HELP to the focused control,
    // whose default processing hands it to the dialog; a control taken over by a member answers it itself.
    const struct {
        const char* what;
        int control; // 0: the dialog itself
    } cases[] = {
        {"the dialog", 0}, {"a control of its own", IDC_RADIO_0}, {"a member's control", IDC_SLIDER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new application for each case, current while it lives.
        test::TestApp app;
        ScriptedDialog dialog;
        dialog.baseOnCancel = true;
        // The application logs into the dialog's own log, so "help" lands between the dialog's
        // entries in the order it happened.
        app.log = &dialog.log;
        app.m_pMainWnd = &dialog;
        ModalScript script;
        script
            .Then([&](HWND d) {
                HWND target = c.control ? ::GetDlgItem(d, c.control) : d;
                // HELPINFO_WINDOW with the control's id and handle; for the first case the id is 0
                // and the handle is the dialog's own.
                HELPINFO info{sizeof(info), HELPINFO_WINDOW, c.control, target, 0, {0, 0}};
                ::SendMessageA(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            })
            .Then([](HWND d) { ModalScript::PressKey(d, VK_ESCAPE); });

        EXPECT_EQ(IDCANCEL, dialog.DoModal());

        EXPECT_TRUE(script.Completed());
        // Exactly one "help" shows that the request reaches the application once, whichever window
        // got it.
        EXPECT_EQ((std::vector<std::string>{"init", "help", "cancel"}), dialog.log);
    }
}

} // namespace
