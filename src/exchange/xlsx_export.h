// The export written as an .xlsx workbook: the same header and rows as the CSV, numbers
// as numbers that read back to the same double, dates as dates.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/log_file_format.h"

namespace tankora {

// The workbook's bytes; nothing when it could not be made.
std::optional<std::string> exportLogXlsx(const std::vector<FuelRecord>& entries);

// Whether a file name asks for a workbook: it ends in ".xlsx", in any case.
bool isXlsxFileName(std::string_view fileName);

// The export for a file of this name: a workbook for ".xlsx", else the CSV. Nothing when
// the workbook could not be made.
std::optional<std::string> exportForFile(std::string_view fileName, const std::vector<FuelRecord>& entries);

}  // namespace tankora
