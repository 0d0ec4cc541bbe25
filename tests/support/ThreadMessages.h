// The messages that reach this thread's windows while the object lives: those sent to them, or those
// posted to them and taken from the queue. At most one object of each kind at a time.
//
//     ThreadMessages posted(ThreadMessages::Kind::Posted);
//     ... run the dialog ...
//     EXPECT_EQ(1u, posted.To(dialog, WM_NULL).size());
#pragma once

#include <windows.h>

#include <vector>

class ThreadMessages {
public:
    enum class Kind { Sent, Posted };
    struct Message {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit ThreadMessages(Kind kind);
    ~ThreadMessages();
    ThreadMessages(const ThreadMessages&) = delete;
    ThreadMessages& operator=(const ThreadMessages&) = delete;

    bool Hooked() const { return m_hook != nullptr; }
    void Clear() { m_messages.clear(); }
    // The messages of that kind to the window, in order.
    std::vector<Message> To(HWND window, UINT message) const;
    // The messages to the window, in order, of those listed.
    std::vector<UINT> Sequence(HWND window, const std::vector<UINT>& of) const;

private:
    static LRESULT CALLBACK RecordSent(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK RecordPosted(int code, WPARAM wParam, LPARAM lParam);

    static ThreadMessages* s_sent;
    static ThreadMessages* s_posted;
    Kind m_kind;
    HHOOK m_hook = nullptr;
    std::vector<Message> m_messages;
};
