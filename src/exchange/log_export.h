// The export: every entry of the log as one CSV row, in stored order, for a spreadsheet
// and for the import to read back exactly.
#pragma once

#include <string>
#include <vector>

#include "store/log_file_format.h"

namespace tankora {

// UTF-8 with a BOM, comma-separated, CR LF line ends, a header of Chinese column names:
// the ten stored fields, then the date's exact day count and 漏记 (是 for an entry with
// the missed-fill mark). 行使里程 and 油耗估计 hold what the list shows, empty where it
// shows no figure, not the stored zeros. Dates "yyyy-MM-dd HH:mm:ss"; numbers in the
// shortest form that reads back to the same double.
std::string exportLog(const std::vector<FuelRecord>& entries);

// "2024-03-07 13:05:09".
std::string exportDateText(double date);

}  // namespace tankora
