#include "ModalScript.h"

namespace {

const char kTimerWindowClass[] = "Pelmo.ModalScript";
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMilliseconds = 20;

} // namespace

ModalScript::ModalScript(std::chrono::milliseconds limit)
    : m_deadline(std::chrono::steady_clock::now() + limit) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ModalScript::TimerWindowProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kTimerWindowClass;
    ::RegisterClassA(&windowClass); // fails harmlessly once the class exists
    m_timerWindow = ::CreateWindowExA(0, kTimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      ::GetModuleHandleA(nullptr), nullptr);
    ::SetWindowLongPtrA(m_timerWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetTimer(m_timerWindow, kTickTimer, kTickMilliseconds, nullptr);
}

ModalScript::~ModalScript() {
    ::KillTimer(m_timerWindow, kTickTimer);
    ::DestroyWindow(m_timerWindow);
}

ModalScript& ModalScript::Then(std::function<void(HWND)> step) {
    m_steps.push_back([step = std::move(step)](HWND dialog) {
        step(dialog);
        return true;
    });
    return *this;
}

ModalScript& ModalScript::WaitUntil(std::function<bool(HWND)> condition) {
    m_steps.push_back(std::move(condition));
    return *this;
}

LRESULT CALLBACK ModalScript::TimerWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTickTimer) {
        if (auto* script = reinterpret_cast<ModalScript*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA)))
            script->OnTick();
        return 0;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

void ModalScript::OnTick() {
    // A step that enters a modal loop of its own (a menu, a message box) gets ticks from inside it.
    if (m_inStep || m_finished)
        return;
    if (m_dialog && !::IsWindow(m_dialog)) {
        m_finished = true;
        ::KillTimer(m_timerWindow, kTickTimer);
        return;
    }
    if (!m_dialog)
        m_dialog = FindThreadDialog();
    if (!m_dialog)
        return;
    if (std::chrono::steady_clock::now() > m_deadline) {
        m_timedOut = m_endedByScript = true;
        ::EndDialog(m_dialog, kEndedByScript);
        return;
    }
    if (m_next == m_steps.size()) {
        m_endedByScript = true;
        ::EndDialog(m_dialog, kEndedByScript);
        return;
    }
    m_inStep = true;
    const bool done = m_steps[m_next](m_dialog);
    m_inStep = false;
    if (done)
        ++m_next;
}

BOOL CALLBACK ModalScript::TakeFirstDialog(HWND window, LPARAM found) {
    char className[16] = {};
    ::GetClassNameA(window, className, sizeof(className));
    if (lstrcmpA(className, "#32770") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND ModalScript::FindThreadDialog() {
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &ModalScript::TakeFirstDialog,
                        reinterpret_cast<LPARAM>(&found));
    return found;
}

void ModalScript::PressKey(HWND dialog, UINT vk) {
    HWND focus = ::GetFocus();
    HWND target = focus && (focus == dialog || ::IsChild(dialog, focus)) ? focus : dialog;
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
    ::PostMessageA(target, WM_KEYDOWN, vk, scan | 1);
    ::PostMessageA(target, WM_KEYUP, vk, scan | 1 | (LPARAM{3} << 30));
}
