// A workbook as a spreadsheet program saves it (.xls or .xlsx), told from its bytes, and
// its first sheet read into rows of cells as a CSV export of that sheet would hold them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/csv_table.h"

namespace tankora {

enum class WorkbookKind {
    None,  // not a workbook: text, to be read as CSV
    Xls,   // an OLE2 compound file
    Xlsx,  // a ZIP archive
};

WorkbookKind workbookKind(std::string_view bytes);

// A hostile archive is refused before it is unpacked past these: the parts read, in all,
// and the number of entries in the archive.
inline constexpr std::size_t kMaxWorkbookUnpackedBytes = 64u << 20;
inline constexpr long long kMaxWorkbookEntries = 10'000;
// The last column of a sheet, XFD.
inline constexpr std::size_t kMaxSheetColumns = 16'384;

struct WorkbookRows {
    std::string failure;  // GBK; not empty when the workbook cannot be read
    // The first sheet's rows that hold a value, each with its row number as `line`. An
    // empty cell keeps its column's place. Cells are UTF-8: texts as written, numbers in
    // the shortest form that reads back to the same double, booleans TRUE and FALSE, and
    // numbers shown as dates "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
    std::vector<CsvRow> rows;

    bool ok() const { return failure.empty(); }
};

// Reads a workbook of either kind; a failure for bytes of neither.
WorkbookRows readWorkbook(std::string_view bytes);
// The same with GBK cells, as the import reads every file.
WorkbookRows readWorkbookGbk(std::string_view bytes);

// The calendar date-time of a spreadsheet's day number (1900 date system unless
// date1904): its days from 1900-01-00, counting the 29 February 1900 that never was.
double dateOfSheetSerial(double serial, bool date1904);
// Whether a number format code shows a date or a time ("yyyy-mm-dd", "h:mm"), its
// quoted texts, escapes and bracketed parts left out.
bool isDateFormatCode(std::string_view code);

}  // namespace tankora
