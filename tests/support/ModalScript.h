// Drives a modal dialog from inside the test process.
//
//   ModalScript script;
//   script.Then([](HWND dialog) { ModalScript::PressKey(dialog, VK_ESCAPE); });
//   EXPECT_EQ(IDCANCEL, dlg.DoModal());
//   EXPECT_TRUE(script.Completed());
//
// While the dialog's own modal loop runs, a timer of the script runs one step per tick against the
// thread's dialog window (messages posted by a step are handled before the next tick). A WaitUntil
// step holds the script until its condition is true. Once the steps are done, a dialog that is still
// open on the next tick is ended by the script with kEndedByScript, and so is one that outlasts the
// time limit: no test is left waiting on an open dialog.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <vector>

class ModalScript {
public:
    // What DoModal returns when the script had to end the dialog itself.
    static constexpr int kEndedByScript = 0x7E57;

    explicit ModalScript(std::chrono::milliseconds limit = std::chrono::seconds(20));
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    ModalScript& Then(std::function<void(HWND dialog)> step);
    ModalScript& WaitUntil(std::function<bool(HWND dialog)> condition);

    // Every step ran, and the dialog ended on its own before the time limit.
    bool Completed() const { return m_next == m_steps.size() && !m_endedByScript; }
    // The steps were done, but the dialog stayed open and the script ended it.
    bool EndedByScript() const { return m_endedByScript; }
    bool TimedOut() const { return m_timedOut; }

    // A key press (WM_KEYDOWN, then WM_KEYUP) posted to the dialog's focused control, or to the
    // dialog itself when none of its controls has the focus: what the dialog manager sees of a key.
    static void PressKey(HWND dialog, UINT vk);

private:
    static LRESULT CALLBACK TimerWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnTick();
    static HWND FindThreadDialog();
    static BOOL CALLBACK TakeFirstDialog(HWND window, LPARAM found);

    std::vector<std::function<bool(HWND)>> m_steps;
    size_t m_next = 0;
    HWND m_timerWindow = nullptr;
    HWND m_dialog = nullptr;
    bool m_inStep = false;
    bool m_finished = false;
    bool m_endedByScript = false;
    bool m_timedOut = false;
    std::chrono::steady_clock::time_point m_deadline;
};
