// Field-text parsing: the number syntax, whole numbers, the frame-setting
// integers and the dither rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/NumberParse.h"

using namespace zxreel;

// Leading blanks are skipped but a trailing one refuses the text. A mantissa without digits counts
// as 0 when a point or an exponent with digits follows, while an exponent without digits is
// refused. Overflow gives infinity and underflow 0.
TEST(ParseNumber, Syntax) {
    struct Case { const char* text; bool ok; double value; };
    const Case cases[] = {
        {"1.5", true, 1.5},     {" 1.5", true, 1.5},   {"1.5 ", false, 0},  {"1,5", false, 0},
        {"", false, 0},         {"   ", false, 0},     {"-", false, 0},     {"+", false, 0},
        {"1e", false, 0},       {"1e+", false, 0},     {".", true, 0},      {"-.", true, 0},
        {"e5", true, 0},        {".5", true, 0.5},     {"-2.9", true, -2.9}, {"+7", true, 7},
        {"1E3", true, 1000},    {"2.5e-1", true, 0.25}, {"5.", true, 5},    {"abc", false, 0},
        {"0x10", false, 0},     {"1.2.3", false, 0},   {"--1", false, 0},   {"1e400", true, INFINITY},
        {"-1e400", true, -INFINITY}, {"1e-400", true, 0}, {"nan", false, 0}, {"inf", false, 0},
    };
    for (const Case& c : cases) {
        const auto v = parseNumber(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
        // The value is read only when there is one, so a wrongly refused text fails the check
        // above without dereferencing an empty result.
        if (v && c.ok) {
            EXPECT_EQ(*v, c.value) << '"' << c.text << '"';
        }
    }
    EXPECT_FALSE(parseNumber(std::string(100000, '9') + "x"));
    EXPECT_TRUE(parseNumber(std::string(100000, '9')));
}

// The fraction is cut towards zero, values outside the range stop at its ends, and NaN becomes 0.
TEST(ParseNumber, TruncationSaturates) {
    EXPECT_EQ(truncToInt32(2.9), 2);
    EXPECT_EQ(truncToInt32(-2.9), -2);
    EXPECT_EQ(truncToInt32(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(truncToInt32(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(truncToInt32(INFINITY), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(truncToInt32(NAN), 0);
}

// Refused text and a real zero give the same result. Hex digits fill a 32-bit pattern, so
// $FFFFFFFF is -1, while a ninth digit or a minus sign before the $ gives 0.
TEST(ParseIntegerOrZero, Forms) {
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        {"0", 0}, {"256", 256}, {" -12", -12}, {"+5", 5}, {"abc", 0}, {"", 0}, {"12 ", 0},
        {"1.5", 0}, {"$FF", 255}, {"x10", 16}, {"X10", 16}, {"0x1f", 31}, {"0XFFFFFFFF", -1},
        {"$FFFFFFFF", -1}, {"$100000000", 0}, {"-$10", 0}, {"2147483647", 2147483647},
        {"2147483648", 0}, {"-2147483648", INT32_MIN}, {"-2147483649", 0}, {"$", 0}, {"0x", 0},
        {"99999999999999999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseIntegerOrZero(c.text), c.value) << '"' << c.text << '"';
}

// The fraction is dropped, not rounded: 217.6 gives 217.
TEST(ClampByte, Bounds) {
    EXPECT_EQ(clampByte(-0.5), 0);
    EXPECT_EQ(clampByte(NAN), 0);
    EXPECT_EQ(clampByte(255.9), 255);
    EXPECT_EQ(clampByte(256), 255);
    EXPECT_EQ(clampByte(217.6), 217);
}
