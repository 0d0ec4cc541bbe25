#include "TrelkApp.h"

#include "InstanceProtocol.h"
#include "Os.h"
#include "TrelkDlg.h"
#include "resource.h"

#include <cstring>

CTrelkApp g_app;
HANDLE g_hInstanceMutex = nullptr;

namespace {

bool HasOption(const char* commandLine, const char* option) {
    return commandLine != nullptr && strstr(commandLine, option) != nullptr;
}

// Clears the main-window pointer when the dialog it designates goes, however it goes.
class MainWindowScope {
public:
    MainWindowScope(CWinThread& app, CWnd& window) : m_app(app), m_window(window) {
        m_app.m_pMainWnd = &m_window;
    }
    ~MainWindowScope() {
        if (m_app.m_pMainWnd == &m_window) {
            m_app.m_pMainWnd = nullptr;
        }
    }
    MainWindowScope(const MainWindowScope&) = delete;
    MainWindowScope& operator=(const MainWindowScope&) = delete;

private:
    CWinThread& m_app;
    CWnd& m_window;
};

} // namespace

CTrelkApp::CTrelkApp() : CWinApp(nullptr) {}

CTrelkApp::~CTrelkApp() = default;

const MessageMap* CTrelkApp::GetThisMessageMap() {
    static const MessageEntry entries[] = {
        OnCommand<&CWinApp::OnHelp>(ID_HELP),
    };
    static const MessageMap map{&CWinApp::GetThisMessageMap, entries};
    return &map;
}

const MessageMap* CTrelkApp::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CTrelkApp::InitInstance() {
    g_hInstanceMutex = os::CreateMutexA(nullptr, TRUE, INSTANCE_MUTEX_NAME);

    if (HasOption(m_lpCmdLine, "-k")) {
        if (HWND running = FindWindowA(nullptr, MAIN_WINDOW_CAPTION)) {
            PostMessageA(running, WM_COMMAND, ID_TRAY_EXIT, 0);
        }
        return FALSE;
    }

    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        SetLastError(0);
        if (g_hInstanceMutex != nullptr) {
            os::CloseHandle(g_hInstanceMutex);
            g_hInstanceMutex = nullptr;
        }
        if (HWND running = FindWindowA(nullptr, MAIN_WINDOW_CAPTION)) {
            PostMessageA(running, WM_COMMAND, ID_TRAY_SHOW, 0);
            SetForegroundWindow(running);
        }
        return FALSE;
    }

    CTrelkDlg dialog(nullptr);
    if (HasOption(m_lpCmdLine, "-q")) {
        dialog.m_bStartHidden = TRUE;
    }
    MainWindowScope mainWindow(*this, dialog);
    dialog.DoModal();
    return FALSE;
}

int CTrelkApp::ExitInstance() {
    if (g_hInstanceMutex != nullptr) {
        os::ReleaseMutex(g_hInstanceMutex);
        os::CloseHandle(g_hInstanceMutex);
        g_hInstanceMutex = nullptr;
    }
    return CWinApp::ExitInstance();
}
