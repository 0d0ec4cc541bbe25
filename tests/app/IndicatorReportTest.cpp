// The indicator report's layout: report id, mode byte, three levels cut to their low 8 bits, and
// nothing else.
#include "IndicatorReport.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// A label, the mode byte and three levels passed in, and the first five bytes expected back.
struct LayoutCase {
    const char* name;
    unsigned char mode;
    int levels[3];
    unsigned char expected[5];
};

// Low-byte cuts: 300 is 0x12C, giving 0x2C; 511 gives 0xFF; -1 gives 0xFF and -255 gives 0x01.
const LayoutCase kLayoutCases[] = {
    {"state 0, smooth, off levels", 0x81, {0, 250, 0}, {0x00, 0x81, 0x00, 0xFA, 0x00}},
    {"state 3, quick", 0x03, {1, 2, 3}, {0x00, 0x03, 0x01, 0x02, 0x03}},
    {"lamp off", MODE_LAMP_OFF, {0, 0, 0}, {0x00, 0x80, 0x00, 0x00, 0x00}},
    {"levels above a byte keep their low 8 bits", 0x81, {300, 256, 511}, {0x00, 0x81, 0x2C, 0x00, 0xFF}},
    {"negative levels keep their low 8 bits", 0x01, {-1, -256, -255}, {0x00, 0x01, 0xFF, 0x00, 0x01}},
};

TEST(IndicatorReport, HoldsTheModeAndTheLowBytesOfTheLevelsAndZerosElsewhere) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        const IndicatorReport report = MakeIndicatorReport(c.mode, c.levels[0], c.levels[1], c.levels[2]);
        // The size stays 65 whatever the levels; byte 0, the report id, is 0x00 in each row.
        ASSERT_EQ(65u, report.size());
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(c.expected[i], report[i]) << "byte " << i;
        }
        // Every byte past the fifth must stay zero, so a stray write into the tail fails here.
        for (std::size_t i = 5; i < report.size(); ++i) {
            EXPECT_EQ(0, report[i]) << "byte " << i;
        }
    }
}

} // namespace
