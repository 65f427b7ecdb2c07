// The kinds of file the import reads, recognised from their content, and each data row
// read into the source's own values and units, before any conversion. Each kind is one
// file in formats/, behind one interface.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/csv_table.h"

namespace tankora {

enum class ImportFormat {
    Fuelio,
    FuellyWeb,
    LubeLogger,
    Spritmonitor,
    Spreadsheet,
    TankoraExport,
    Drivvo,
    ACar,
    Xiaoxiong,
};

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
    int tank = 0;                   // the source's tank number; 0 where it has no tanks
    bool excludesDistance = false;  // names a distance driven on another fuel
    bool levelReckoned = false;     // a partial fill whose tank level the source worked out
    bool warningLight = false;      // the low-fuel light was on
};

// One of the tanks of a car with two fuels, and how its fuel is measured.
struct SourceTank {
    int number = 0;
    int rows = 0;
    std::optional<VolumeUnit> volumeUnit;
    std::string unitNote;  // GBK; not empty when the fuel is not measured in a volume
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
    std::vector<SourceTank> tanks;   // in number order; empty where the file has none
    std::vector<std::string> notes;  // GBK lines for the preview: currency, discounts
};

// Whether the text's first line that is not blank is the header of our own export.
bool startsWithTankoraHeader(std::string_view text, char separator);

// Every data row read in `format`, or in the format the header (or Fuelio's sections)
// shows when none is given. No format when none fits; no rows when the file lacks a column
// the format needs (a format forced on a file of another kind).
struct SourceReading {
    std::optional<ImportFormat> format;
    std::optional<SourceRows> rows;
};
SourceReading readSourceRows(const std::vector<CsvRow>& rows, std::optional<ImportFormat> format);

// The format's name as the preview shows it (GBK).
std::string_view formatName(ImportFormat format);

// Every format, in the order a file is tested against them.
const std::vector<ImportFormat>& importFormats();
// The command line's word for a format ("fuelio"), and the format of a word.
std::string_view formatWord(ImportFormat format);
std::optional<ImportFormat> formatOfWord(std::string_view word);

// The tank to import: `wanted` when the file has it, else the one with the most rows
// (the lower number of two alike); nothing when the file has no tanks.
std::optional<SourceTank> chosenTank(const SourceRows& rows, std::optional<int> wanted);

// What the preview says of the file beyond the counts (GBK lines): the rows of other
// tanks skipped, a fuel measured in kg or m³, distances on another fuel, the file's
// own notes.
std::vector<std::string> sourceNotes(const SourceRows& rows, const std::optional<SourceTank>& tank);

}  // namespace tankora
