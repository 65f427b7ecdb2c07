/*
 * Checks numberToText, which writes a double with 13 significant digits in the manner of the C
 * library's "%.13g", but with an exponent of at least three digits, "0" for negative zero and
 * fixed texts for infinities and NaNs. The file also covers the integer overload,
 * appendNumberText, roundTo and truncateToInteger. Random doubles are checked two ways:
 * expectedShownValue gives the value the 13 digits must stand for, rounding half up from the
 * 17-digit form, and where that agrees with a single correct rounding the text must also equal
 * libraryText exactly.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/number_text.h"
#include "text/text_number.h"

namespace tankora {
namespace {

// Builds a double from its bit pattern, so that NaN payloads and sign bits can be set exactly.
double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

struct NumberCase {
    double value;
    const char* text;
};

// Thirteen significant digits, rounded half up at the 14th, so 9999999999999.5 carries to 1e+013
// and 9.99999999999995 to 10. Fixed notation holds for exponents from -4 to 12 and the exponent
// form elsewhere; trailing zeros are dropped.
TEST(NumberToText, RealExamples) {
    const NumberCase cases[] = {
        {12.5, "12.5"},
        {0.1 + 0.2, "0.3"},
        {1234567.891, "1234567.891"},
        {1e20, "1e+020"},
        {1e13, "1e+013"},
        {9999999999999.0, "9999999999999"},
        {9999999999999.5, "1e+013"},
        {123456789012345.0, "1.234567890123e+014"},
        {123456789.12345679, "123456789.1235"},
        {1.0 / 3, "0.3333333333333"},
        {2.0 / 3, "0.6666666666667"},
        {100.0 / 7, "14.28571428571"},
        {9.99999999999995, "10"},
        {35.0, "35"},
        {-7.25, "-7.25"},
        {-0.0, "0"},
        {0.0, "0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-005"},
        {0.000012345, "1.2345e-005"},
        // Limits of the two forms and of the exponent width.
        {1.7976931348623157e308, "1.797693134862e+308"},
        {-2.2250738585072014e-308, "-2.225073858507e-308"},
        {4.9406564584124654e-324, "4.940656458412e-324"},
        {0.00012345678901234, "0.0001234567890123"},
        {-999999999999.9999, "-1000000000000"},
        {1.5e-5, "1.5e-005"},
        {1.0, "1"},
        {1e100, "1e+100"},
        {-1e-100, "-1e-100"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberToText(c.value), c.text) << c.text;
}

// The text follows the sign bit and the top fraction bit. With that bit set the text is QNAN, and
// with it clear but another fraction bit set it is SNAN. The one pattern with the sign and only
// the top fraction bit set gives -1.#IND.
TEST(NumberToText, NonFiniteTextsFollowTheBitPattern) {
    const NumberCase cases[] = {
        {std::numeric_limits<double>::infinity(), "1.#INF"},
        {-std::numeric_limits<double>::infinity(), "-1.#INF"},
        {fromBits(0xFFF8000000000000), "-1.#IND"},  // what 0/0 gives
        {fromBits(0x7FF8000000000000), "1.#QNAN"},
        {fromBits(0x7FF8000000000001), "1.#QNAN"},
        {fromBits(0xFFF8000000000001), "-1.#QNAN"},
        {fromBits(0xFFFFFFFFFFFFFFFF), "-1.#QNAN"},
        {fromBits(0x7FF0000000000001), "1.#SNAN"},
        {fromBits(0x7FF4000000000000), "1.#SNAN"},
        {fromBits(0xFFF0000000000001), "-1.#SNAN"},
        {fromBits(0xFFF7FFFFFFFFFFFF), "-1.#SNAN"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberToText(c.value), c.text) << c.text;
    // volatile keeps the division from being folded at compile time, so the NaN tested is the one
    // the processor makes at run time, and it must print as -1.#IND.
    volatile double zero = 0.0;
    EXPECT_EQ(numberToText(zero / zero), "-1.#IND");
}

TEST(NumberToText, Integers) {
    // The int32 overload, including the minimum, whose magnitude is one more than the maximum.
    EXPECT_EQ(numberToText(std::int32_t{0}), "0");
    EXPECT_EQ(numberToText(std::int32_t{-15}), "-15");
    EXPECT_EQ(numberToText(std::int32_t{2147483647}), "2147483647");
    EXPECT_EQ(numberToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

// The rule's own 13 digits, worked out on the integer of the 17 digits.
double expectedShownValue(double x) {
    // to_chars with precision 16 writes 17 significant digits as d.dddddddddddddddde±XX: index 0
    // is the first digit, 1 the point, 2 to 17 the other digits, 18 the e and 19 the exponent's
    // sign.
    char exact[40];
    char* end =
        std::to_chars(exact, exact + sizeof exact, std::fabs(x), std::chars_format::scientific, 16).ptr;
    *end = '\0';
    std::uint64_t digits = 0;
    // Skipping index 1 gathers the 17 digits into one integer, which fits in 64 bits.
    for (int i = 0; i < 18; ++i)
        if (i != 1) digits = digits * 10 + static_cast<std::uint64_t>(exact[i] - '0');
    const int exponent = std::atoi(exact + 19);
    // Worked: 12.5 gives 12500000000000000 with exponent 1, so shown is 1250000000000 and the text
    // 1250000000000e-11 reads as 12.5. A run of nines can carry shown to 10^13, fourteen digits,
    // which still reads as the right value.
    const std::uint64_t shown = (digits + 5000) / 10000;  // half up at the 14th digit
    const std::string text = std::to_string(shown) + "e" + std::to_string(exponent - 12);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // The digits came from the magnitude, so the sign is put back at the end.
    return std::signbit(x) ? -value : value;
}

// Thirteen digits rounded once from the exact binary value; it can differ from expectedShownValue
// only where rounding to 17 digits first moves a value onto or off a half.
double correctlyRoundedTo13(double x) {
    char text[40];
    char* end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 12).ptr;
    double value = 0;
    std::from_chars(text, end, value);
    return value;
}

// The C library's "%.13g" with the exponent widened to three digits.
std::string libraryText(double x) {
    char text[48];
    std::snprintf(text, sizeof text, "%.13g", x);
    std::string s = text;
    const auto e = s.find('e');
    // A two-digit exponent gets a leading zero: in "1e+20" four characters follow from the e on,
    // and it becomes "1e+020".
    if (e != std::string::npos && s.size() - e == 4) s.insert(e + 2, "0");
    return s;
}

TEST(NumberToText, RandomDoublesOfAllMagnitudes) {
    // A fixed seed repeats the same doubles on every run.
    std::mt19937_64 random(20050307);
    for (int i = 0; i < 300000; ++i) {
        // Raw bits reach every exponent; NaNs and infinities are skipped here and tested by their
        // bit patterns above.
        double x = fromBits(random());
        if (!std::isfinite(x)) continue;
        // Every third value is a 53-bit integer scaled by 2^-40 to 2^39, giving everyday
        // magnitudes with full-precision digits.
        if (i % 3 == 0)
            x = std::ldexp(static_cast<double>(random() >> 11), -40 + static_cast<int>(random() % 80));
        const std::string text = numberToText(x);
        const double expected = expectedShownValue(x);
        ASSERT_EQ(textToNumber(text), expected) << text;
        // Where the 17-digit step rounds differently only the value check above applies.
        if (expected == correctlyRoundedTo13(x)) {
            ASSERT_EQ(text, libraryText(x));
        }
    }
}

TEST(NumberToText, AppendedAfterWhatTheBufferHolds) {
    // A buffer reused from text to text: the number goes after what it holds, sign and all.
    const double reals[] = {0.0,
                            -0.0,
                            1.0,
                            -12.5,
                            1e-5,
                            -1e100,
                            123456789012345.0,
                            0.1 + 0.2,
                            std::numeric_limits<double>::infinity(),
                            fromBits(0xFFF8000000000000),
                            fromBits(0x7FF0000000000001)};
    const std::int32_t integers[] = {0, -15, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()};
    // Each value goes after an empty buffer, one holding multibyte text and one of 40 digits; the
    // result must be the held text followed by the number's own text.
    for (const std::string& held : {std::string(), std::string("\xb9\xab\xc0\xef"), std::string(40, '7')}) {
        for (double value : reals) {
            std::string out = held;
            appendNumberText(out, value);
            EXPECT_EQ(out, held + numberToText(value)) << value;
        }
        for (std::int32_t value : integers) {
            std::string out = held;
            appendNumberText(out, value);
            EXPECT_EQ(out, held + numberToText(value)) << value;
        }
    }
}

TEST(NumberToText, ShortDecimalsOfEveryScaleFollowTheDigitRule) {
    // What a log holds: prices, litres, amounts and readings with a few decimals, whole
    // numbers up to and past 13 digits, and the smallest values, subnormal ones included.
    std::mt19937_64 random(7270);
    std::vector<double> values = {5e-324,
                                  4.9406564584124654e-324,
                                  2.2250738585072014e-308,
                                  2.2250738585072009e-308,
                                  1e-5,
                                  0.3,
                                  0.1 + 0.2,
                                  9999999999999.0,
                                  99999999999995.0,
                                  1e13,
                                  1234567890123.5,
                                  1e22,
                                  1.7976931348623157e308};
    for (int i = 0; i < 200000; ++i) {
        // A whole number below 10^13, shifted right by up to 39 bits, so that every digit count
        // from one to thirteen is common.
        const double whole = static_cast<double>(random() % 10000000000000ULL >> (random() % 40));
        const int places = static_cast<int>(random() % 8);
        // Every fifth decimal is made negative.
        const double decimal = whole / std::pow(10.0, places) * (i % 5 == 0 ? -1 : 1);
        values.push_back(decimal);
        // Sums and differences of such values (a distance is one reading less another) and
        // values a fraction of a 13th-digit unit beside one, up to where that digit turns.
        values.push_back(decimal + static_cast<double>(random() % 100000) / 100);
        values.push_back(decimal - std::trunc(decimal / 3));
        if (decimal != 0) {
            // One unit of the 13th significant digit: for 1234.5 the leading exponent is 3 and the
            // unit 1e-9. The parts step up to half a unit and past it, so values fall just before
            // and after the point where the 13th digit turns.
            const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(decimal))) - 12);
            for (double part : {0.004, 0.009, 0.011, 0.3, 0.49, 0.5, 0.51})
                values.push_back(decimal + (i % 2 == 0 ? part : -part) * unit);
        }
        // Values around the bottom of the normal range and into the subnormals, where few bits
        // remain.
        values.push_back(std::ldexp(1.0 + static_cast<double>(random() % 1000) / 8,
                                    -1030 + static_cast<int>(random() % 60)));
    }
    for (double x : values) {
        if (x == 0) continue;  // "0" for both zeros, where the library writes "-0"
        const std::string text = numberToText(x);
        const double expected = expectedShownValue(x);
        ASSERT_EQ(textToNumber(text), expected) << text;
        if (expected == correctlyRoundedTo13(x)) {
            ASSERT_EQ(text, libraryText(x)) << x;
        }
    }
}

TEST(NumberToText, CarryThroughNines) {
    // Every power of ten approached from below by a 14th-digit five rounds up to it.
    for (int p = -300; p <= 300; ++p) {
        const std::string nines = "9.99999999999950000e" + std::to_string(p - 1);
        double value = 0;
        std::from_chars(nines.data(), nines.data() + nines.size(), value);
        char exact[40];
        std::to_chars(exact, exact + sizeof exact, value, std::chars_format::scientific, 16);
        // exact[14] is the 14th significant digit. When it is not 5, the parsed double lies below
        // the intended half, so it is moved one step away from zero; the result must then print
        // the same as 10^p itself.
        if (exact[14] != '5') value = std::nextafter(value, 10.0 * value);  // d14 of the 17 digits
        if (numberToText(value) == numberToText(std::pow(10.0, p))) continue;
        ADD_FAILURE() << nines << " gave " << numberToText(value);
    }
}

struct RoundCase {
    double value;
    int places;
    double result;
};

TEST(RoundTo, Examples) {
    // roundTo rounds half away from zero on the decimal value as shown, not on the binary one:
    // 2.675 and 1.005 are stored slightly below their texts yet round up. 1.4999999999999, with
    // fourteen significant digits, rounds to 2 while 1.499999999 rounds to 1. Negative places
    // round to tens and hundreds, so 1250 to -2 places is 1300.
    const RoundCase cases[] = {
        {2.675, 2, 2.68},    {-2.675, 2, -2.68},    {0.125, 2, 0.13},        {1234567.891, 2, 1234567.89},
        {2.5, 2, 2.5},       {100.0 / 7, 2, 14.29}, {100.0 / 7, 1, 14.3},    {100.0 / 7, 0, 14},
        {2.5, 0, 3},         {-2.5, 0, -3},         {0.0049999999999, 2, 0}, {1250, -2, 1300},
        {1.005, 2, 1.01},    {1.115, 2, 1.12},      {1.4999999999999, 0, 2}, {1.499999999, 0, 1},
        {0.1 + 0.2, 2, 0.3}, {-1249, -2, -1200},    {1e300, 2, 1e300},       {5e-324, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundTo(c.value, c.places), c.result) << c.value << " to " << c.places;
    }
    // With no places given, 2.675 rounds to a whole number.
    EXPECT_EQ(roundTo(2.675), 3);
    EXPECT_EQ(numberToText(roundTo(2.675, 2)), "2.68");
    EXPECT_EQ(numberToText(roundTo(0.1 + 0.2, 2)), "0.3");
}

TEST(RoundTo, SpecialValuesAndAbsurdPlaces) {
    const double inf = std::numeric_limits<double>::infinity();
    // Infinities and NaN pass through, and -0.0 keeps its sign.
    EXPECT_EQ(roundTo(inf, 2), inf);
    EXPECT_EQ(roundTo(-inf, -3), -inf);
    EXPECT_TRUE(std::isnan(roundTo(std::nan(""), 2)));
    EXPECT_TRUE(std::signbit(roundTo(-0.0, 2)));
    // Places far beyond a double's digits leave the value; far above it give zero.
    EXPECT_EQ(roundTo(1.25, 400), 1.25);
    EXPECT_EQ(roundTo(1.25, std::numeric_limits<int>::max()), 1.25);
    EXPECT_EQ(roundTo(123.0, -400), 0);
    EXPECT_EQ(roundTo(123.0, std::numeric_limits<int>::min()), 0);
    // 7e307 to -308 places rounds half up to 1e308, a finite value.
    EXPECT_EQ(roundTo(7e307, -308), 1e308);
}

// truncateToInteger cuts toward zero and saturates to the int32 range, and NaN of either sign
// gives 0. -2147483648.9 truncates to the minimum, and larger magnitudes stay there.
TEST(TruncateToInteger, CutsTowardZeroAndSaturates) {
    const struct {
        double value;
        std::int32_t result;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.9999999, 0},
        {-0.0, 0},
        {2147483646.99, 2147483646},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {1e300, 2147483647},
        {std::numeric_limits<double>::infinity(), 2147483647},
        {-2147483648.9, -2147483647 - 1},
        {-2147483647.5, -2147483647},
        {-1e300, -2147483647 - 1},
        {-std::numeric_limits<double>::infinity(), -2147483647 - 1},
        {std::nan(""), 0},
        {fromBits(0xFFF8000000000000), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(truncateToInteger(c.value), c.result) << c.value;
}

}  // namespace
}  // namespace tankora
