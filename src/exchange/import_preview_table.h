// The preview's table: the first entries of an import as they will be stored, after the
// change of units, as the preview window and its tests show them (GBK texts).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/log_file_format.h"

namespace tankora {

// The preview shows this many entries at most; the import writes them all.
inline constexpr std::size_t kPreviewTableRows = 200;

// 日期, 里程表读数（公里）, 加油量（升）, 燃油类型, 金额（元）, 单价（元/升）, 加满, 漏记.
std::vector<std::string> previewTableTitles();
// One entry's cells, in the number texts the list uses.
std::vector<std::string> previewTableRow(const FuelRecord& entry);

}  // namespace tankora
