// The digit groups in the names of kept copies and sync tools' conflict copies.
#pragma once

#include <algorithm>
#include <string_view>

namespace tankora {

inline bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a short run of digits (isDigits), as the names hold them.
inline int numberOf(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace tankora
