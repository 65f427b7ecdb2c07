// Texts as numbers: what the user typed or a file holds, read without the process locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace tankora {

// Longest numeric prefix after folding full-width forms and skipping blanks; 0 when none.
double textToNumber(std::string_view text);
double textToNumber(std::int32_t value);

}  // namespace tankora
