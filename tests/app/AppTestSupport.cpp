#include "AppTestSupport.h"

#include <vector>

namespace apptest {

namespace {

std::string g_programPath;

DWORD WINAPI FakeModuleFileName(HMODULE, LPSTR buffer, DWORD size) {
    lstrcpynA(buffer, g_programPath.c_str(), static_cast<int>(size));
    return static_cast<DWORD>(lstrlenA(buffer));
}

} // namespace

ProgramLocatedIn::ProgramLocatedIn(const std::string& folder)
    : m_replace(os::GetModuleFileNameA, &FakeModuleFileName) {
    g_programPath = folder + "\\Pelmo_Setting.exe";
}

ProgramLocatedIn::~ProgramLocatedIn() {
    g_programPath.clear();
}

std::string ProgramLocatedIn::SettingsFile() const {
    return g_programPath.substr(0, g_programPath.size() - 3) + "ini";
}

std::string BuiltProgramPath() {
    // The build gives the Linux path; Wine shows the Linux root as drive Z:.
    std::string path = "Z:" PELMO_PROGRAM_PATH;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

ProgramProcess::ProgramProcess(const std::string& program, const std::string& arguments) {
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty()) {
        commandLine += " " + arguments;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info)) {
        CloseHandle(info.hThread);
        m_process = info.hProcess;
        m_id = info.dwProcessId;
    }
}

ProgramProcess::~ProgramProcess() {
    if (m_process != nullptr) {
        if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process, 1);
            WaitForSingleObject(m_process, 5000);
        }
        CloseHandle(m_process);
    }
}

bool ProgramProcess::WaitForExit(DWORD timeoutMs) {
    return m_process != nullptr && WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0;
}

bool ProgramProcess::Running() {
    return m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

TopLevelWindow::TopLevelWindow()
    : hwnd(CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200, 80, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr)) {}

TopLevelWindow::~TopLevelWindow() {
    DestroyWindow(hwnd);
}

void TypeKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> input;
    for (WORD vk : keys) {
        for (DWORD flags : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT event = {};
            event.type = INPUT_KEYBOARD;
            event.ki.wVk = vk;
            event.ki.dwFlags = flags;
            input.push_back(event);
        }
    }
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

HWND WaitForWindow(const char* caption, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindWindowA(nullptr, caption)) {
            return window;
        }
        if (GetTickCount() - start >= timeoutMs) {
            return nullptr;
        }
        Sleep(50);
    }
}

namespace {
struct WindowSearch {
    DWORD processId;
    const char* className;
    bool found;
};
BOOL CALLBACK CheckWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64] = {};
    GetClassNameA(window, className, sizeof(className));
    if (owner == search->processId && IsWindowVisible(window) &&
        (search->className == nullptr || lstrcmpA(className, search->className) == 0)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}
} // namespace

bool ProcessShowsWindow(DWORD processId, const char* className) {
    WindowSearch search = {processId, className, false};
    EnumWindows(&CheckWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace apptest
