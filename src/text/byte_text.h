// Byte-counting text operations on GBK texts: lengths and positions count bytes.
#pragma once

#include <string>
#include <string_view>

namespace tankora {

std::string leftText(std::string_view text, int count);
std::string rightText(std::string_view text, int count);
// At most `count` bytes from the start, cut where a character starts, so that no half
// of a two-byte character is left at the end (leftText may leave one).
std::string leftWholeText(std::string_view text, int count);
// 1-based byte position of the first match starting on a character boundary, or -1.
int findText(std::string_view text, std::string_view sought, bool ignoreCase);

}  // namespace tankora
