#include "NumberText.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* SkipSpace(const char* text) {
    while (IsSpace(*text)) {
        ++text;
    }
    return text;
}

// Whether a number that std::from_chars found out of range lies above the range (rather than
// below it), judged from the place of its first significant digit and its exponent: out of range
// means beyond about 1.8e308 or below about 4.9e-324, so the sign of their sum decides.
bool AboveRange(const char* first, const char* last) {
    long long place = 0;
    bool significant = false;
    const char* p = first;
    for (; p < last && IsDigit(*p); ++p) {
        significant = significant || *p != '0';
        if (significant) {
            ++place;
        }
    }
    if (p < last && *p == '.') {
        for (++p; p < last && IsDigit(*p); ++p) {
            if (!significant && *p == '0') {
                --place;
            }
            significant = significant || *p != '0';
        }
    }
    long long exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < last && *p == '-';
        if (p < last && (*p == '+' || *p == '-')) {
            ++p;
        }
        for (; p < last && IsDigit(*p); ++p) {
            if (exponent < 1000000) {
                exponent = exponent * 10 + (*p - '0');
            }
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    return place + exponent > 0;
}

} // namespace

int IntFromText(const char* text) {
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Digits past the range still belong to the number; the magnitude just stops growing.
    constexpr int64_t kBeyond = int64_t{1} << 31;
    int64_t magnitude = 0;
    for (; IsDigit(*p); ++p) {
        if (magnitude < kBeyond) {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    if (negative) {
        return magnitude >= kBeyond ? std::numeric_limits<int32_t>::min() : static_cast<int>(-magnitude);
    }
    return magnitude >= kBeyond ? std::numeric_limits<int32_t>::max() : static_cast<int>(magnitude);
}

double RealFromText(const char* text) {
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // std::from_chars would take a minus sign of its own: after one sign, another is no number.
    if (*p == '+' || *p == '-') {
        return 0.0;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(p, p + strlen(p), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        value = AboveRange(p, end) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

void RealToText(float value, char* buffer, size_t capacity) {
    if (capacity == 0) {
        return;
    }
    const auto [end, error] =
        std::to_chars(buffer, buffer + capacity - 1, static_cast<double>(value), std::chars_format::fixed, 6);
    *(error == std::errc() ? end : buffer) = '\0';
}
