// The application object and the program's start-up.
#pragma once

#include "CmdTarget.h"

#include <windows.h>

#include <string>

class CWnd;

class CWinThread : public CCmdTarget {
public:
    CWnd* m_pMainWnd = nullptr;

    // The program's start; FALSE ends it without a message loop. The base does nothing and answers FALSE.
    virtual BOOL InitInstance();
    // The program's end; its result is the exit code. The base answers 0.
    virtual int ExitInstance();
    // The message loop of a program whose InitInstance answered TRUE; ends with ExitInstance's result.
    virtual int Run();
};

class CWinApp : public CWinThread {
public:
    // Makes this object the current application (AfxGetApp) until it is destroyed.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    const MessageMap* GetMessageMap() const override;
    static const MessageMap* GetThisMessageMap();

    // The standard handler of ID_HELP for the application's map; the program has no help to show.
    void OnHelp();

    LPCSTR m_pszAppName;
    HINSTANCE m_hInstance;
    // The command line's arguments: what follows the program's own path (quoted or not) and the
    // blanks after it; empty when there are none.
    LPSTR m_lpCmdLine;

private:
    friend int AfxWinMain(HINSTANCE hInstance, const char* commandLine);

    std::string m_arguments;
};

// The current application; null when there is none.
CWinApp* AfxGetApp();

// The module the program's resources come from: its own.
HINSTANCE AfxGetResourceHandle();

// The program's start-up: stores the arguments of the command line in m_lpCmdLine and calls
// InitInstance once. When it answers FALSE, destroys whatever main window is left and returns
// ExitInstance's result; otherwise returns Run's.
int AfxWinMain(HINSTANCE hInstance, const char* commandLine);
