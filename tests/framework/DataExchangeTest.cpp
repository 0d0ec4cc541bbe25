// Data exchange on the test dialog's controls: the radio group and a trackbar taken over by a member.
#include "FrameworkTestSupport.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

// Returns FALSE for every message, which leaves all processing to the dialog manager's defaults
// until a window object takes the dialog over.
INT_PTR CALLBACK PassiveDialogProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// A modeless dialog built from this module's IDD_TEST template, with no owner; the caller destroys
// it.
HWND CreateTestDialog() {
    return ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_TEST), nullptr,
                                &PassiveDialogProc, 0);
}

// The six radio buttons in group order, so index i of the group is kGroup[i].
const int kGroup[] = {IDC_RADIO_0, IDC_RADIO_1, IDC_RADIO_2, IDC_RADIO_3, IDC_RADIO_4, IDC_RADIO_5};

class ExchangingWindow : public CWnd {
public:
    int radio = 0;
    CSliderCtrl slider;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        // The control is bound before the radio value is exchanged, in both directions.
        DDX_Control(pDX, IDC_SLIDER, slider);
        DDX_Radio(pDX, IDC_RADIO_0, radio);
    }
};

// The test dialog, made without the framework's DoModal, with a window object that has taken it over.
class DataExchange : public ::testing::Test {
protected:
    void SetUp() override {
        // The bar classes are registered before the dialog is created, so that the dialog's slider
        // control can be made.
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&classes);
        dialog = CreateTestDialog();
        ASSERT_NE(nullptr, dialog);
        ASSERT_TRUE(window.SubclassWindow(dialog));
    }
    void TearDown() override { ::DestroyWindow(dialog); }

    bool Checked(int id) const { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
    void Check(int id, bool checked) { ::CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED); }

    HWND dialog = nullptr;
    ExchangingWindow window;
};

TEST_F(DataExchange, RadioValueChecksTheButtonWithThatIndexOnly) {
    const struct {
        int value;
        int checkedIndex; // -1: none
    } cases[] = {{0, 0}, {1, 1}, {5, 5}, {-1, -1}, {6, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        for (int id : kGroup)
            Check(id, id != kGroup[2]);
        Check(IDC_OUTSIDE_RADIO, true);
        window.radio = c.value;

        window.UpdateData(FALSE);

        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(i == c.checkedIndex, Checked(kGroup[i])) << "radio " << i;
        EXPECT_TRUE(Checked(IDC_OUTSIDE_RADIO)) << "the group ends before the next WS_GROUP control";
    }
}

TEST_F(DataExchange, CheckedButtonGivesItsIndexAndNoneGivesMinusOne) {
    const struct {
        int checkedIndex; // -1: none
        int value;
    } cases[] = {{0, 0}, {1, 1}, {5, 5}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checkedIndex);
        for (int i = 0; i < 6; ++i)
            Check(kGroup[i], i == c.checkedIndex);
        Check(IDC_OUTSIDE_RADIO, true);
        // No case expects 3, so each expected value proves the exchange overwrote it; no checked
        // button gives -1.
        window.radio = 3;

        window.UpdateData(TRUE);

        EXPECT_EQ(c.value, window.radio);
    }
}

TEST_F(DataExchange, ControlMemberTakesOverItsControlOnTheFirstExchangeInEitherDirection) {
    for (BOOL direction : {FALSE, TRUE}) {
        SCOPED_TRACE(direction);
        // A new window for each direction, so each pass makes the first exchange of its object.
        ExchangingWindow fresh;
        ASSERT_TRUE(fresh.SubclassWindow(CreateTestDialog()));
        HWND control = ::GetDlgItem(fresh.m_hWnd, IDC_SLIDER);

        fresh.UpdateData(direction);
        EXPECT_EQ(control, fresh.slider.m_hWnd);
        EXPECT_EQ(&fresh.slider, CWnd::FromHandlePermanent(control));

        // Exchanging again in the other direction keeps the same binding instead of taking the
        // control over a second time.
        fresh.UpdateData(!direction);
        EXPECT_EQ(control, fresh.slider.m_hWnd);
        EXPECT_EQ(&fresh.slider, CWnd::FromHandlePermanent(control));

        ::DestroyWindow(fresh.m_hWnd);
        EXPECT_EQ(nullptr, fresh.slider.m_hWnd) << "the member lets go of its destroyed control";
    }
}

} // namespace
