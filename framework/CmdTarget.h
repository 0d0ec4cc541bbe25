// An object that receives messages and commands through its message map.
#pragma once

#include "MessageMap.h"
#include "Object.h"

class CCmdTarget : public CObject {
public:
    virtual const MessageMap* GetMessageMap() const;
    static const MessageMap* GetThisMessageMap();

    // Runs the handler of the first map entry that takes the message and stores its result; false
    // (and nothing run) when no entry of the map chain takes it.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};
