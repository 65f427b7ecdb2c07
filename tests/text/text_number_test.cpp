/*
 * Checks that textToNumber reads the leading decimal number of a byte string, in ASCII or in
 * two-byte full-width forms, and rounds it correctly. It uses hand-picked cases, extreme
 * exponents, megabyte-long digit runs, exact halfway points between subnormals, and many random
 * texts. Each random text is compared with the standard library's correctly rounded reading,
 * obtained through trusted. Each random text is also checked again after fullWidth rewrites it
 * into the two-byte forms. The last test checks that numberToText and textToNumber behave the same
 * while a decimal-comma process locale is set.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/number_text.h"
#include "text/text_number.h"

namespace tankora {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Gives the reference value for a test text. from_chars accepts neither a leading '+' nor a 'd'
// exponent, so 'd' and 'D' become 'e' and a plus is stepped over: "+1d2" is read as "1e2", which
// is 100.
double trusted(std::string ascii) {
    for (char& c : ascii)
        if (c == 'd' || c == 'D') c = 'e';
    const char* begin = ascii.data();
    if (!ascii.empty() && ascii[0] == '+') ++begin;
    double value = 0;
    // When the result is out of range, from_chars leaves value untouched and reports an error, so
    // texts such as "1e400" fall through to strtod, which reads the whole text, sign included.
    if (std::from_chars(begin, ascii.data() + ascii.size(), value).ec == std::errc()) return value;
    return std::strtod(ascii.c_str(), nullptr);  // out of range: the C library's infinity or zero
}

// The full-width form of an ASCII text: every byte '!' to '~' as 0xA3, byte + 0x80.
std::string fullWidth(std::string_view ascii) {
    // Each byte becomes a pair. For example, '1' (0x31) gives 0xA3 0xB1, and '.' (0x2E) gives 0xA3
    // 0xAE.
    std::string wide;
    for (char c : ascii) {
        wide += '\xa3';
        wide += static_cast<char>(static_cast<unsigned char>(c) + 0x80);
    }
    return wide;
}

struct TextCase {
    std::string text;
    double value;
};

// Reading stops at the first byte that cannot continue the number, so "1,234" gives 1 and "1.5.5"
// gives 1.5. An exponent marker with no digits after it is dropped, so "12e+" gives 12. Texts with
// no digit before the stop give 0.
TEST(TextToNumber, Examples) {
    const TextCase cases[] = {
        {"", 0},
        {"12.5", 12.5},
        {"  12.5\xb9\xab\xc0\xef", 12.5},            // 公里
        {"\xa3\xb1\xa3\xb2\xa3\xae\xa3\xb5", 12.5},  // １２．５
        {"12.5\xd4\xaa", 12.5},                      // 元
        {"1,234", 1},
        {"-3", -3},
        {"+.5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"2d2", 200},
        {"1d2", 100},
        {"1D-2", 0.01},
        {"12e", 12},
        {"12e+", 12},
        {"12d-x", 12},
        {"abc", 0},
        {"0x10", 0},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {".", 0},
        {"-", 0},
        {"+-1", 0},
        {"-.e5", 0},
        {" \t\n\v\f\r7", 7},
        {"\xa1\xa1"
         "8",
         8},                       // ideographic space
        {"\xa3\xad\xa3\xb3", -3},  // －３
        {"1\xa3\xc5"
         "2",
         100},  // 1Ｅ2
        {"1\xa3\xe5\xa3\xab"
         "2",
         100},  // 1ｅ＋2
        {"1\xa3\xe4"
         "2",
         100},  // 1ｄ2
        {"\xbc\xd3"
         "5",
         0},           // 加5: another character stops the number
        {"5\xa3", 5},  // a lead byte standing last is dropped
        {"\xa3", 0},
        {"1.5.5", 1.5},
        {"00012", 12},
        {"-0", 0},
    };
    // The comparison is exact, but 0 and -0 compare equal here, which is why the sign bit is
    // checked on its own below.
    for (const auto& c : cases) EXPECT_EQ(textToNumber(c.text), c.value) << c.text;
    EXPECT_TRUE(std::signbit(textToNumber("-0")));
    EXPECT_TRUE(std::signbit(textToNumber("-1e-999")));
    // The int32 overload: the lowest value is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit in an int, and it converts exactly to a double.
    EXPECT_EQ(textToNumber(std::int32_t{-2147483647 - 1}), -2147483648.0);
    EXPECT_EQ(textToNumber(std::int32_t{77}), 77.0);
}

// The least subnormal is 2^-1074, and half of it is the tie point between 0 and the least. Texts
// just above that tie round up, and texts just below round to 0. In the last case the 1 stands in
// the 27th place after the point, so 1e-27 times 1e26 gives 0.1.
TEST(TextToNumber, TinyAndHugeValuesRoundCorrectly) {
    const TextCase cases[] = {
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"2.4703282292062328e-324", 4.9406564584124654e-324},  // just above half the least
        {"2.4703282292062327e-324", 0},                        // just below it
        {"2.47032822920623272088e-324", 0},                    // a hair below the half
        {"7.4109846876186982e-324", 9.8813129168249309e-324},  // a hair above 1.5 of the least
        {"1e-310", 1e-310},
        {"2.2250738585072011e-308", 2.2250738585072009e-308},
        {"2.2250738585072012e-308", 2.2250738585072014e-308},  // rounds up into the normals
        {"1e-400", 0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623158e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", kInf},
        {"1e999999999", kInf},
        {"-1e999999999", -kInf},
        {"1e-999999999", 0},
        {"1e99999999999999999999999", kInf},
        {"0e999999999", 0},
        {"0.000000000000000000000000001e26", 0.1},
    };
    // Exponents with more digits than an int can hold must still end as infinity or zero, and a
    // zero mantissa stays 0 whatever its exponent.
    for (const auto& c : cases) EXPECT_EQ(textToNumber(c.text), c.value) << c.text;
}

TEST(TextToNumber, MegabyteOfDigits) {
    const std::string ones(1 << 20, '1');
    EXPECT_EQ(textToNumber(ones), kInf);
    EXPECT_EQ(textToNumber("-" + ones), -kInf);
    EXPECT_EQ(textToNumber("0." + ones), trusted("0." + ones));
    // With 2^20 zeros after the point, the 1 falls far below the least subnormal, so the result
    // underflows to 0.
    EXPECT_EQ(textToNumber("0." + std::string(1 << 20, '0') + "1"), 0);
    // The digits 15 stand at places 2^20+1 and 2^20+2 after the point, so the value is 15 ×
    // 10^-(2^20+2). The exponent 2^20+1 brings it back to 1.5.
    EXPECT_EQ(textToNumber("0." + std::string(1 << 20, '0') + "15e1048577"), 1.5);
    // 1048576 is 2^20, so the exponent exactly cancels the 2^20 zeros after the 1.
    EXPECT_EQ(textToNumber("1" + std::string(1 << 20, '0') + "e-1048576"), 1);
    // A subnormal whose digits run on far beyond those that decide it.
    const std::string least = "4940656458412465441765687928682213723651" + std::string(1 << 20, '0');
    // The 40 leading digits followed by 2^20 zeros, scaled by 10^-1048939, leave about 4.94e-324,
    // since 1048939 minus 2^20 is 363.
    EXPECT_EQ(textToNumber(least + "e-1048939"), trusted(least + "e-1048939"));
    // 2^19 full-width nines make 2^20 bytes and overflow to infinity, just like the ASCII run.
    EXPECT_EQ(textToNumber(fullWidth(std::string(1 << 19, '9'))), kInf);
    // Whitespace is skipped however long it runs.
    EXPECT_EQ(textToNumber(std::string(1 << 20, ' ') + "3"), 3);
    EXPECT_EQ(textToNumber(std::string(1 << 20, '\xa3')), 0);  // lead bytes pairing with lead bytes
}

// The exact decimal digits of k x 5^n.
std::string digitsOfFivePower(int n, long long k) {
    // Each pass multiplies the little-endian digit vector by 5. For n = 2 and k = 3, [3] becomes
    // [5,1] (15) and then [5,7], giving "75". k must be positive, because k = 0 leaves the vector
    // empty and returns an empty text.
    std::vector<int> digits;  // least significant first
    for (; k > 0; k /= 10) digits.push_back(static_cast<int>(k % 10));
    for (int i = 0; i < n; ++i) {
        int carry = 0;
        for (int& d : digits) {
            const int v = d * 5 + carry;
            d = v % 10;
            carry = v / 10;
        }
        for (; carry > 0; carry /= 10) digits.push_back(carry % 10);
    }
    std::string text;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) text += static_cast<char>('0' + *it);
    return text;
}

// Exact halves between neighbouring subnormals (k x 2^-1075, k odd) need all their
// 750-odd digits, and a digit far beyond them still decides which way they go.
TEST(TextToNumber, HalvesBetweenSubnormals) {
    // k × 5^1075 × 10^-1075 is exactly k × 2^-1075. For odd k, that lies halfway between (k/2) and
    // (k/2+1) least subnormals. For k = 3, (k/2) = 1 is odd, so ties-to-even picks 2 × least.
    const double least = std::numeric_limits<double>::denorm_min();
    const std::string far(2000, '0');
    for (int k : {1, 3, 5, 7, 9001}) {
        const std::string half = digitsOfFivePower(1075, k);
        const double below = (k / 2) * least, above = (k / 2 + 1) * least;
        const double even = (k / 2) % 2 == 0 ? below : above;
        EXPECT_EQ(textToNumber(half + "e-1075"), even) << k;
        // The 2000 zeros and the 1 add 2001 digits, and the exponent 1075 + 2001 keeps the tie in
        // place, so this value is a hair above the tie and must round up.
        EXPECT_EQ(textToNumber(half + far + "1e-3076"), above) << k;
        std::string justBelow = half;
        justBelow.back() = static_cast<char>(justBelow.back() - 1);  // the digits end in 5
        // The last 5 is lowered to 4 and followed by 2000 nines at exponent -(1075 + 2000), which
        // leaves the value a hair below the tie, so it rounds down.
        EXPECT_EQ(textToNumber(justBelow + std::string(2000, '9') + "e-3075"), below) << k;
        EXPECT_EQ(textToNumber("-" + half + far + "1e-3076"), -above) << k;
    }
    // The half between the largest subnormal and the smallest normal.
    const std::string top = digitsOfFivePower(1075, (1LL << 53) - 1);
    EXPECT_EQ(textToNumber(top + "e-1075"), std::numeric_limits<double>::min());
    std::string justBelow = top;
    justBelow.back() = static_cast<char>(justBelow.back() - 1);
    // The extra 9 one place further makes the value top - 10^-1076, just under the tie, so it
    // rounds to the largest subnormal.
    EXPECT_EQ(textToNumber(justBelow + "9e-1076"), std::numeric_limits<double>::min() - least);
}

std::string randomDecimal(std::mt19937_64& random, int maxExponent) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string text;
    if (pick(3) == 0) text += pick(2) ? '-' : '+';
    // A quarter of the texts have no whole digits. For those, the fraction gets 1 to 25 digits, so
    // every text holds at least one digit.
    const int whole = pick(4) == 0 ? 0 : 1 + pick(20);
    const int fraction = whole == 0 ? 1 + pick(25) : pick(3) == 0 ? 0 : pick(25);
    for (int i = 0; i < whole; ++i) text += static_cast<char>('0' + pick(10));
    // A bare trailing point such as "5." is sometimes written even when no fraction digits follow.
    if (fraction > 0 || pick(2)) text += '.';
    for (int i = 0; i < fraction; ++i) text += static_cast<char>('0' + pick(10));
    // Three texts in four get an exponent, with any of the four markers, an optional sign and a
    // value below maxExponent.
    if (pick(4) != 0) {
        text += "eEdD"[pick(4)];
        if (pick(2)) text += pick(2) ? '-' : '+';
        text += std::to_string(pick(maxExponent));
    }
    return text;
}

TEST(TextToNumber, AgreesWithTheCorrectlyRoundedConversion) {
    // The fixed seed makes each failing text reproducible. ASSERT stops at the first mismatch, so
    // one failure does not flood the output.
    std::mt19937_64 random(38418);
    for (int i = 0; i < 200000; ++i) {
        // Odd iterations keep exponents small. Even ones reach up to 359, which, with up to 20
        // whole or 25 fraction digits, goes past double range in both directions.
        const std::string text = randomDecimal(random, i % 2 ? 30 : 360);
        const double expected = trusted(text);
        ASSERT_EQ(textToNumber(text), expected) << text;
        ASSERT_EQ(textToNumber(fullWidth(text)), expected) << text;
    }
}

TEST(TextToNumber, SubnormalsAgreeWithTheCorrectlyRoundedConversion) {
    std::mt19937_64 random(1899);
    for (int i = 0; i < 100000; ++i) {
        std::string text = "0.";
        // One text in ten gets up to 800 digits and the rest up to 20. With a first digit from 1
        // to 9 and an exponent from -300 to -329, values range from 1e-330 to just under 1e-300,
        // crossing from normals into subnormals.
        const int digits = 1 + static_cast<int>(random() % (i % 10 == 0 ? 800 : 20));
        text += static_cast<char>('1' + random() % 9);
        for (int k = 1; k < digits; ++k) text += static_cast<char>('0' + random() % 10);
        text += "e-" + std::to_string(300 + random() % 30);
        ASSERT_EQ(textToNumber(text), trusted(text)) << text;
        ASSERT_EQ(textToNumber("-" + text), -trusted(text)) << text;
    }
}

// A locale that writes "1,5" must not change what the conversions read or write.
TEST(ValueText, IgnoresTheProcessLocale) {
    const char* chosen = nullptr;
    // Installed locale names differ between systems. localeconv confirms that the locale actually
    // set writes a decimal comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) {
        // The locale is put back before skipping, so the tests that follow run in "C".
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma on this machine (try: localedef -i de_DE -f UTF-8 "
                        "de_DE.UTF-8)";
    }
    const std::string written = numberToText(1234567.891);
    const double readPoint = textToNumber("12.5");
    const double readComma = textToNumber("12,5");
    const std::string small = numberToText(0.000012345);
    // Every conversion runs while the comma locale is set, and the locale is restored before the
    // checks, so later tests see "C" whatever these report.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(written, "1234567.891") << chosen;
    EXPECT_EQ(small, "1.2345e-005") << chosen;
    EXPECT_EQ(readPoint, 12.5) << chosen;
    // Under any locale, a comma ends the number, so "12,5" reads as 12.
    EXPECT_EQ(readComma, 12) << chosen;
}

}  // namespace
}  // namespace tankora
