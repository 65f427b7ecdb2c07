// Importing another logbook's file (or our own export) into the log: a preview that
// changes nothing, then one all-or-nothing append through the record store.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entry/entry_texts.h"
#include "exchange/import_source.h"
#include "exchange/import_text.h"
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
    std::vector<RejectedRow> rejected;
    int missedFills = 0;  // entries stored with the missed-fill mark
    int olderThanLog = 0;
    int invalidTypes = 0;
    int cutFuelTypes = 0;
    std::vector<FuelRecord> toImport;          // in the order they will be appended; serials 0
    std::vector<std::size_t> withoutFuelType;  // places in toImport of the entries given settings.fuelType
    int ownFuelTypesCut = 0;                   // of the entries with a fuel type of their own
    std::vector<std::string> warnings;         // GBK, one line each

    bool ok() const { return failure.empty(); }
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
    std::string keptCopy;  // path of the copy made first
    KeptCopyFailure copyFailure = KeptCopyFailure::None;
    ImportPreview preview;  // as planned against the log at the moment of writing
    StoreFailure storeFailure = StoreFailure::None;
};

// Opens the log for writing (OpenMode::Writing: after another writer, waiting up to 2 s),
// and while it holds it plans again against what it holds now (the program or another
// import may have changed it since the preview), keeps a copy, appends the new entries
// as one change, closes. A failure leaves the log exactly as it was.
ImportOutcome importIntoLog(const std::string& databasePath, FuelLogStore& store, std::string_view fileBytes,
                            const ImportSettings& settings, const KeepCopy& keepCopy);

// The preview as lines of GBK text, for the command line.
std::vector<std::string> previewLines(const ImportPreview& preview);
std::string_view distanceUnitName(DistanceUnit unit);
std::string_view volumeUnitName(VolumeUnit unit);

}  // namespace tankora
