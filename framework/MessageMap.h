// Message maps: a static table per class, searched in order (the first entry that takes a message
// wins), then the base class's table, up to the root.
#pragma once

#include <windows.h>

#include <cstddef>

class CCmdTarget;

struct MessageEntry {
    using Thunk = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

    UINT message;
    UINT code; // WM_COMMAND only: the notification code (0 for menu commands and button clicks)
    UINT id;   // WM_COMMAND only: the command or control id
    Thunk thunk;

    bool Takes(UINT msg, WPARAM wParam) const {
        if (msg != message)
            return false;
        return msg != WM_COMMAND || (LOWORD(wParam) == id && HIWORD(wParam) == code);
    }
};

class MessageMap {
public:
    using BaseMap = const MessageMap* (*)();

    // A map without entries of its own.
    constexpr explicit MessageMap(BaseMap base) noexcept : m_base(base), m_entries(nullptr), m_count(0) {}

    template <std::size_t N>
    constexpr MessageMap(BaseMap base, const MessageEntry (&entries)[N]) noexcept
        : m_base(base), m_entries(entries), m_count(N) {}

    // The first entry of this map, then of its bases, that takes the message; null when none does.
    const MessageEntry* Find(UINT message, WPARAM wParam) const {
        for (const MessageMap* map = this; map; map = map->m_base ? map->m_base() : nullptr) {
            for (std::size_t i = 0; i < map->m_count; ++i) {
                if (map->m_entries[i].Takes(message, wParam))
                    return &map->m_entries[i];
            }
        }
        return nullptr;
    }

private:
    BaseMap m_base;
    const MessageEntry* m_entries;
    std::size_t m_count;
};
