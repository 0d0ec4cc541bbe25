// The settings file's values: integers, reals and strings as text under a section and a key.
#include "ZeIniFile.h"

#include "NumberText.h"
#include "Os.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Room for the longest text of either number form (-2147483648; the largest float, negative, in
// "%f" form has 47 characters) with plenty to spare.
constexpr DWORD kTextSize = 128;

} // namespace

BOOL CZeIniFile::WriteString(LPCSTR section, LPCSTR key, LPCSTR value) const {
    return os::WritePrivateProfileStringA(section, key, value, m_szPath);
}

DWORD CZeIniFile::ReadString(LPCSTR section, LPCSTR key, LPSTR buffer, DWORD size) const {
    return os::GetPrivateProfileStringA(section, key, "", buffer, size, m_szPath);
}

BOOL CZeIniFile::WriteInt(LPCSTR section, LPCSTR key, int value) const {
    char text[kTextSize];
    snprintf(text, sizeof(text), "%d", value);
    return os::WritePrivateProfileStringA(section, key, text, m_szPath);
}

int CZeIniFile::ReadInt(LPCSTR section, LPCSTR key, int defaultValue) const {
    // The default goes through the same text form as a stored value, so an absent key gives it
    // back exactly.
    char defaultText[kTextSize];
    snprintf(defaultText, sizeof(defaultText), "%d", defaultValue);
    char text[kTextSize] = "";
    os::GetPrivateProfileStringA(section, key, defaultText, text, kTextSize, m_szPath);
    return IntFromText(text);
}

BOOL CZeIniFile::WriteReal(LPCSTR section, LPCSTR key, float value) const {
    char text[kTextSize];
    RealToText(value, text, sizeof(text));
    return os::WritePrivateProfileStringA(section, key, text, m_szPath);
}

float CZeIniFile::ReadReal(LPCSTR section, LPCSTR key) const {
    char text[kTextSize] = "";
    os::GetPrivateProfileStringA(section, key, "", text, kTextSize, m_szPath);
    // Rounded to the nearest float. A value that rounds beyond the largest float is an infinity, said
    // here because the conversion itself would be undefined: from half a step above the largest float
    // on, rounding goes up (the largest float's last digit is odd).
    const double value = RealFromText(text);
    const double largest = std::numeric_limits<float>::max();
    const double halfStep = (largest - std::nextafter(std::numeric_limits<float>::max(), 0.0f)) / 2;
    if (std::fabs(value) >= largest + halfStep) {
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}
