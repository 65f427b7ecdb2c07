#include "text/text_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tankora {
namespace {

// Reads a GBK text as the bytes it becomes once full-width forms are folded to ASCII.
// A two-byte character that does not fold reads as one byte 0x80, which no number
// contains; a lead byte standing last is dropped.
class FoldedReader {
public:
    explicit FoldedReader(std::string_view text)
        : pos_(reinterpret_cast<const unsigned char*>(text.data())), end_(pos_ + text.size()) {
        decode();
    }
    int peek() const { return current_; }
    void next() {
        pos_ += width_;
        decode();
    }
    const unsigned char* position() const { return pos_; }
    void reset(const unsigned char* pos) {
        pos_ = pos;
        decode();
    }
    bool folded() const { return width_ == 2; }

private:
    void decode() {
        width_ = 1;
        if (pos_ == end_ || (*pos_ >= 0x80 && pos_ + 1 == end_)) {
            current_ = -1;
            return;
        }
        const unsigned char lead = *pos_;
        current_ = lead;
        if (lead < 0x80) return;
        width_ = 2;
        current_ = 0x80;
        const unsigned char trail = pos_[1];
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
            current_ = trail - 0x80;
        } else if (lead == 0xA1) {
            if (trail == 0xA1) current_ = ' ';
            if (trail == 0xAB) current_ = '~';
            if (trail == 0xEE || trail == 0xEF) current_ = '*';
        }
    }

    const unsigned char* pos_;
    const unsigned char* end_;
    int current_ = -1;
    int width_ = 1;
};

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The numeric prefix of a text: where it lies in the text and whether it must be
// rewritten (folded characters, a "d" exponent, a leading "+") before conversion.
struct NumericPrefix {
    const unsigned char* begin = nullptr;
    const unsigned char* end = nullptr;
    bool needsRewrite = false;
};

NumericPrefix findNumericPrefix(std::string_view text) {
    FoldedReader in(text);
    while (in.peek() == ' ' || (in.peek() >= '\t' && in.peek() <= '\r')) in.next();
    NumericPrefix prefix;
    prefix.begin = in.position();
    bool rewrite = false;
    auto take = [&] {
        rewrite = rewrite || in.folded();
        in.next();
    };
    if (in.peek() == '+' || in.peek() == '-') {
        rewrite = rewrite || in.peek() == '+';
        take();
    }
    bool anyDigit = false;
    while (isDigit(in.peek())) {
        take();
        anyDigit = true;
    }
    if (in.peek() == '.') {
        take();
        while (isDigit(in.peek())) {
            take();
            anyDigit = true;
        }
    }
    if (!anyDigit) return {};
    const auto* mantissaEnd = in.position();
    const bool mantissaRewrite = rewrite;
    const int letter = in.peek();
    if (letter == 'e' || letter == 'E' || letter == 'd' || letter == 'D') {
        rewrite = rewrite || letter == 'd' || letter == 'D';
        take();
        if (in.peek() == '+' || in.peek() == '-') take();
        if (isDigit(in.peek())) {
            while (isDigit(in.peek())) take();
        } else {
            in.reset(mantissaEnd);  // a letter without a valid exponent is not part of it
            rewrite = mantissaRewrite;
        }
    }
    prefix.end = in.position();
    prefix.needsRewrite = rewrite;
    return prefix;
}

// The prefix as plain ASCII that std::from_chars takes: folded, "e" for "d", no "+".
std::string rewritePrefix(const NumericPrefix& prefix) {
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(prefix.end - prefix.begin));
    FoldedReader in(std::string_view(reinterpret_cast<const char*>(prefix.begin),
                                     static_cast<std::size_t>(prefix.end - prefix.begin)));
    for (int c = in.peek(); c != -1; in.next(), c = in.peek()) {
        if (c == '+' && ascii.empty()) continue;
        ascii += (c == 'd' || c == 'D') ? 'e' : static_cast<char>(c);
    }
    return ascii;
}

// A decimal number split for exact work: its significant digits run from the first
// non-zero digit, and it equals 0.D x 10^pointExponent. No significant digit: zero.
struct DecimalDigits {
    std::string_view mantissa;  // digits and at most one '.', from the first non-zero digit
    long long pointExponent = 0;
    bool zero = true;
};

DecimalDigits splitDecimal(std::string_view number) {
    constexpr long long kExponentCap = 1'000'000'000'000'000LL;
    DecimalDigits result;
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    const std::size_t mantissaBegin = i;
    while (i < number.size() && (isDigit(number[i]) || number[i] == '.')) ++i;
    const std::string_view mantissa = number.substr(mantissaBegin, i - mantissaBegin);
    long long exponent = 0;
    if (i < number.size()) {  // the exponent letter
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) negative = number[i++] == '-';
        for (; i < number.size() && isDigit(number[i]); ++i)
            exponent = std::min(kExponentCap, exponent * 10 + (number[i] - '0'));
        if (negative) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return result;
    result.zero = false;
    result.mantissa = mantissa.substr(first);
    const long long shift =
        first < point ? static_cast<long long>(point - first) : -static_cast<long long>(first - point - 1);
    result.pointExponent = shift + exponent;
    return result;
}

// The decimal digits of 2^-1022 (= 5^1022 x 10^-1022): 715 digits, the first one in
// the place 10^-308.
const std::string& smallestNormalDigits() {
    static const std::string digits = [] {
        std::vector<std::uint32_t> limbs{1};  // base 10^9, least significant first
        for (int i = 0; i < 1022; ++i) {
            std::uint64_t carry = 0;
            for (auto& limb : limbs) {
                const std::uint64_t v = std::uint64_t{limb} * 5 + carry;
                limb = static_cast<std::uint32_t>(v % 1'000'000'000);
                carry = v / 1'000'000'000;
            }
            if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
        }
        std::string text = std::to_string(limbs.back());
        for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
            const std::string part = std::to_string(*it);
            text.append(9 - part.size(), '0');
            text += part;
        }
        return text;
    }();
    return digits;
}

// Correctly rounds a positive decimal below 2^-1022 onto the subnormal grid. Adding
// 2^-1022 moves it into the binade whose spacing is exactly that grid, so one normal
// conversion rounds it right (ties to even included) and subtracting 2^-1022 is exact.
double roundBelowSmallestNormal(const DecimalDigits& decimal) {
    // Place i holds the digit of 10^-(308+i); 800 places reach past every halfway
    // point of the grid (multiples of 2^-1075 end at 10^-1075).
    constexpr long long kPlaces = 800;
    if (decimal.zero) return 0.0;
    if (decimal.pointExponent > -307) return std::numeric_limits<double>::min();  // not below
    std::vector<int> places(kPlaces, 0);
    const std::string& constant = smallestNormalDigits();
    for (std::size_t i = 0; i < constant.size(); ++i) places[i] = constant[i] - '0';
    bool sticky = false;
    long long place = -307 - decimal.pointExponent;
    for (char c : decimal.mantissa) {
        if (c == '.') continue;
        if (place >= kPlaces) {
            if (c != '0') {
                sticky = true;
                break;
            }
            continue;
        }
        places[static_cast<std::size_t>(place++)] += c - '0';
    }
    for (long long i = kPlaces - 1; i > 0; --i) {
        places[i - 1] += places[i] / 10;
        places[i] %= 10;
    }
    std::string shifted = "0.";
    for (int digit : places) shifted += static_cast<char>('0' + digit);
    if (sticky) shifted += '1';
    shifted += "e-307";
    double value = 0.0;
    std::from_chars(shifted.data(), shifted.data() + shifted.size(), value);
    return value - std::numeric_limits<double>::min();
}

// Converts a validated ASCII number ("-12.5e3", no "+") to the nearest double.
double convertDecimal(std::string_view ascii) {
    double value = 0.0;
    const std::errc error = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value).ec;
    const bool negative = !ascii.empty() && ascii.front() == '-';
    if (error == std::errc() && std::isnormal(value)) return value;
    const DecimalDigits decimal = splitDecimal(ascii);
    double magnitude = 0.0;
    if (error != std::errc() && decimal.pointExponent > 0) {
        magnitude = std::numeric_limits<double>::infinity();
    } else {
        magnitude = roundBelowSmallestNormal(decimal);
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace

double textToNumber(std::string_view text) {
    const NumericPrefix prefix = findNumericPrefix(text);
    if (prefix.begin == prefix.end) return 0.0;
    if (!prefix.needsRewrite) {
        return convertDecimal(std::string_view(reinterpret_cast<const char*>(prefix.begin),
                                               static_cast<std::size_t>(prefix.end - prefix.begin)));
    }
    return convertDecimal(rewritePrefix(prefix));
}

double textToNumber(std::int32_t value) { return static_cast<double>(value); }

}  // namespace tankora
