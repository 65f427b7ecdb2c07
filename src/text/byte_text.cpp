/*
 * Cuts and searches byte strings, counting a byte of 0x80 or above as the first of a two-byte
 * character and any other byte as a character of its own, so that cuts and matches can keep to
 * character starts.
 */
#include "text/byte_text.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tankora {
namespace {

// Folds only A to Z; every other byte compares as it stands.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string leftText(std::string_view text, int count) {
    if (count <= 0) return {};
    return std::string(text.substr(0, static_cast<std::size_t>(count)));
}

std::string leftWholeText(std::string_view text, int count) {
    if (count <= 0) return {};
    const std::size_t limit = static_cast<std::size_t>(count);
    if (text.size() <= limit) return std::string(text);
    std::size_t end = 0;
    // Walks character by character from the start. With a one-byte character, then a two-byte one,
    // and count 2, end reaches 1; the next step would reach 3, so one byte is kept.
    while (end < limit) {
        const std::size_t step = static_cast<unsigned char>(text[end]) >= 0x80 ? 2 : 1;
        if (end + step > limit) break;
        end += step;
    }
    return std::string(text.substr(0, end));
}

std::string rightText(std::string_view text, int count) {
    if (count <= 0) return {};
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(count));
    return std::string(text.substr(text.size() - n));
}

int findText(std::string_view text, std::string_view sought, bool ignoreCase) {
    // An empty sought text is found at 1 in any non-empty text and not at all in an empty one.
    if (sought.empty()) return text.empty() ? -1 : 1;
    if (sought.size() > text.size()) return -1;
    auto same = [ignoreCase](char a, char b) { return ignoreCase ? asciiLower(a) == asciiLower(b) : a == b; };
    // Knuth-Morris-Pratt keeps a long text with a long, repetitive sought text linear.
    const std::size_t m = sought.size();
    std::vector<std::size_t> border(m, 0);
    for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && !same(sought[i], sought[k])) k = border[k - 1];
        if (same(sought[i], sought[k])) ++k;
        border[i] = k;
    }
    // startsChar[i]: a character starts at byte i; kept for the bytes a match may span.
    std::vector<char> startsChar(text.size(), 0);
    std::size_t nextStart = 0;
    for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
        // Marks are set as the scan reaches each byte; a match's start is never ahead of i, so its
        // mark is already set when checked.
        if (i == nextStart) {
            startsChar[i] = 1;
            nextStart += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
        }
        while (k > 0 && !same(text[i], sought[k])) k = border[k - 1];
        if (same(text[i], sought[k])) ++k;
        if (k == m) {
            const std::size_t start = i + 1 - m;
            // A match starting on a second byte is passed over and the search goes on from the
            // border, as is one whose 1-based position would not fit an int.
            if (startsChar[start] && start <= static_cast<std::size_t>(std::numeric_limits<int>::max() - 1))
                return static_cast<int>(start) + 1;
            k = border[k - 1];
        }
    }
    return -1;
}

}  // namespace tankora
