// The text rules of the settings file's path: blanks trimmed at the ends, and the extension of the
// last path component.
#include "PathText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TrimBlanks, RemovesSpacesTabsAndCarriageReturnsAtTheEndsOnly) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"lamp", "lamp"},
        {"  lamp  ", "lamp"},
        {"\t\r lamp\r\t ", "lamp"},
        {" D:\\My Tools\\lamp.exe ", "D:\\My Tools\\lamp.exe"},
        {"a \t\r b", "a \t\r b"},
        {"\nlamp\n", "\nlamp\n"},
        {" \n lamp \n ", "\n lamp \n"},
        {"\vlamp\f", "\vlamp\f"},
        {"   ", ""},
        {" \t\r", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        char text[64];
        strcpy(text, c.text);
        TrimBlanks(text);
        EXPECT_EQ(std::string(c.trimmed), text);
    }
}

TEST(FindExtension, PointsJustAfterTheLastDotOfTheLastComponent) {
    constexpr int kNone = -1;
    const struct {
        const char* text;
        int extension; // offset of the result, or kNone for null
    } cases[] = {
        {"lamp.exe", 5},
        {"D:\\Tools\\lamp.exe", 14},
        {"D:\\Tools\\lamp.old.exe", 18},
        {"lamp", kNone},
        {"D:\\my.tools\\lamp", kNone},
        {"D:/my.tools/lamp", kNone},
        {"D:\\my.tools/lamp.exe", 17},
        {"D:\\Tools\\", kNone},
        {"lamp.", 5}, // the terminator: an empty extension
        {".ini", 1},
        {"D:\\Tools\\.ini", 10},
        {"", kNone},
        // 表 in code page 932 is 0x95 0x5C: its second byte counts as a backslash.
        {"lamp.\x95\x5C", kNone},
        {"\x95\x5C.txt", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        char text[64];
        strcpy(text, c.text);
        const char* found = FindExtension(text);
        if (c.extension == kNone) {
            EXPECT_EQ(nullptr, found);
        } else {
            EXPECT_EQ(text + c.extension, found);
        }
        EXPECT_EQ(std::string(c.text), text);
    }
}

} // namespace
