// A menu handle with one owner: the menu is destroyed exactly once, by DestroyMenu or, if it is still
// attached then, when the object goes (an exception passing included).
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

class CWnd;

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;

    HMENU GetSafeHmenu() const { return m_hMenu; }

    // Takes ownership of the menu; FALSE (and nothing taken) for null or while a menu is attached.
    BOOL Attach(HMENU hMenu);
    // Gives up the menu without destroying it.
    HMENU Detach();
    // Destroys the menu with its pop-ups. FALSE for a pop-up got from GetSubMenu: its menu owns it.
    BOOL DestroyMenu();

    // The pop-up at that position, or null. The object belongs to this menu: it never destroys its
    // handle, its menu's destruction frees it, and it stays valid (empty once this menu lets go of its
    // handle) as long as this object lives.
    CMenu* GetSubMenu(int nPos);

    // Shows the menu as a pop-up; a chosen item reaches pOwner as WM_COMMAND.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pOwner, LPCRECT lpRect = nullptr);

private:
    void ForgetPopups();

    bool m_popupOfAnother = false;
    std::vector<std::unique_ptr<CMenu>> m_popups;
};
