// The six kinds of file the import reads, recognised from their content, and each data
// row read into the source's own values and units, before any conversion.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/csv_table.h"

namespace tankora {

enum class ImportFormat { Fuelio, FuellyWeb, LubeLogger, Spritmonitor, Spreadsheet, TankoraExport };
inline constexpr ImportFormat kAllImportFormats[] = {ImportFormat::Fuelio,      ImportFormat::FuellyWeb,
                                                     ImportFormat::LubeLogger,  ImportFormat::Spritmonitor,
                                                     ImportFormat::Spreadsheet, ImportFormat::TankoraExport};

enum class DistanceUnit { Kilometres, Miles };
enum class VolumeUnit { Litres, UsGallons, UkGallons };

// One data row as the source states it: distances and volumes in the source's units,
// money in its currency. Absent values are empty.
struct SourceEntry {
    int line = 0;
    double date = 0.0;
    double odometer = 0.0;
    double volume = 0.0;
    std::optional<double> total;      // the amount paid
    std::optional<double> unitPrice;  // per source volume unit
    bool full = true;
    bool missedBefore = false;            // fills were left out before this one
    bool invalidType = false;             // Spritmonitor type 0: imported as not full, with a warning
    std::optional<std::string> fuelType;  // GBK, from a text column of its own
    // Our own export carries every stored value.
    std::optional<double> distance;
    std::optional<double> consumptionEstimate;
};

struct RejectedRow {
    int line = 0;
    std::string reason;  // GBK
};

struct SourceRows {
    ImportFormat format = ImportFormat::Spreadsheet;
    // Units the file names; empty where it names none.
    std::optional<DistanceUnit> distanceUnit;
    std::optional<VolumeUnit> volumeUnit;
    std::vector<SourceEntry> entries;
    std::vector<RejectedRow> rejected;
};

// Whether the text's first line that is not blank is the header of our own export.
bool startsWithTankoraHeader(std::string_view text, char separator);

// The format the header (or Fuelio's sections) shows; nothing when none fits.
std::optional<ImportFormat> recogniseFormat(const std::vector<CsvRow>& rows);

// Reads every data row in the given format. Nothing when the file lacks a column the
// format needs (a format forced on a file of another kind).
std::optional<SourceRows> readSourceRows(const std::vector<CsvRow>& rows, ImportFormat format);

// The format's name as the preview shows it (GBK).
std::string_view formatName(ImportFormat format);

}  // namespace tankora
