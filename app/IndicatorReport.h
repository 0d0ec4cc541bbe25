// The 65-byte output report that lights the lamp.
#pragma once

#include "LampProtocol.h"

#include <array>

using IndicatorReport = std::array<unsigned char, INDICATOR_REPORT_SIZE>;

// Mode byte values: bit 7 asks the lamp for smooth lighting; 1 to 3 are the indicator state
// (1 also stands for state 0); 0x80 alone turns the lamp off.
constexpr unsigned char MODE_SMOOTH = 0x80;
constexpr unsigned char MODE_LAMP_OFF = 0x80;

// Report id 0, the mode byte, then three levels as their low 8 bits; every other byte zero.
IndicatorReport MakeIndicatorReport(unsigned char mode, int level2, int level3, int level4);
