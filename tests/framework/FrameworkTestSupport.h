// What the framework's tests share: an application object that logs the commands it takes, and plain
// windows for window objects to take over.
#pragma once

#include "Framework.h"

#include <string>
#include <vector>

namespace test {

constexpr UINT ID_APP_COMMAND = 600;

// The current application while it lives. Its map takes ID_APP_COMMAND and ID_HELP and writes them
// to the log it is given.
class TestApp : public CWinApp {
public:
    std::vector<std::string>* log = nullptr;

    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();

private:
    void OnAppCommand() { Write("app command"); }
    void OnHelpCommand() { Write("help"); }
    void Write(const char* entry) {
        if (log)
            log->push_back(entry);
    }
};

// A top-level window of a class whose procedure is DefWindowProcA, destroyed with the object.
class PlainWindow {
public:
    PlainWindow();
    ~PlainWindow();
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    // A trackbar child with that id.
    HWND AddTrackbar(int id);

    HWND hwnd;
};

} // namespace test
