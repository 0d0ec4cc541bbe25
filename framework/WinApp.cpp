#include "WinApp.h"

#include "Wnd.h"

namespace {

// Set by each CWinApp constructor, so the last one constructed is the current application.
CWinApp* g_currentApp = nullptr;

// The text after the program's path (quoted, or up to the first blank) and the blanks that follow it.
// Bytes are compared unsigned: the path's code page 932 characters lie above 0x7F.
const char* ArgumentsOf(const char* commandLine) {
    auto p = reinterpret_cast<const unsigned char*>(commandLine);
    if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    } else {
        // An unquoted path ends at the first blank, control byte or terminator.
        while (*p > ' ')
            ++p;
    }
    while (*p && *p <= ' ')
        ++p;
    return reinterpret_cast<const char*>(p);
}

} // namespace

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    return 0;
}

int CWinThread::Run() {
    MSG msg;
    // GetMessage answers 0 on WM_QUIT and -1 on error; the loop ends on both.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return ExitInstance();
}

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(lpszAppName), m_hInstance(::GetModuleHandleA(nullptr)), m_lpCmdLine(nullptr) {
    // Points at the empty string until AfxWinMain fills in the arguments.
    m_lpCmdLine = m_arguments.data();
    g_currentApp = this;
}

CWinApp::~CWinApp() {
    if (g_currentApp == this)
        g_currentApp = nullptr;
}

const MessageMap* CWinApp::GetThisMessageMap() {
    static const MessageMap map{&CCmdTarget::GetThisMessageMap};
    return &map;
}

const MessageMap* CWinApp::GetMessageMap() const {
    return GetThisMessageMap();
}

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() {
    return g_currentApp;
}

HINSTANCE AfxGetResourceHandle() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_hInstance : ::GetModuleHandleA(nullptr);
}

int AfxWinMain(HINSTANCE hInstance, const char* commandLine) {
    // Holds the one current application object and runs start-up. AfxWinMain fills in the instance
    // and arguments and calls InitInstance, then either runs the message loop or cleans up.
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->m_hInstance = hInstance;
    app->m_arguments = ArgumentsOf(commandLine ? commandLine : "");
    // Taken again because assigning the string may move its buffer.
    app->m_lpCmdLine = app->m_arguments.data();
    if (app->InitInstance())
        return app->Run();
    // A failed start may have left a main window behind; it is destroyed before ExitInstance runs.
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
        ::DestroyWindow(app->m_pMainWnd->m_hWnd);
    app->m_pMainWnd = nullptr;
    return app->ExitInstance();
}
