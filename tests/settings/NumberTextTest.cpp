// Number texts longer than the settings reads ever hand over (they see 127 characters), whose
// magnitude lies beyond double precision only through the number of digits.
#include "NumberText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

TEST(RealFromText, ValuesBeyondDoublePrecisionGoToInfinityOrZero) {
    const double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::string text;
        double value;
    } cases[] = {
        {"331 integer digits, exponent -10", "1" + std::string(330, '0') + "e-10", kInfinity},
        {"-1 with 400 zeros", "-1" + std::string(400, '0'), -kInfinity},
        {"340 zeros after the point, exponent 5", "0." + std::string(340, '0') + "1e5", 0.0},
        {"400 leading zeros, exponent -330", std::string(400, '0') + "1e-330", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, RealFromText(c.text.c_str()));
    }
}

} // namespace
