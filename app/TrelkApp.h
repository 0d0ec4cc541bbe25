// The application object: one running instance, the command line, and the brightness dialog run
// modally for the life of the program.
#pragma once

#include "Framework.h"

class CTrelkApp : public CWinApp {
public:
    CTrelkApp();
    ~CTrelkApp() override;

    const MessageMap* GetMessageMap() const override;
    static const MessageMap* GetThisMessageMap();

    BOOL InitInstance() override;
    int ExitInstance() override;
};

extern CTrelkApp g_app;

// The single-instance mutex, held from InitInstance to ExitInstance; null whenever it is closed.
extern HANDLE g_hInstanceMutex;
