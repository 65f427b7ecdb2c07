// The export: every entry of the log as one row, in stored order, for a spreadsheet and
// for the import to read back exactly. The CSV and the .xlsx writer take their columns
// from the one header and row below.
#pragma once

#include <string>
#include <vector>

#include "log/listed_values.h"
#include "store/log_file_format.h"

namespace tankora {

// One cell of the export: its text as the CSV holds it (GBK) and, for a number or a
// date, the value a workbook stores instead.
struct ExportCell {
    enum class Kind { Text, Number, Date };
    Kind kind = Kind::Text;
    std::string text;
    double value = 0.0;
};

// The column names (GBK): the ten stored fields, then the date's exact day count and
// 漏记 (是 for an entry with the missed-fill mark).
std::vector<std::string> exportHeader();
// An entry's cells, one per column of the header. 行使里程 and 油耗估计 hold what the
// list shows (`listed`), empty where it shows no figure, not the stored zeros.
std::vector<ExportCell> exportRow(const FuelRecord& entry, const ListedValues& listed);

// UTF-8 with a BOM, comma-separated, CR LF line ends, a header of Chinese column names.
// Dates "yyyy-MM-dd HH:mm:ss"; numbers in the shortest form that reads back to the same
// double.
std::string exportLog(const std::vector<FuelRecord>& entries);

// "2024-03-07 13:05:09".
std::string exportDateText(double date);

}  // namespace tankora
