// Rows of UTF-8 cells as lines of text whose columns line up in a terminal, measured
// in display columns (a Chinese character takes two).
#pragma once

#include <string>
#include <vector>

namespace tankora {

enum class Align { Left, Right };

// Each column as wide as its widest cell, columns two spaces apart, no blanks at the end
// of a line. A column without an alignment given is aligned left; a short row is as if
// filled with empty cells.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<Align>& alignment);

}  // namespace tankora
