#include "ThreadMessages.h"

#include <algorithm>
#include <cstdlib>

ThreadMessages* ThreadMessages::s_sent = nullptr;
ThreadMessages* ThreadMessages::s_posted = nullptr;

ThreadMessages::ThreadMessages(Kind kind) : m_kind(kind) {
    ThreadMessages*& current = kind == Kind::Sent ? s_sent : s_posted;
    if (current != nullptr) {
        std::abort(); // one of each kind at a time
    }
    current = this;
    m_hook = kind == Kind::Sent
                 ? ::SetWindowsHookExA(WH_CALLWNDPROC, &RecordSent, nullptr, ::GetCurrentThreadId())
                 : ::SetWindowsHookExA(WH_GETMESSAGE, &RecordPosted, nullptr, ::GetCurrentThreadId());
}

ThreadMessages::~ThreadMessages() {
    if (m_hook != nullptr) {
        ::UnhookWindowsHookEx(m_hook);
    }
    (m_kind == Kind::Sent ? s_sent : s_posted) = nullptr;
}

std::vector<ThreadMessages::Message> ThreadMessages::To(HWND window, UINT message) const {
    std::vector<Message> found;
    for (const Message& m : m_messages) {
        if (m.hwnd == window && m.message == message) {
            found.push_back(m);
        }
    }
    return found;
}

std::vector<UINT> ThreadMessages::Sequence(HWND window, const std::vector<UINT>& of) const {
    std::vector<UINT> found;
    for (const Message& m : m_messages) {
        if (m.hwnd == window && std::find(of.begin(), of.end(), m.message) != of.end()) {
            found.push_back(m.message);
        }
    }
    return found;
}

LRESULT CALLBACK ThreadMessages::RecordSent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && s_sent != nullptr) {
        const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        s_sent->m_messages.push_back({sent.hwnd, sent.message, sent.wParam, sent.lParam});
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Called for every look into the queue; only a message taken out of it has reached its window.
LRESULT CALLBACK ThreadMessages::RecordPosted(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE && s_posted != nullptr) {
        const auto& taken = *reinterpret_cast<const MSG*>(lParam);
        s_posted->m_messages.push_back({taken.hwnd, taken.message, taken.wParam, taken.lParam});
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
