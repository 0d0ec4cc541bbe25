// What the application's tests share: the program's module path redirected into a folder (so the
// settings file lives there), and real processes of the built program.
#pragma once

#include "Os.h"

#include <initializer_list>
#include <string>

namespace apptest {

// While it exists, the process's own module path reads as <folder>\Pelmo_Setting.exe, so the
// program's settings file is <folder>\Pelmo_Setting.ini.
class ProgramLocatedIn {
public:
    explicit ProgramLocatedIn(const std::string& folder);
    ~ProgramLocatedIn();
    ProgramLocatedIn(const ProgramLocatedIn&) = delete;
    ProgramLocatedIn& operator=(const ProgramLocatedIn&) = delete;

    std::string SettingsFile() const;

private:
    os::Replace<decltype(os::GetModuleFileNameA)> m_replace;
};

// The 64-bit program as the build made it.
std::string BuiltProgramPath();

// One process of the program, ended at the latest when the object goes.
class ProgramProcess {
public:
    ProgramProcess(const std::string& program, const std::string& arguments);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return m_process != nullptr; }
    DWORD Id() const { return m_id; }
    // True when the process ended within the time.
    bool WaitForExit(DWORD timeoutMs);
    bool Running();

private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
};

// A visible top-level window of the calling thread that stands for another program's window: an
// edit control, which takes the keys while it is in front. Destroyed with the object.
class TopLevelWindow {
public:
    TopLevelWindow();
    ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    HWND const hwnd;
};

// Keys as the user types them, each pressed and released: they go to the foreground window.
void TypeKeys(std::initializer_list<WORD> keys);

// A top-level window with that caption, waited for up to the time; null when none came.
HWND WaitForWindow(const char* caption, DWORD timeoutMs);
// Whether a process shows any top-level window, or one of that class ("#32768": a menu).
bool ProcessShowsWindow(DWORD processId, const char* className = nullptr);

} // namespace apptest
