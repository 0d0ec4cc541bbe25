// NarrowInPlace: 16-bit units to bytes in the same buffer.
#include "ZeUSBHid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct NarrowCase {
    const char* name;
    std::vector<unsigned short> units; // zero-terminated
    std::vector<unsigned char> expected;
};

const NarrowCase kCases[] = {
    {"empty", {0}, {0x00}},
    {"unit 0x100 is the first to become '?'", {0x41, 0x100, 0x42, 0}, {0x41, 0x3F, 0x42, 0x00}},
    {"unit 0xFF keeps its value", {0xFF, 0}, {0xFF, 0x00}},
    {"each unit of a surrogate pair", {0xD83D, 0xDE00, 0x41, 0}, {0x3F, 0x3F, 0x41, 0x00}},
    {"units with a zero low byte do not end the text",
     {0x4100, 0x0041, 0x0100, 0x43, 0},
     {0x3F, 0x41, 0x3F, 0x43, 0x00}},
    {"Japanese text", {0x3042, 0x30A2, 0x6F22, 0x0031, 0}, {0x3F, 0x3F, 0x3F, 0x31, 0x00}},
    {"control and Latin-1 units", {0x01, 0x7F, 0x80, 0xE9, 0xFFFF, 0}, {0x01, 0x7F, 0x80, 0xE9, 0x3F, 0x00}},
};

// Each case runs in its own buffer: the case's units plus two 0xBEEF marker units behind the zero
// unit. Only the bytes up to and including the zero byte may change.
TEST(NarrowInPlace, RewritesEachUnitAsOneByteAndWritesNothingAfterTheTerminator) {
    for (const NarrowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Marker units behind the text show what the conversion wrote past its zero byte.
        std::vector<unsigned short> buffer = c.units;
        // The two markers add four bytes. For "empty" the buffer is 3 units, or 6 bytes: byte 0
        // must become 0x00, and bytes 1 to 5, the zero unit's high byte and both markers, must
        // read as before.
        buffer.insert(buffer.end(), {0xBEEF, 0xBEEF});
        std::vector<unsigned char> before(buffer.size() * 2);
        std::memcpy(before.data(), buffer.data(), before.size());

        NarrowInPlace(buffer.data());

        std::vector<unsigned char> after(buffer.size() * 2);
        std::memcpy(after.data(), buffer.data(), after.size());
        // The first expected.size() bytes must hold one byte per unit. A unit of 0xFF or below
        // keeps its value, and a larger one becomes 0x3F.
        EXPECT_EQ(c.expected, std::vector<unsigned char>(after.begin(), after.begin() + c.expected.size()));
        EXPECT_EQ(std::vector<unsigned char>(before.begin() + c.expected.size(), before.end()),
                  std::vector<unsigned char>(after.begin() + c.expected.size(), after.end()));
    }
}

TEST(NarrowInPlace, ConvertsALongTextWhole) {
    std::vector<unsigned short> buffer;
    std::vector<unsigned char> expected;
    for (int i = 0; i < 1000; ++i) {
        // Even positions hold letters 'a' to 'z', which fit a byte. Odd positions hold 0x3000 + i,
        // which is always above 0xFF. For example, i = 1 gives 0x3001, so the expected byte is
        // 0x3F.
        const unsigned short unit = static_cast<unsigned short>(i % 2 == 0 ? 'a' + i % 26 : 0x3000 + i);
        buffer.push_back(unit);
        expected.push_back(i % 2 == 0 ? static_cast<unsigned char>(unit) : 0x3F);
    }
    buffer.push_back(0);
    expected.push_back(0);

    NarrowInPlace(buffer.data());
    // Only the first 1001 bytes of the 2002-byte buffer are compared: the 1000 converted units and
    // the zero byte.
    EXPECT_EQ(0, std::memcmp(expected.data(), buffer.data(), expected.size()));
}

} // namespace
