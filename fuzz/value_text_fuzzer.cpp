// The value texts on arbitrary bytes, doubles of every bit pattern and any counts:
// nothing may crash or hang, number texts must read back as the number they show,
// and the byte operations must agree with plain reference versions.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/byte_text.h"
#include "text/date_text.h"
#include "text/number_text.h"
#include "text/text_number.h"

namespace {

using namespace tankora;

// Copying the bits covers every pattern, including NaNs with payloads, infinities, subnormals and
// negative zero.
double doubleFromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// 13 significant digits: the text must lie within half a unit of the 13th digit.
void checkReadsBack(double value) {
    const std::string text = numberToText(value);
    // Non-finite values may yield texts made from '#' and the listed letters; only finite values
    // are read back.
    FUZZ_CHECK(!text.empty() && text.size() <= 20);
    for (char c : text)
        FUZZ_CHECK(std::string_view("0123456789.+-e#INFDQAS").find(c) != std::string_view::npos);
    if (!std::isfinite(value)) return;
    const double back = textToNumber(text);
    // Thirteen digits bound the relative error by 5e-13; 6e-13 leaves room for the parse, and
    // 1e-323 covers subnormals. For example, 1/3 gives "0.3333333333333", off by about 3.3e-14,
    // within the bound of 2e-13.
    FUZZ_CHECK(std::fabs(back - value) <= std::fabs(value) * 6e-13 + 1e-323);
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The first match that starts on a character boundary, found the slow way.
int referenceFind(std::string_view text, std::string_view sought, bool ignoreCase) {
    // An empty sought text matches at position 1, unless the text is empty too, which gives -1.
    if (sought.empty()) return text.empty() ? -1 : 1;
    for (std::size_t start = 0; start + sought.size() <= text.size();
         start += static_cast<unsigned char>(text[start]) >= 0x80 ? 2 : 1) {
        bool same = true;
        for (std::size_t i = 0; same && i < sought.size(); ++i) {
            same = ignoreCase ? lowerAscii(text[start + i]) == lowerAscii(sought[i])
                              : text[start + i] == sought[i];
        }
        // Positions are 1-based, as findText returns them.
        if (same) return static_cast<int>(start) + 1;
    }
    return -1;
}

void checkDates(double value, double other) {
    // Every input, NaN and infinities included, must clamp into the valid date range, and dateOnly
    // must give a whole day.
    const double clamped = clampDate(value);
    FUZZ_CHECK(clamped >= kFirstValidDate && clamped <= kLastValidDate);
    const double day = dateOnly(value);
    FUZZ_CHECK(day >= kFirstValidDate && day <= kLastValidDate && day == std::trunc(day));
    const std::string text = dateToText(value);
    // The date text must hold this two-byte sequence for every input and stay within 48 bytes.
    FUZZ_CHECK(text.find("\xc4\xea") != std::string::npos && text.size() <= 48);  // 年
    FUZZ_CHECK(std::isfinite(daysBetween(value, other)));
}

void checkTruncation(double value) {
    const std::int32_t cut = truncateToInteger(value);
    // Truncation saturates. NaN gives 0, values at or beyond the int32 limits give those limits,
    // and the rest truncate toward zero, so -2.7 gives -2.
    if (std::isnan(value)) {
        FUZZ_CHECK(cut == 0);
    } else if (value >= 2147483647.0) {
        FUZZ_CHECK(cut == INT32_MAX);
    } else if (value <= -2147483648.0) {
        FUZZ_CHECK(cut == INT32_MIN);
    } else {
        FUZZ_CHECK(static_cast<double>(cut) == std::trunc(value));
    }
}

void checkRounding(double value, int places) {
    const double rounded = roundTo(value, places);
    if (std::isnan(value)) {
        FUZZ_CHECK(std::isnan(rounded));
        return;
    }
    if (std::isinf(value) || value == 0.0) {
        FUZZ_CHECK(rounded == value);
        return;
    }
    // The bound is checked only where it is meaningful. For example, 1.23456 with two places must
    // land within 0.005 plus a small slack.
    if (places >= 0 && places <= 12 && std::fabs(value) < 1e12) {
        const double halfUnit = 0.5 * std::pow(10.0, -places);
        FUZZ_CHECK(std::fabs(rounded - value) <= halfUnit * (1 + 1e-9) + std::fabs(value) * 1e-12);
    }
}

void checkByteTexts(std::string_view text, std::string_view sought, int count, bool ignoreCase) {
    // Count is capped to the text. With "abcdef" and count 4, the left part is "abcd" and the
    // right part is "cdef"; a count of zero or below gives empty parts.
    const std::size_t kept = count <= 0 ? 0 : std::min(text.size(), static_cast<std::size_t>(count));
    const std::string left = leftText(text, count);
    FUZZ_CHECK(left == text.substr(0, kept));
    const std::string right = rightText(text, count);
    FUZZ_CHECK(right == text.substr(text.size() - kept));
    FUZZ_CHECK(findText(text, sought, ignoreCase) == referenceFind(text, sought, ignoreCase));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The fixed-size values and sought are consumed first, so the text receives all remaining
    // bytes.
    const double value = doubleFromBits(input.ConsumeIntegral<std::uint64_t>());
    const double other = doubleFromBits(input.ConsumeIntegral<std::uint64_t>());
    const std::int32_t integer = input.ConsumeIntegral<std::int32_t>();
    const int places = input.ConsumeIntegral<int>();
    const int count = input.ConsumeIntegral<int>();
    const bool ignoreCase = input.ConsumeBool();
    const std::string sought = input.ConsumeRandomLengthString(64);
    const std::string text = input.ConsumeRemainingBytesAsString();

    checkReadsBack(value);
    // Whatever number arbitrary bytes parse to must itself survive the round trip.
    checkReadsBack(textToNumber(text));
    FUZZ_CHECK(numberToText(integer) == std::to_string(integer));
    FUZZ_CHECK(textToNumber(integer) == static_cast<double>(integer));
    checkTruncation(value);
    checkRounding(value, places);
    // Taking places % 16 keeps places within -15..15, so the bound at the rounding check applies
    // more often.
    checkRounding(textToNumber(text), places % 16);
    checkDates(value, other);
    checkDates(textToNumber(sought), value);
    checkByteTexts(text, sought, count, ignoreCase);
    return 0;
}
