// A folder of the test's own under the temporary folder, removed with everything in it at the end.
#pragma once

#include <optional>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

bool Exists(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
// The file's bytes, or nullopt when it cannot be opened.
std::optional<std::string> ReadText(const std::string& path);
// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
