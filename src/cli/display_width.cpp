#include "cli/display_width.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace tankora {
namespace {

std::size_t codePointWidth(UChar32 c) {
    if (c < 0) return 1;  // an ill-formed sequence
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_FORMAT_CHAR:
            return 0;
        default:
            break;
    }
    // Hangul medial vowels and final consonants join the syllable before them.
    if (u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE) == U_HST_VOWEL_JAMO ||
        u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE) == U_HST_TRAILING_JAMO) {
        return 0;
    }
    const auto eastAsianWidth =
        static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
    return eastAsianWidth == U_EA_WIDE || eastAsianWidth == U_EA_FULLWIDTH ? 2 : 1;
}

}  // namespace

std::size_t displayWidth(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    std::size_t width = 0;
    // One character at a time, so that the decoder's 32-bit offsets never meet a huge text.
    for (std::size_t at = 0; at < utf8.size();) {
        const auto available = static_cast<std::int32_t>(std::min<std::size_t>(utf8.size() - at, 4));
        std::int32_t used = 0;
        UChar32 c = 0;
        U8_NEXT(bytes + at, used, available, c);
        at += static_cast<std::size_t>(std::max<std::int32_t>(used, 1));
        width += codePointWidth(c);
    }
    return width;
}

}  // namespace tankora
