// Importing another logbook's file (or our own export) into the log: a preview that
// changes nothing, then one all-or-nothing append through the record store.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/import_source.h"
#include "exchange/import_text.h"
#include "locations/settings.h"
#include "store/fuel_log_store.h"
#include "store/kept_copies.h"
#include "store/log_file_format.h"

namespace tankora {

// What the user may choose in the preview; empty members take what the file says.
struct ImportSettings {
    std::optional<ImportFormat> format;
    std::optional<DistanceUnit> distanceUnit;
    std::optional<VolumeUnit> volumeUnit;
    std::string fuelType = kDefaultFuelType;  // GBK, for entries whose source has no fuel type text
    // Conflicts whose file version replaces the log's: every one, or those of the
    // incoming entries named (ImportConflict::incomingIndex). Else the log's is kept.
    bool takeAllFromFile = false;
    std::set<std::size_t> takeFromFile;
    std::optional<int> tank;  // of a car with two fuels; empty: the tank with the most rows
};

// The same fill in the log and in the file, with other values (same_fill.h).
struct ImportConflict {
    std::size_t incomingIndex = 0;  // the entry's place among the file's entries, as read
    std::size_t logIndex = 0;       // the stored entry's place in the log, from 0
    FuelRecord stored;
    FuelRecord incoming;  // as it would be stored; the log's fuel type when the file has none
    bool takeFile = false;
};

struct ImportPreview {
    std::string failure;  // GBK; not empty when the file cannot be imported at all
    SourceEncoding encoding = SourceEncoding::Utf8;
    ImportFormat format = ImportFormat::Spreadsheet;
    DistanceUnit distanceUnit = DistanceUnit::Kilometres;
    VolumeUnit volumeUnit = VolumeUnit::Litres;
    bool unitsFromFile = false;  // false: assumed, the user should check them
    int found = 0;               // data rows read, rejected ones included
    int duplicates = 0;
    std::vector<ImportConflict> conflicts;  // in the file's order
    bool fromLog = false;                   // the file is another Tankora log
    bool damaged = false;                   // that log needs a repair: read as it stands
    std::vector<RejectedRow> rejected;
    int missedFills = 0;  // entries stored with the missed-fill mark
    int olderThanLog = 0;
    int invalidTypes = 0;
    int cutFuelTypes = 0;
    std::vector<FuelRecord> toImport;          // in the order they will be appended; serials 0
    std::vector<std::size_t> withoutFuelType;  // places in toImport of the entries given settings.fuelType
    int ownFuelTypesCut = 0;                   // of the entries with a fuel type of their own
    std::vector<std::string> warnings;         // GBK, one line each
    std::vector<SourceTank> tanks;             // the file's tanks; empty where it has none
    int tank = 0;                              // the one imported; 0 where the file has none
    int otherTankRows = 0;                     // rows of the other tanks, skipped
    std::vector<std::string> sourceNotes;      // GBK: what the file holds that is not imported

    bool ok() const { return failure.empty(); }
    int replacing() const;  // conflicts whose file version is taken
    // Whether the import would change the log at all.
    bool changesLog() const { return !toImport.empty() || replacing() > 0; }
};

// Files larger than this are refused before they are read.
inline constexpr std::size_t kMaxImportFileBytes = 16u << 20;

// A file to import, read whole; a FIFO or device is refused (it might never end), and so
// is anything over kMaxImportFileBytes.
enum class ImportFileProblem { None, Missing, NotRegular, TooLarge, Unreadable };
struct ImportFileBytes {
    ImportFileProblem problem = ImportFileProblem::None;
    std::string bytes;
};
ImportFileBytes readImportFile(const std::string& path);

// A file read for the import: decoded, split into cells and its rows read in a format.
// The slow part of a preview, done once per file and format; the units and the fuel type
// apply afterwards (planImport, applyFuelType).
struct ImportSource {
    std::string failure;  // GBK; not empty when the file cannot be imported at all
    bool cancelled = false;
    SourceEncoding encoding = SourceEncoding::Utf8;
    std::optional<ImportFormat> format;  // the one asked for, or the one the file shows
    SourceRows rows;                     // when there is no failure
    // Another Tankora log, recognised from its header whatever format is asked for: its
    // entries as stored, in place of rows.
    bool fromLog = false;
    bool damaged = false;
    std::vector<FuelRecord> logEntries;

    bool ok() const { return failure.empty() && !cancelled; }
};

// Told how far the reading has come, in thousandths; answers false to stop it.
using ImportProgress = std::function<bool(int thousandths)>;

// Reads the file in `format`, or in the format its header shows when none is given.
ImportSource readImportSource(std::string_view fileBytes, std::optional<ImportFormat> format,
                              const ImportProgress& progress = {});

// Everything the import of a file read would do to a log holding `log`. A row whose
// values cannot be stored (valueProblem) is rejected with the file's own rejections, in
// line order.
ImportPreview planImport(const ImportSource& source, const ImportSettings& settings,
                         const std::vector<FuelRecord>& log);

// Gives the entries whose source has no fuel type the one of `settings` again, and counts
// and warns of the fuel types cut to the field anew; the rest of the plan stays.
void applyFuelType(ImportPreview& preview, const ImportSettings& settings);

// Everything the import would do to a log holding `log`, without touching anything:
// readImportSource, then planImport.
ImportPreview previewImport(std::string_view fileBytes, const ImportSettings& settings,
                            const std::vector<FuelRecord>& log);

// Every entry of the open store, in stored order; nothing when a count or read fails.
std::optional<std::vector<FuelRecord>> readLogEntries(FuelLogStore& store);

// Makes a kept copy of the log file before it changes (kept_copies.h).
using KeepCopy = std::function<KeptCopy(const std::string& databasePath)>;

// The copy every import makes first: a BeforeChange copy in the backups folder beside
// the log.
KeptCopy keepCopyBeforeImport(const std::string& databasePath);

enum class ImportResult {
    Written,
    NothingToWrite,
    Failed,
    Refused,
    CopyFailed,
    OpenFailed,
    LogBusy  // another program went on writing the log for longer than the import waits
};
struct ImportOutcome {
    ImportResult result = ImportResult::Failed;
    int written = 0;
    int replaced = 0;      // stored entries given the file's version
    std::string keptCopy;  // path of the copy made first
    KeptCopyFailure copyFailure = KeptCopyFailure::None;
    ImportPreview preview;  // as planned against the log at the moment of writing
    StoreFailure storeFailure = StoreFailure::None;
    // The open repaired the log, but the disk did not confirm the repair: told whatever
    // the result.
    bool openRepairNotSynced = false;
    // Written entries older than the log's last one are put in date order with the rest;
    // when that fails the entries are in the log all the same, appended.
    std::int32_t movedByDate = 0;
    StoreFailure sortFailure = StoreFailure::None;
};

// Opens the log for writing (OpenMode::Writing: after another writer, waiting up to 2 s),
// and while it holds it plans again against what it holds now (the program or another
// import may have changed it since the preview), keeps a copy, writes the file's version
// of the conflicts chosen over the stored entries, appends the new entries as one
// change, puts the log in date order when some of them are older than its last entry,
// closes. A failure puts back what was replaced, and leaves the log as it was (a crash
// between the replacements and the append can leave some replaced: the copy kept first
// holds the log as it was).
ImportOutcome importIntoLog(const std::string& databasePath, FuelLogStore& store, std::string_view fileBytes,
                            const ImportSettings& settings, const KeepCopy& keepCopy);

// Whether the file at `sourcePath` is the log itself (refused: importing a log into
// itself would only ever find duplicates, and reads the file it writes).
bool isTheLogItself(const std::string& sourcePath, const std::string& databasePath);

// One entry in a line, GBK: "2024-03-07 13:05:09 1000 公里 30 升 240 元 加满".
std::string fillSummary(const FuelRecord& entry);

// The preview as lines of GBK text, for the command line.
std::vector<std::string> previewLines(const ImportPreview& preview);
std::string_view distanceUnitName(DistanceUnit unit);
std::string_view volumeUnitName(VolumeUnit unit);

}  // namespace tankora
