// Where the settings file lives.
#include "ZeIniFile.h"

#include "Os.h"
#include "PathText.h"

#include <cstddef>
#include <cstring>

namespace {

// A program installed under Program Files cannot write beside itself, so each user gets a file in
// a folder of their own. The test is exact and case-sensitive: "program files" or PROGRA~1 in the
// path keep the file beside the program.
constexpr char kPerUserMark[] = "Program Files";
constexpr char kFolderName[] = "\\Pelmo";
constexpr char kFileName[] = "\\Pelmo.ini";

// Appends as much of text as fits, the terminator always inside the buffer.
template <size_t N> void Append(char (&buffer)[N], const char* text) {
    size_t length = 0;
    while (length < N - 1 && buffer[length] != '\0') {
        ++length;
    }
    for (; length < N - 1 && *text != '\0'; ++length, ++text) {
        buffer[length] = *text;
    }
    buffer[length] = '\0';
}

template <size_t N> void Copy(char (&buffer)[N], const char* text) {
    buffer[0] = '\0';
    Append(buffer, text);
}

} // namespace

char* CZeIniFile::MakePath() {
    m_szPath[0] = '\0';
    os::GetModuleFileNameA(os::GetModuleHandleA(nullptr), m_szPath, sizeof(m_szPath));
    // A path that fills the buffer comes back without a terminator on older Windows.
    m_szPath[sizeof(m_szPath) - 1] = '\0';

    if (strstr(m_szPath, kPerUserMark) != nullptr) {
        char folder[MAX_PATH];
        folder[0] = '\0';
        // Without a folder the path still names one, counted from the root of the current drive.
        os::SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, FALSE);
        folder[sizeof(folder) - 1] = '\0';
        Append(folder, kFolderName);
        // Usually it exists already; a folder that cannot be made shows later as a failed write.
        os::CreateDirectoryA(folder, nullptr);
        Copy(m_szPath, folder);
        Append(m_szPath, kFileName);
    }

    TrimBlanks(m_szPath);
    if (char* extension = FindExtension(m_szPath)) {
        *extension = '\0';
        Append(m_szPath, "ini");
    } else {
        Append(m_szPath, ".ini");
    }
    return m_szPath;
}
