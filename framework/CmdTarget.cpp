/*
 * Hands a message to the first handler in the object's map chain. The root map here has no entries
 * and no base, so every search ends at it.
 */
#include "CmdTarget.h"

const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMap map{nullptr};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

bool CCmdTarget::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // GetMessageMap is virtual, so the search starts at the most derived class's map.
    const MessageEntry* entry = GetMessageMap()->Find(message, wParam);
    if (!entry)
        return false;
    result = entry->thunk(*this, wParam, lParam);
    return true;
}
