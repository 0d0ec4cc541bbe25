/*
 * Builds the shared test fixtures. TestApp's map sends ID_APP_COMMAND and ID_HELP to its logging
 * handlers and chains to CWinApp's map for everything else. PlainWindow registers its class at
 * most once and creates a 300 by 200 top-level window; it has no WS_VISIBLE, so it starts hidden.
 * AddTrackbar registers the bar classes each time it is called, then adds a visible trackbar child
 * with the given control id.
 */
#include "FrameworkTestSupport.h"

#include <commctrl.h>

namespace test {

const MessageMap* TestApp::GetThisMessageMap() {
    static const MessageEntry entries[] = {
        OnCommand<&TestApp::OnAppCommand>(ID_APP_COMMAND),
        OnCommand<&TestApp::OnHelpCommand>(ID_HELP),
    };
    static const MessageMap map{&CWinApp::GetThisMessageMap, entries};
    return &map;
}

PlainWindow::PlainWindow() {
    static const char kClass[] = "Pelmo.PlainWindow";
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClass;
    ::RegisterClassA(&windowClass); // fails harmlessly once the class exists
    hwnd = ::CreateWindowExA(0, kClass, "plain", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr);
}

PlainWindow::~PlainWindow() {
    ::DestroyWindow(hwnd);
}

HWND PlainWindow::AddTrackbar(int id) {
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&classes);
    // The top edge is 30 * (id % 4), so ids 1 and 2 sit at 30 and 60, and id 5 would land on top
    // of id 1.
    return ::CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 30 * (id % 4), 200, 25, hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleA(nullptr),
                             nullptr);
}

} // namespace test
