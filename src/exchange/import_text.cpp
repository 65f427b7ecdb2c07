/*
 * Turns the raw bytes of an import file into one GBK string and reports which encoding they were
 * in. A byte-order mark decides first. UTF-16 is converted to UTF-8 here and then, like any UTF-8,
 * passed to utf8ToGbk. Bytes without a mark are taken as UTF-8 only when isValidUtf8 accepts them;
 * otherwise they are kept unchanged as GBK.
 */
#include "exchange/import_text.h"

#include <algorithm>
#include <cstdint>

#include "text/gbk_codec.h"

namespace tankora {
namespace {

constexpr std::string_view kUtf8Bom = "\xef\xbb\xbf";
constexpr std::string_view kUtf16LeBom = "\xff\xfe";
constexpr std::string_view kUtf16BeBom = "\xfe\xff";

// Encodes one code point in 1 to 4 bytes; for example, U+20AC becomes E2 82 AC. utf16ToUtf8
// replaces lone surrogates before calling this.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// No library on the system turns UTF-16 into UTF-8 without a locale or iconv state, and
// the rule is short: pairs of surrogates join, a lone one becomes U+FFFD, an odd last
// byte is dropped.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    // Reads the two bytes at i in the requested byte order; the loop test i + 1 < size keeps both
    // in range.
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        // A high surrogate followed by a low one joins into one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i then skips the low unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace

// Checks each lead byte. Continuation bytes 80 to BF, and C0, C1 and F5 to FF, never start a
// sequence. After E0, ED, F0 and F4 the allowed range for the second byte narrows, which keeps out
// overlong forms, surrogates and code points above U+10FFFF.
bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        std::uint32_t low = 0x80;
        std::uint32_t high = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;   // overlong
            if (c == 0xED) high = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text makes the whole text invalid.
        if (bytes.size() - i < static_cast<std::size_t>(length)) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            const std::uint32_t lo = k == 1 ? low : 0x80;
            const std::uint32_t hi = k == 1 ? high : 0xBF;
            if (next < lo || next > hi) return false;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

ImportText decodeImportFile(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) {
        return {SourceEncoding::Utf8WithBom, utf8ToGbk(bytes.substr(kUtf8Bom.size()))};
    }
    if (bytes.starts_with(kUtf16LeBom)) {
        return {SourceEncoding::Utf16LittleEndian, utf8ToGbk(utf16ToUtf8(bytes.substr(2), false))};
    }
    if (bytes.starts_with(kUtf16BeBom)) {
        return {SourceEncoding::Utf16BigEndian, utf8ToGbk(utf16ToUtf8(bytes.substr(2), true))};
    }
    // ASCII is the same bytes in UTF-8 and GBK: nothing to convert.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return {SourceEncoding::Utf8, std::string(bytes)};
    // Bytes that are valid UTF-8 are taken as UTF-8 even if they would also read as GBK, because
    // this test runs before the GBK fallback.
    if (isValidUtf8(bytes)) return {SourceEncoding::Utf8, utf8ToGbk(bytes)};
    return {SourceEncoding::Gbk, std::string(bytes)};
}

}  // namespace tankora
