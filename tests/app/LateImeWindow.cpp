#include "LateImeWindow.h"

namespace apptest {

namespace {

const char kClassName[] = "PelmoTestLateIme";
constexpr WPARAM kGetOpenStatus = 0x0005; // IMC_GETOPENSTATUS

} // namespace

LateImeWindow::LateImeWindow(DWORD lateMs) : m_lateMs(lateMs) {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread(&LateImeWindow::Run, this, ready);
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
}

LateImeWindow::~LateImeWindow() {
    if (m_window != nullptr) {
        PostMessageA(m_window, WM_CLOSE, 0, 0);
    }
    m_thread.join();
}

bool LateImeWindow::WaitForAnswers(int count, DWORD timeoutMs) const {
    const DWORD start = GetTickCount();
    while (m_answered < count) {
        if (GetTickCount() - start >= timeoutMs) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

void LateImeWindow::Run(HANDLE ready) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass); // fails harmlessly when an earlier window registered it
    m_window = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), this);
    SetEvent(ready);
    if (m_window == nullptr) {
        return;
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
}

LRESULT CALLBACK LateImeWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<LateImeWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_IME_CONTROL && wParam == kGetOpenStatus) {
        if (self->onAsked) {
            self->onAsked();
        }
        Sleep(self->m_lateMs);
        const bool open = self->open;
        ++self->m_answered;
        return open ? 1 : 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace apptest
