// Building message-map entries from handlers:
//
//   OnMessage<&CMyDlg::OnTimer>(WM_TIMER)        any message; the handler's type says how the
//                                                 message's wParam and lParam reach it
//   OnCommand<&CMyDlg::OnExitCommand>(ID_EXIT)   WM_COMMAND with that id and notification code 0
//                                                 (a menu command, a button click); void ()
//
// Handler types and the messages they serve:
//   void ()                                  commands, WM_PAINT, WM_CLOSE, WM_DESTROY; result 0
//   BOOL ()                                  WM_INITDIALOG; the result is the message's result
//   HCURSOR ()                               WM_QUERYDRAGICON; the result is the message's result
//   void (UINT_PTR nIDEvent)                 WM_TIMER
//   void (UINT nSBCode, UINT nPos, CWnd*)    WM_HSCROLL: the control's object (see ControlObject)
//   void (UINT nID, LPARAM lParam)           WM_SYSCOMMAND
//   void (BOOL bEnding)                      WM_ENDSESSION
//   void (WINDOWPOS* lpwndpos)               WM_WINDOWPOSCHANGING: the record the system goes on with
// Handlers may be private: the class names them in its own map.
#pragma once

#include "MessageMap.h"
#include "Wnd.h"

namespace framework::detail {

// The framework object of a control that sent a notification: the object that has taken the
// control over, otherwise a temporary one that lives only for the handler's call. Null for no control.
class ControlObject {
public:
    explicit ControlObject(HWND control) : m_permanent(CWnd::FromHandlePermanent(control)) {
        if (!m_permanent)
            m_temporary.m_hWnd = control;
    }
    ~ControlObject() { m_temporary.m_hWnd = nullptr; }
    ControlObject(const ControlObject&) = delete;
    ControlObject& operator=(const ControlObject&) = delete;

    CWnd* Get() { return m_permanent ? m_permanent : m_temporary.m_hWnd ? &m_temporary : nullptr; }

private:
    CWnd* m_permanent;
    CWnd m_temporary;
};

template <class F> struct Handler {
    static_assert(sizeof(F) == 0,
                  "this handler type is not one the message maps support (see MessageEntries.h)");
};

template <class C> struct Handler<void (C::*)()> {
    static constexpr bool isCommand = true;
    template <void (C::*f)()> static LRESULT Call(CCmdTarget& target, WPARAM, LPARAM) {
        (static_cast<C&>(target).*f)();
        return 0;
    }
};

template <class C> struct Handler<BOOL (C::*)()> {
    template <BOOL (C::*f)()> static LRESULT Call(CCmdTarget& target, WPARAM, LPARAM) {
        return (static_cast<C&>(target).*f)();
    }
};

template <class C> struct Handler<HCURSOR (C::*)()> {
    template <HCURSOR (C::*f)()> static LRESULT Call(CCmdTarget& target, WPARAM, LPARAM) {
        return reinterpret_cast<LRESULT>((static_cast<C&>(target).*f)());
    }
};

template <class C> struct Handler<void (C::*)(UINT_PTR)> {
    template <void (C::*f)(UINT_PTR)> static LRESULT Call(CCmdTarget& target, WPARAM wParam, LPARAM) {
        (static_cast<C&>(target).*f)(static_cast<UINT_PTR>(wParam));
        return 0;
    }
};

template <class C> struct Handler<void (C::*)(UINT, UINT, CWnd*)> {
    template <void (C::*f)(UINT, UINT, CWnd*)>
    static LRESULT Call(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
        ControlObject control(reinterpret_cast<HWND>(lParam));
        (static_cast<C&>(target).*f)(LOWORD(wParam), HIWORD(wParam), control.Get());
        return 0;
    }
};

template <class C> struct Handler<void (C::*)(UINT, LPARAM)> {
    template <void (C::*f)(UINT, LPARAM)>
    static LRESULT Call(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
        (static_cast<C&>(target).*f)(static_cast<UINT>(wParam), lParam);
        return 0;
    }
};

template <class C> struct Handler<void (C::*)(BOOL)> {
    template <void (C::*f)(BOOL)> static LRESULT Call(CCmdTarget& target, WPARAM wParam, LPARAM) {
        (static_cast<C&>(target).*f)(static_cast<BOOL>(wParam));
        return 0;
    }
};

template <class C> struct Handler<void (C::*)(WINDOWPOS*)> {
    template <void (C::*f)(WINDOWPOS*)> static LRESULT Call(CCmdTarget& target, WPARAM, LPARAM lParam) {
        (static_cast<C&>(target).*f)(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    }
};

} // namespace framework::detail

template <auto handler> constexpr MessageEntry OnMessage(UINT message) {
    return {message, 0, 0, &framework::detail::Handler<decltype(handler)>::template Call<handler>};
}

template <auto handler> constexpr MessageEntry OnCommand(UINT id) {
    static_assert(framework::detail::Handler<decltype(handler)>::isCommand, "a command handler is void ()");
    return {WM_COMMAND, 0, id, &framework::detail::Handler<decltype(handler)>::template Call<handler>};
}
