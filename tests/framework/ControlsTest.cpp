// The slider, the scroll notifications of controls, menus, the paint cycle and message boxes.
#include "FrameworkTestSupport.h"

#include "Os.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <stdexcept>
#include <string>
#include <tuple>

namespace {

using SentMessage = std::tuple<UINT, WPARAM, LPARAM>;

// A slider that records the trackbar messages reaching its window.
class RecordingSlider : public CSliderCtrl {
public:
    // Each trackbar message that reached the default procedure, as (message, wParam, lParam) in
    // arrival order; the test clears it before each call it checks.
    std::vector<SentMessage> sent;

    // The slider has no map of its own, so its messages end up here; only those at WM_USER and
    // above are kept, which takes in the TBM_ messages and leaves out the window's ordinary
    // traffic.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER)
            sent.emplace_back(message, wParam, lParam);
        // Every message is passed on so the trackbar really applies the range, which the GetPos
        // checks below rely on.
        return CSliderCtrl::DefWindowProc(message, wParam, lParam);
    }
};

TEST(SliderCtrl, SetRangeSendsTheMinimumWithoutRedrawThenTheMaximumWithTheRedrawFlag) {
    test::PlainWindow parent;
    RecordingSlider slider;
    ASSERT_TRUE(slider.SubclassWindow(parent.AddTrackbar(1)));
    for (BOOL redraw : {FALSE, TRUE}) {
        SCOPED_TRACE(redraw);
        slider.sent.clear();
        if (redraw)
            slider.SetRange(3, 9, TRUE);
        else
            slider.SetRange(3, 9);
        // The minimum always goes without redraw and only the maximum carries the caller's flag,
        // so SetRange(3, 9) without the flag gives {TBM_SETRANGEMIN, FALSE, 3} then
        // {TBM_SETRANGEMAX, FALSE, 9}.
        const std::vector<SentMessage> expected{{TBM_SETRANGEMIN, FALSE, 3}, {TBM_SETRANGEMAX, redraw, 9}};
        EXPECT_EQ(expected, slider.sent);
    }
    // With the range now 3 to 9, the trackbar clamps 20 to 9, while 5 stays as set.
    slider.SetPos(20);
    EXPECT_EQ(9, slider.GetPos());
    slider.SetPos(5);
    EXPECT_EQ(5, slider.GetPos());
}

// A window with two trackbars, one of them taken over by a member, that records its scroll notifications.
class ScrollingWindow : public CWnd {
public:
    CSliderCtrl slider;
    UINT code = 0xFFFF;
    // The object the framework handed to OnHScroll for the first notification since the last
    // reset.
    CWnd* source = nullptr;
    HWND sourceWindow = nullptr;
    // The permanent object of that window at the moment of the notification, or nullptr when no
    // object has taken it over.
    CWnd* sourceObjectOfItsWindow = nullptr;

    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap() {
        static const MessageEntry entries[] = {OnMessage<&ScrollingWindow::OnHScroll>(WM_HSCROLL)};
        static const MessageMap map{&CWnd::GetThisMessageMap, entries};
        return &map;
    }

private:
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) {
        // Once source is set, later notifications are ignored until the test puts it back to
        // nullptr.
        if (source)
            return; // the first notification of a key press is the one of interest
        code = nSBCode;
        source = pScrollBar;
        sourceWindow = pScrollBar ? pScrollBar->m_hWnd : nullptr;
        sourceObjectOfItsWindow = CWnd::FromHandlePermanent(sourceWindow);
        CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
    }
};

TEST(ScrollNotification, SourceIsTheControlsMemberOrATemporaryObject) {
    test::PlainWindow plain;
    // Ids 1 and 2 place the trackbars at y 30 and 60; only id 1 is bound to the member below.
    HWND owned = plain.AddTrackbar(1);
    HWND unowned = plain.AddTrackbar(2);
    ScrollingWindow window;
    ASSERT_TRUE(window.SubclassWindow(plain.hwnd));
    // A loading exchange (FALSE) with DDX_Control binds window.slider to the control with id 1,
    // which is what makes that control's notifications name the member.
    CDataExchange dx(&window, FALSE);
    DDX_Control(&dx, 1, window.slider);
    ASSERT_EQ(owned, window.slider.m_hWnd);

    ::SendMessageA(owned, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(static_cast<UINT>(TB_LINEDOWN), window.code);
    EXPECT_EQ(&window.slider, window.source);

    // Reset so the next key press is recorded again.
    window.source = nullptr;
    ::SendMessageA(unowned, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(static_cast<UINT>(TB_LINEDOWN), window.code);
    ASSERT_NE(nullptr, window.source);
    // For the unbound trackbar the framework hands over some other non-null object for the same
    // window, and lines below show that object does not register itself as the window's permanent
    // one.
    EXPECT_NE(static_cast<CWnd*>(&window.slider), window.source);
    EXPECT_EQ(unowned, window.sourceWindow);
    EXPECT_EQ(nullptr, window.sourceObjectOfItsWindow)
        << "the temporary object does not take the control over";
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(unowned));
}

// A menu bar with two pop-ups, the second holding one item.
HMENU MakeMenu() {
    // Index 0 is an empty pop-up and index 1 holds the single item with id 32771; both are
    // attached to the bar as pop-ups, so destroying the bar takes them with it, which the tests
    // below check.
    HMENU menu = ::CreateMenu();
    ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), "first");
    HMENU second = ::CreatePopupMenu();
    ::AppendMenuA(second, MF_STRING, 32771, "exit");
    ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(second), "second");
    return menu;
}

TEST(Menu, IsDestroyedExactlyOnceByItsOwner) {
    HMENU destroyedByScope = MakeMenu();
    HMENU popupOfScope = ::GetSubMenu(destroyedByScope, 1);
    // The exception takes the CMenu out of scope by unwinding, so the checks after the catch show
    // that its destructor destroys the bar and its pop-ups on that path too.
    try {
        CMenu menu;
        ASSERT_TRUE(menu.Attach(destroyedByScope));
        // The refused Attach leaves another unowned, so the test destroys it itself.
        HMENU another = MakeMenu();
        EXPECT_FALSE(menu.Attach(another)) << "a second menu is refused while one is attached";
        ::DestroyMenu(another);
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(::IsMenu(destroyedByScope));
    EXPECT_FALSE(::IsMenu(popupOfScope));

    HMENU detached = MakeMenu();
    {
        CMenu menu;
        menu.Attach(detached);
        // Detach returns the handle and leaves the object empty, so its destructor leaves the menu
        // alive.
        EXPECT_EQ(detached, menu.Detach());
    }
    EXPECT_TRUE(::IsMenu(detached));
    ::DestroyMenu(detached);

    CMenu menu;
    menu.Attach(MakeMenu());
    // The first DestroyMenu succeeds and clears m_hMenu; with nothing attached, the second call
    // returns FALSE.
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_EQ(nullptr, menu.m_hMenu);
    EXPECT_FALSE(menu.DestroyMenu());
}

TEST(Menu, PopupBelongsToItsMenu) {
    HMENU handle = MakeMenu();
    HMENU popupHandle = ::GetSubMenu(handle, 1);
    {
        CMenu menu;
        menu.Attach(handle);
        // Repeated calls for index 1 give the same object, and index 2 gives nullptr because the
        // bar holds only two pop-ups.
        CMenu* popup = menu.GetSubMenu(1);
        ASSERT_NE(nullptr, popup);
        EXPECT_EQ(popupHandle, popup->m_hMenu);
        EXPECT_EQ(popup, menu.GetSubMenu(1));
        EXPECT_EQ(nullptr, menu.GetSubMenu(2));

        // The pop-up object refuses to destroy a menu its bar owns; the handle stays valid until
        // the bar goes at the end of the scope.
        EXPECT_FALSE(popup->DestroyMenu());
        EXPECT_TRUE(::IsMenu(popupHandle));
    }
    EXPECT_FALSE(::IsMenu(handle));
    EXPECT_FALSE(::IsMenu(popupHandle));
}

// The arguments of the last call the fake saw; the reserved argument is dropped.
struct TrackCall {
    HMENU menu;
    UINT flags;
    int x, y;
    HWND owner;
    const RECT* rect;
};
TrackCall g_track;
// Records the call instead of showing a menu and reports success, so the test never waits on a
// real pop-up.
BOOL WINAPI FakeTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT* rect) {
    g_track = {menu, flags, x, y, owner, rect};
    return TRUE;
}

TEST(Menu, TrackPopupMenuShowsThePopupForItsOwner) {
    test::PlainWindow plain;
    CWnd owner;
    ASSERT_TRUE(owner.SubclassWindow(plain.hwnd));
    CMenu menu;
    menu.Attach(MakeMenu());
    // While track lives, the framework's call through os::TrackPopupMenu lands in the fake.
    os::Replace track(os::TrackPopupMenu, &FakeTrackPopupMenu);

    // The flags and coordinates, including a negative y, must arrive unchanged, and the owner
    // object must arrive as its window handle.
    EXPECT_TRUE(menu.GetSubMenu(1)->TrackPopupMenu(0x2A, 640, -20, &owner));

    EXPECT_EQ(::GetSubMenu(menu.m_hMenu, 1), g_track.menu);
    EXPECT_EQ(0x2Au, g_track.flags);
    EXPECT_EQ(640, g_track.x);
    EXPECT_EQ(-20, g_track.y);
    EXPECT_EQ(plain.hwnd, g_track.owner);
    EXPECT_EQ(nullptr, g_track.rect);
}

class PaintingWindow : public CWnd {
public:
    bool hadContext = false;
    BOOL drewIcon = FALSE;

    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap() {
        static const MessageEntry entries[] = {OnMessage<&PaintingWindow::OnPaint>(WM_PAINT)};
        static const MessageMap map{&CWnd::GetThisMessageMap, entries};
        return &map;
    }

private:
    void OnPaint() {
        CPaintDC dc(this);
        // A paint context counts only if its handle is non-null and GetSafeHdc reports the same
        // handle.
        hadContext = dc.m_hDC != nullptr && dc.GetSafeHdc() == dc.m_hDC;
        drewIcon = dc.DrawIcon(4, 4, ::LoadIconA(nullptr, MAKEINTRESOURCEA(32512)));
    }
};

TEST(PaintDC, PaintCycleDrawsAndValidatesTheWindow) {
    test::PlainWindow plain;
    PaintingWindow window;
    ASSERT_TRUE(window.SubclassWindow(plain.hwnd));
    ::ShowWindow(plain.hwnd, SW_SHOWNOACTIVATE);
    ::InvalidateRect(plain.hwnd, nullptr, TRUE);

    ::UpdateWindow(plain.hwnd);

    EXPECT_TRUE(window.hadContext);
    EXPECT_TRUE(window.drewIcon);
    // This check only passes if the paint that CPaintDC began is ended when dc leaves OnPaint.
    EXPECT_FALSE(::GetUpdateRect(plain.hwnd, nullptr, FALSE)) << "EndPaint validated the window";
}

struct BoxCall {
    HWND owner;
    std::string text, caption;
    UINT type;
};
BoxCall g_box;
int WINAPI FakeMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // The strings are copied because the pointers only live for the call; a null caption is stored
    // as "(none)", since a std::string cannot be built from a null pointer.
    g_box = {owner, text, caption ? caption : "(none)", type};
    // The test checks that MessageBox hands back this answer unchanged.
    return IDRETRY;
}

TEST(Wnd, MessageBoxIsOwnedByTheWindow) {
    test::PlainWindow plain;
    CWnd window;
    ASSERT_TRUE(window.SubclassWindow(plain.hwnd));
    os::Replace box(os::MessageBoxA, &FakeMessageBox);

    // No owner is passed: the framework must supply its own window as owner, and the non-ASCII
    // text bytes must arrive unchanged.
    EXPECT_EQ(IDRETRY, window.MessageBox("明るさ", "Pelmo Error", MB_ICONERROR));

    EXPECT_EQ(plain.hwnd, g_box.owner);
    EXPECT_EQ("明るさ", g_box.text);
    EXPECT_EQ("Pelmo Error", g_box.caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), g_box.type);
}

} // namespace
