/*
 * Owns one menu handle and hands out wrapper objects for its pop-ups, cached so each pop-up handle
 * gets a single object.
 */
#include "Menu.h"

#include "Wnd.h"

#include "Os.h"

CMenu::~CMenu() {
    // Pop-ups are freed together with their parent menu, so they are not destroyed on their own
    // here.
    if (m_hMenu && !m_popupOfAnother)
        ::DestroyMenu(m_hMenu);
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    m_popupOfAnother = false;
    return TRUE;
}

HMENU CMenu::Detach() {
    // The pop-up wrappers drop their handles, since those die with this menu, but stay allocated
    // so callers' pointers remain valid.
    ForgetPopups();
    HMENU hMenu = m_hMenu;
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::DestroyMenu() {
    if (m_popupOfAnother || !m_hMenu)
        return FALSE;
    return ::DestroyMenu(Detach());
}

CMenu* CMenu::GetSubMenu(int nPos) {
    HMENU popup = m_hMenu ? ::GetSubMenu(m_hMenu, nPos) : nullptr;
    if (!popup)
        return nullptr;
    // Reuses a known wrapper, so repeated calls for one pop-up give the same pointer.
    for (const auto& known : m_popups) {
        if (known->m_hMenu == popup)
            return known.get();
    }
    auto object = std::make_unique<CMenu>();
    object->m_hMenu = popup;
    object->m_popupOfAnother = true;
    m_popups.push_back(std::move(object));
    return m_popups.back().get();
}

void CMenu::ForgetPopups() {
    for (const auto& popup : m_popups)
        popup->Detach();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pOwner, LPCRECT lpRect) {
    return os::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pOwner ? pOwner->m_hWnd : nullptr, lpRect);
}
