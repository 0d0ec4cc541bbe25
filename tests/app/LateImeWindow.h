// A window on a thread of its own that stands for the IME window of another program, one that is
// slow to answer: it takes its time over each open-status query, so that whoever asks waits for it
// in the platform's own SendMessageTimeout, as for a busy program in front. It answers whether the
// IME is open as `open` says once that time is over.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

namespace apptest {

class LateImeWindow {
public:
    explicit LateImeWindow(DWORD lateMs);
    ~LateImeWindow();
    LateImeWindow(const LateImeWindow&) = delete;
    LateImeWindow& operator=(const LateImeWindow&) = delete;

    HWND Window() const { return m_window; }
    // Waits until that many queries have been answered; false when they were not within the time.
    bool WaitForAnswers(int count, DWORD timeoutMs) const;

    std::atomic<bool> open{false};
    // Runs on the window's thread as each query arrives, before the window takes its time; set it
    // before the first query.
    std::function<void()> onAsked;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Run(HANDLE ready);

    const DWORD m_lateMs;
    std::atomic<int> m_answered{0};
    HWND m_window = nullptr;
    std::thread m_thread;
};

} // namespace apptest
