// The settings file: where it lives, and its values as text under a section and a key.
//
// Each settings load or save declares a CZeIniFile locally, fills its path with MakePath and then
// reads or writes single values; nothing is held open or cached between calls.
#pragma once

#include <windows.h>

class CZeIniFile {
public:
    // Builds the settings file's full path: Pelmo\Pelmo.ini in the user's application-data folder
    // when the program runs from a path containing "Program Files", otherwise the program file's
    // own path with the extension "ini". Never fails; returns the path.
    char* MakePath();

    // The write operations return nonzero when the value was stored and 0 when not.
    BOOL WriteString(LPCSTR section, LPCSTR key, LPCSTR value) const;
    // Reads into buffer (size characters, terminator included); an absent key gives the empty text.
    // Returns the number of characters placed, the terminator not counted.
    DWORD ReadString(LPCSTR section, LPCSTR key, LPSTR buffer, DWORD size) const;

    BOOL WriteInt(LPCSTR section, LPCSTR key, int value) const;
    // An absent key gives defaultValue; a present one gives its leading decimal number, or 0.
    int ReadInt(LPCSTR section, LPCSTR key, int defaultValue) const;

    // Stored with six decimals and a full stop, whatever the regional settings.
    BOOL WriteReal(LPCSTR section, LPCSTR key, float value) const;
    // An absent key gives 0.
    float ReadReal(LPCSTR section, LPCSTR key) const;

private:
    // The INI file's full path; undefined until MakePath has run.
    char m_szPath[512];
};
