// How many terminal columns a UTF-8 text takes, so that tables line up: East Asian wide
// and fullwidth characters (Chinese among them) take two, combining marks and other
// zero-width characters none, the rest one.
#pragma once

#include <cstddef>
#include <string_view>

namespace tankora {

// Columns of the text as a terminal shows it. Each byte that is not part of valid UTF-8
// counts as one column (the terminal shows a replacement mark); control characters count
// as none.
std::size_t displayWidth(std::string_view utf8);

}  // namespace tankora
