#include "exchange/log_import.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>
#include <utility>

#include "exchange/csv_table.h"
#include "exchange/exchange_texts.h"
#include "exchange/import_values.h"
#include "exchange/log_export.h"
#include "exchange/log_file_source.h"
#include "exchange/merge_texts.h"
#include "exchange/same_fill.h"
#include "exchange/spreadsheet_file.h"
#include "log/entry_reader.h"
#include "log/field_reading.h"
#include "store/kept_copies.h"
#include "text/byte_text.h"
#include "text/number_text.h"

namespace tankora {
namespace {

constexpr double kKilometresPerMile = 1.609344;
constexpr double kLitresPerUsGallon = 3.785411784;
constexpr double kLitresPerUkGallon = 4.54609;
double litresPerUnit(VolumeUnit unit) {
    switch (unit) {
        case VolumeUnit::UsGallons:
            return kLitresPerUsGallon;
        case VolumeUnit::UkGallons:
            return kLitresPerUkGallon;
        case VolumeUnit::Litres:
            break;
    }
    return 1.0;
}

// A row as a key that is equal only for rows equal in every value: doubles by their
// bits, so that NaN and -0 order too.
using RowKey = std::tuple<std::array<std::uint64_t, 7>, std::array<bool, 4>, std::string>;
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }
RowKey rowKey(const FuelRecord& r, const SourceEntry& e) {
    return {{bitsOf(r.date), bitsOf(r.odometer), bitsOf(r.litres), bitsOf(r.amount), bitsOf(r.unitPrice),
             bitsOf(r.distance), bitsOf(r.consumptionEstimate)},
            {r.fullTank, e.missedBefore, e.invalidType, e.fuelType.has_value()},
            r.fuelType};
}

// One source row made into the entry the dialog would have stored. The distance and
// the estimate are derived on display and stored as 0, but for the missed-fill mark.
FuelRecord makeRecord(const SourceEntry& e, ImportFormat format, DistanceUnit distanceUnit,
                      VolumeUnit volumeUnit) {
    FuelRecord r;
    r.date = e.date;
    r.fullTank = e.full;
    r.consumptionEstimate = e.missedBefore ? kMissedFillMark : 0.0;
    if (format == ImportFormat::TankoraExport) {  // every stored value as written
        r.odometer = e.odometer;
        r.litres = e.volume;
        r.fuelType = e.fuelType.value_or(std::string());  // cut to the field by the caller
        r.amount = e.total.value_or(0.0);
        r.unitPrice = e.unitPrice.value_or(0.0);
        return r;
    }
    r.odometer =
        distanceUnit == DistanceUnit::Miles ? roundTo(e.odometer * kKilometresPerMile, 1) : e.odometer;
    const double factor = litresPerUnit(volumeUnit);
    r.litres = volumeUnit == VolumeUnit::Litres ? e.volume : roundTo(e.volume * factor, 2);
    if (e.total) {
        r.amount = *e.total;
    } else if (e.unitPrice) {
        r.amount = roundTo(e.volume * *e.unitPrice, 2);
    }
    if (e.unitPrice) {
        r.unitPrice = volumeUnit == VolumeUnit::Litres ? *e.unitPrice : roundTo(*e.unitPrice / factor, 3);
    } else {
        r.unitPrice = r.litres != 0 ? roundTo(r.amount / r.litres, 3) : 0.0;
    }
    if (e.fuelType) r.fuelType = normalisedFuelType(*e.fuelType);  // else applyFuelType gives one
    return r;
}

std::string countLine(int count, std::string_view text) {
    return numberToText(count) + " " + std::string(text);
}

// A fuel type as the field can hold it: cut where a character starts.
std::string fieldFuelType(std::string_view text) { return leftWholeText(text, kFuelTypeTextWidth); }

std::vector<std::string> warningsOf(const ImportPreview& p) {
    std::vector<std::string> warnings;
    if (p.damaged) warnings.push_back(std::string(kLogDamagedWarning));
    if (p.invalidTypes > 0) warnings.push_back(countLine(p.invalidTypes, kWarnInvalidType));
    if (p.missedFills > 0) warnings.push_back(countLine(p.missedFills, kWarnMissedFills));
    if (p.olderThanLog > 0) warnings.push_back(countLine(p.olderThanLog, kWarnOlderThanLog));
    if (p.cutFuelTypes > 0) warnings.push_back(countLine(p.cutFuelTypes, kWarnFuelTypeCut));
    warnings.insert(warnings.end(), p.sourceNotes.begin(), p.sourceNotes.end());
    return warnings;
}

// Sorts the entries coming in, in the order they would be appended, by the same-fill
// rule into those to import, the duplicates and the conflicts. `sources` gives each
// entry's row (none for another log, whose entries are taken as stored), `indexes` its
// place among the file's entries (none: its place here).
void addByTheSameFillRule(ImportPreview& preview, const ImportSettings& settings,
                          const std::vector<FuelRecord>& log, std::vector<FuelRecord> incoming,
                          const std::vector<const SourceEntry*>& sources,
                          const std::vector<std::size_t>& indexes = {}) {
    const std::vector<FillMatch> matches = matchFills(log, incoming);
    const bool logHasEntries = !log.empty();
    const double lastLogDate = logHasEntries ? log.back().date : 0.0;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        const SourceEntry* source = sources.empty() ? nullptr : sources[i];
        FuelRecord& record = incoming[i];
        const bool ownFuelType = source == nullptr || source->fuelType.has_value();
        const bool tooLong = record.fuelType.size() > static_cast<std::size_t>(kFuelTypeTextWidth);
        if (ownFuelType && tooLong) record.fuelType = fieldFuelType(record.fuelType);
        if (matches[i].kind == FillMatchKind::Duplicate) {
            ++preview.duplicates;
            continue;
        }
        if (matches[i].kind == FillMatchKind::Conflict) {
            const std::size_t index = indexes.empty() ? i : indexes[i];
            ImportConflict conflict{index, matches[i].logIndex, log[matches[i].logIndex], std::move(record),
                                    settings.takeAllFromFile || settings.takeFromFile.contains(index)};
            conflict.incoming.serial = conflict.stored.serial;
            if (!ownFuelType) conflict.incoming.fuelType = conflict.stored.fuelType;
            preview.conflicts.push_back(std::move(conflict));
            continue;
        }
        if (source != nullptr ? source->missedBefore : hasMissedFillMark(record)) ++preview.missedFills;
        if (source != nullptr && source->invalidType) ++preview.invalidTypes;
        if (logHasEntries && record.date < lastLogDate) ++preview.olderThanLog;
        if (ownFuelType) {
            if (tooLong) ++preview.ownFuelTypesCut;
        } else {
            preview.withoutFuelType.push_back(preview.toImport.size());
        }
        preview.toImport.push_back(std::move(record));
    }
}

// The reading's stages, in thousandths of the whole: the cells take the most.
constexpr int kDecodedAt = 50;
constexpr int kCellsReadAt = 900;

}  // namespace

ImportFileBytes readImportFile(const std::string& path) {
    ImportFileBytes result;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        result.problem = ImportFileProblem::Missing;
    } else if (!std::filesystem::is_regular_file(status)) {
        result.problem = ImportFileProblem::NotRegular;
    } else if (const std::uintmax_t size = std::filesystem::file_size(path, error); error) {
        result.problem = ImportFileProblem::Unreadable;
    } else if (size > kMaxImportFileBytes) {
        result.problem = ImportFileProblem::TooLarge;
    } else {
        std::ifstream in(path, std::ios::binary);
        result.bytes.resize(static_cast<std::size_t>(size));
        in.read(result.bytes.data(), static_cast<std::streamsize>(size));
        if (!in || in.gcount() != static_cast<std::streamsize>(size))
            result.problem = ImportFileProblem::Unreadable;
        // A file that grew since its size was taken is held to what the size said.
        if (result.problem != ImportFileProblem::None) result.bytes.clear();
    }
    return result;
}

ImportSource readImportSource(std::string_view fileBytes, std::optional<ImportFormat> format,
                              const ImportProgress& progress) {
    ImportSource source;
    auto goOn = [&](int thousandths) {
        if (progress && !progress(thousandths)) source.cancelled = true;
        return !source.cancelled;
    };
    if (fileBytes.size() > kMaxImportFileBytes) {
        source.failure = kFileTooLarge;
        return source;
    }
    if (looksLikeLogFile(fileBytes)) {
        LogFileEntries log = readLogFileEntries(fileBytes);
        source.fromLog = true;
        source.failure = std::move(log.failure);
        source.damaged = log.damaged;
        source.logEntries = std::move(log.entries);
        goOn(kCellsReadAt);
        return source;
    }
    CsvTable table;
    if (workbookKind(fileBytes) != WorkbookKind::None) {
        WorkbookRows book = readWorkbookGbk(fileBytes);
        if (!book.ok()) {
            source.failure = std::move(book.failure);
            return source;
        }
        table.rows = std::move(book.rows);
    } else {
        const ImportText text = decodeImportFile(fileBytes);
        source.encoding = text.encoding;
        if (!goOn(kDecodedAt)) return source;
        const std::size_t size = std::max<std::size_t>(text.gbk.size(), 1);
        const char separator = guessSeparator(text.gbk);
        // Our own export's quotes all close: a line break in its cell is part of the
        // cell.
        const QuotedLines quotedLines =
            startsWithTankoraHeader(text.gbk, separator) ? QuotedLines::Trusted : QuotedLines::Checked;
        table = readCsv(
            text.gbk, separator,
            [&](std::size_t bytesRead) {
                return goOn(kDecodedAt + static_cast<int>(bytesRead * (kCellsReadAt - kDecodedAt) / size));
            },
            quotedLines);
    }
    switch (table.end) {
        case CsvEnd::Complete:
            break;
        case CsvEnd::Cancelled:
            return source;
        case CsvEnd::TooManyCells:
            source.failure = kTooManyCells;
            return source;
        case CsvEnd::OutOfMemory:
            source.failure = kFileTooLarge;
            return source;
    }
    if (!goOn(kCellsReadAt)) return source;
    SourceReading reading = readSourceRows(table.rows, format);
    source.format = reading.format;
    std::optional<SourceRows>& rows = reading.rows;
    if (!rows) {
        source.failure = kUnknownFormat;
        return source;
    }
    source.rows = std::move(*rows);
    return source;
}

ImportPreview planImport(const ImportSource& source, const ImportSettings& settings,
                         const std::vector<FuelRecord>& log) {
    ImportPreview preview;
    preview.encoding = source.encoding;
    preview.fromLog = source.fromLog;
    if (source.format) preview.format = *source.format;
    if (!source.ok()) {
        preview.failure = source.failure;
        return preview;
    }
    if (source.fromLog) {
        preview.fromLog = true;
        preview.damaged = source.damaged;
        preview.format = ImportFormat::TankoraExport;  // its values are taken as stored
        preview.unitsFromFile = true;
        preview.found = static_cast<int>(source.logEntries.size());
        std::vector<FuelRecord> incoming = source.logEntries;
        for (FuelRecord& r : incoming) r.serial = 0;
        addByTheSameFillRule(preview, settings, log, std::move(incoming), {});
        applyFuelType(preview, settings);
        return preview;
    }
    const SourceRows& rows = source.rows;
    preview.format = rows.format;
    // A car with two fuels: one tank at a time, in that tank's unit.
    const std::optional<SourceTank> tank = chosenTank(rows, settings.tank);
    const std::optional<VolumeUnit> fileVolumeUnit =
        tank && tank->volumeUnit ? tank->volumeUnit : rows.volumeUnit;
    preview.tanks = rows.tanks;
    preview.tank = tank ? tank->number : 0;
    preview.sourceNotes = sourceNotes(rows, tank);
    preview.unitsFromFile = rows.distanceUnit.has_value() && fileVolumeUnit.has_value();
    preview.distanceUnit =
        settings.distanceUnit.value_or(rows.distanceUnit.value_or(DistanceUnit::Kilometres));
    preview.volumeUnit = settings.volumeUnit.value_or(fileVolumeUnit.value_or(VolumeUnit::Litres));
    preview.found = static_cast<int>(rows.entries.size() + rows.rejected.size());
    preview.rejected = rows.rejected;
    // A car with two fuels: the other tanks' rows are counted and left out.
    std::vector<FuelRecord> records;
    std::vector<const SourceEntry*> recordSources;
    records.reserve(rows.entries.size());
    recordSources.reserve(rows.entries.size());
    for (const SourceEntry& e : rows.entries) {
        if (tank && e.tank != tank->number) {
            ++preview.otherTankRows;
            continue;
        }
        FuelRecord record = makeRecord(e, preview.format, preview.distanceUnit, preview.volumeUnit);
        if (std::optional<std::string> problem = valueProblem(e, record)) {
            preview.rejected.push_back({e.line, std::move(*problem)});
            continue;
        }
        records.push_back(std::move(record));
        recordSources.push_back(&e);
    }
    auto byLine = [](const RejectedRow& a, const RejectedRow& b) { return a.line < b.line; };
    if (!std::is_sorted(preview.rejected.begin(), preview.rejected.end(), byLine))
        std::stable_sort(preview.rejected.begin(), preview.rejected.end(), byLine);

    // Other logbooks write newest first as often as oldest first; our own export
    // keeps the stored order, so that it comes back as it went out. The order is
    // worked out on small keys; the records are moved once.
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (preview.format != ImportFormat::TankoraExport) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const FuelRecord& x = records[a];
            const FuelRecord& y = records[b];
            if (x.date != y.date) return x.date < y.date;
            return x.odometer < y.odometer;
        });
        // Exports double a row now and then: only a row equal in every value to one
        // before it is the same row again. Our own export's rows each carry their serial,
        // so no two of them are.
        std::set<RowKey> seen;
        std::erase_if(order, [&](std::size_t index) {
            const bool again = !seen.insert(rowKey(records[index], *recordSources[index])).second;
            if (again) ++preview.duplicates;
            return again;
        });
    }
    std::vector<FuelRecord> incoming;
    std::vector<const SourceEntry*> sources;
    incoming.reserve(order.size());
    sources.reserve(order.size());
    for (std::size_t index : order) {
        incoming.push_back(std::move(records[index]));
        sources.push_back(recordSources[index]);
    }
    addByTheSameFillRule(preview, settings, log, std::move(incoming), sources, order);
    applyFuelType(preview, settings);
    return preview;
}

void applyFuelType(ImportPreview& preview, const ImportSettings& settings) {
    if (!preview.ok()) return;
    const std::string fuelType = fieldFuelType(settings.fuelType);
    for (std::size_t index : preview.withoutFuelType) preview.toImport[index].fuelType = fuelType;
    const bool cut = fuelType.size() < settings.fuelType.size();
    preview.cutFuelTypes =
        preview.ownFuelTypesCut + (cut ? static_cast<int>(preview.withoutFuelType.size()) : 0);
    preview.warnings = warningsOf(preview);
}

ImportPreview previewImport(std::string_view fileBytes, const ImportSettings& settings,
                            const std::vector<FuelRecord>& log) {
    return planImport(readImportSource(fileBytes, settings.format), settings, log);
}
std::optional<std::vector<FuelRecord>> readLogEntries(FuelLogStore& store) {
    const std::int32_t count = store.recordCount();
    if (count == 0 && store.lastFailure() != StoreFailure::None) return std::nullopt;
    LogEntries read = readAllEntries(store, count, kAllFields);
    if (!read.complete()) return std::nullopt;
    return std::move(read.entries);
}

KeptCopy keepCopyBeforeImport(const std::string& databasePath) {
    return keepCopy(databasePath, KeptCopyKind::BeforeChange, "import");
}

namespace {

// The stored fields of an entry, the serial omitted: a rewrite keeps the record's own.
std::vector<OptionalFieldValue> valuesOf(const FuelRecord& r) {
    std::vector<OptionalFieldValue> values = fieldValuesOf(r);
    values.front() = std::nullopt;
    return values;
}

bool rewrite(FuelLogStore& store, std::size_t logIndex, const FuelRecord& values) {
    return store.goTo(static_cast<std::int32_t>(logIndex + 1)) &&
           store.position() == static_cast<std::int32_t>(logIndex) && store.modifyRecord(valuesOf(values));
}

// The log's versions written back over the file's, last first: the store has no change
// of many records in one step, so a failed import undoes its own.
void putBack(FuelLogStore& store, const std::vector<const ImportConflict*>& replaced) {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
        rewrite(store, (*it)->logIndex, (*it)->stored);
}

// Writes the file's version of each conflict taken over its stored entry, in place. On a
// failure, puts back those already written (`replaced` is then empty) and tells why.
StoreFailure replaceWithFileVersions(FuelLogStore& store, const std::vector<ImportConflict>& conflicts,
                                     std::vector<const ImportConflict*>& replaced) {
    for (const ImportConflict& conflict : conflicts) {
        if (!conflict.takeFile) continue;
        const bool written = rewrite(store, conflict.logIndex, conflict.incoming);
        const StoreFailure failure = store.lastFailure();
        // A rewrite that reached the file but not the disk is there all the same.
        if (written || failure == StoreFailure::WrittenNotSynced) replaced.push_back(&conflict);
        if (!written) {
            putBack(store, replaced);
            replaced.clear();
            return failure == StoreFailure::None ? StoreFailure::IoError : failure;
        }
    }
    return StoreFailure::None;
}

}  // namespace

ImportOutcome importIntoLog(const std::string& databasePath, FuelLogStore& store, std::string_view fileBytes,
                            const ImportSettings& settings, const KeepCopy& keepCopy) {
    ImportOutcome outcome;
    // From here to the close, no other process appends, purges or opens the log: what is
    // new, the copy and the serials are decided against the log that is appended to.
    if (!store.open(databasePath, OpenMode::Writing)) {
        outcome.storeFailure = store.lastFailure();
        outcome.result =
            outcome.storeFailure == StoreFailure::Locked ? ImportResult::LogBusy : ImportResult::OpenFailed;
        return outcome;
    }
    outcome.openRepairNotSynced = store.lastFailure() == StoreFailure::WrittenNotSynced;
    auto finish = [&](ImportResult result) {
        outcome.result = result;
        store.close(databasePath);
        return outcome;
    };
    const std::optional<std::vector<FuelRecord>> log = readLogEntries(store);
    if (!log) {
        outcome.storeFailure = store.lastFailure();
        return finish(outcome.storeFailure == StoreFailure::Locked ? ImportResult::LogBusy
                                                                   : ImportResult::Failed);
    }
    outcome.preview = previewImport(fileBytes, settings, *log);
    if (!outcome.preview.ok()) return finish(ImportResult::Refused);
    if (!outcome.preview.changesLog()) return finish(ImportResult::NothingToWrite);

    const KeptCopy copy = keepCopy(databasePath);
    if (!copy.made) {
        outcome.copyFailure = copy.failure;
        return finish(ImportResult::CopyFailed);
    }
    outcome.keptCopy = copy.path;

    std::vector<const ImportConflict*> replaced;
    outcome.storeFailure = replaceWithFileVersions(store, outcome.preview.conflicts, replaced);
    if (outcome.storeFailure != StoreFailure::None) {
        return finish(outcome.storeFailure == StoreFailure::Locked ? ImportResult::LogBusy
                                                                   : ImportResult::Failed);
    }
    outcome.replaced = static_cast<int>(replaced.size());
    // Within the same hold, so no other program reads the log with the old entries at its
    // end; the copy kept above is the log before every change. A file's version may move
    // an entry's date by up to a day, so a replacement may need it too.
    auto putInDateOrder = [&] {
        if ((outcome.preview.olderThanLog > 0 || outcome.replaced > 0) &&
            !store.sortByDate(nullptr, &outcome.movedByDate))
            outcome.sortFailure = store.lastFailure();
        return finish(ImportResult::Written);
    };
    if (outcome.preview.toImport.empty()) return putInDateOrder();

    std::vector<std::vector<OptionalFieldValue>> records;
    records.reserve(outcome.preview.toImport.size());
    // The serial is the record's position, as a save from the dialog makes it.
    double serial = static_cast<double>(log->size());
    for (const FuelRecord& r : outcome.preview.toImport) {
        serial += 1.0;
        std::vector<OptionalFieldValue> values = valuesOf(r);
        values[0] = FieldValue::ofReal(serial);
        records.push_back(std::move(values));
    }
    if (!store.addRecords(records)) {
        outcome.storeFailure = store.lastFailure();
        // Appended all the same, only not known to be on the disk: the replacements stay with it.
        if (outcome.storeFailure != StoreFailure::WrittenNotSynced) {
            putBack(store, replaced);
            outcome.replaced = 0;
        }
        return finish(outcome.storeFailure == StoreFailure::Locked ? ImportResult::LogBusy
                                                                   : ImportResult::Failed);
    }
    outcome.written = static_cast<int>(records.size());
    return putInDateOrder();
}

std::string_view distanceUnitName(DistanceUnit unit) {
    return unit == DistanceUnit::Miles ? kMilesName : kKilometresName;
}

std::string_view volumeUnitName(VolumeUnit unit) {
    switch (unit) {
        case VolumeUnit::UsGallons:
            return kUsGallonsName;
        case VolumeUnit::UkGallons:
            return kUkGallonsName;
        case VolumeUnit::Litres:
            break;
    }
    return kLitresName;
}

int ImportPreview::replacing() const {
    return static_cast<int>(std::count_if(conflicts.begin(), conflicts.end(),
                                          [](const ImportConflict& c) { return c.takeFile; }));
}

bool isTheLogItself(const std::string& sourcePath, const std::string& databasePath) {
    return isSameFile(sourcePath, databasePath);
}

std::string fillSummary(const FuelRecord& entry) {
    const std::string space = " ";
    return exportDateText(entry.date) + space + numberToText(entry.odometer) + space +
           std::string(kKilometresName) + space + numberToText(entry.litres) + space +
           std::string(kLitresName) + space + numberToText(entry.amount) + space + std::string(kYuanUnit) +
           space + std::string(entry.fullTank ? kFullTankHeader : kNotFull);
}

std::vector<std::string> previewLines(const ImportPreview& preview) {
    std::vector<std::string> lines;
    if (!preview.ok()) {
        lines.push_back(preview.failure);
        return lines;
    }
    const std::string entries(kEntriesUnit);
    lines.push_back(std::string(kPreviewFormat) +
                    std::string(preview.fromLog ? kLogFormatName : formatName(preview.format)));
    lines.push_back(std::string(kPreviewUnits) + std::string(distanceUnitName(preview.distanceUnit)) + ", " +
                    std::string(volumeUnitName(preview.volumeUnit)) +
                    std::string(preview.unitsFromFile ? kUnitsFromFile : kUnitsAssumed));
    lines.push_back(std::string(kPreviewFound) + numberToText(preview.found) + entries);
    lines.push_back(std::string(kPreviewToImport) +
                    numberToText(static_cast<std::int32_t>(preview.toImport.size())) + entries);
    lines.push_back(std::string(kPreviewDuplicates) + numberToText(preview.duplicates) + entries);
    if (!preview.conflicts.empty()) {
        lines.push_back(std::string(kPreviewConflicts) +
                        numberToText(static_cast<std::int32_t>(preview.conflicts.size())) + entries + ", " +
                        std::string(kPreviewReplaced) + numberToText(preview.replacing()) + entries);
        for (const ImportConflict& c : preview.conflicts) {
            lines.push_back("  " + std::string(kConflictStored) + fillSummary(c.stored) +
                            std::string(c.takeFile ? "" : kConflictKeepLog));
            lines.push_back("  " + std::string(kConflictIncoming) + fillSummary(c.incoming) +
                            std::string(c.takeFile ? kConflictTakeFile : ""));
        }
    }
    lines.push_back(std::string(kPreviewRejected) +
                    numberToText(static_cast<std::int32_t>(preview.rejected.size())) + entries);
    for (const RejectedRow& row : preview.rejected)
        lines.push_back("  " + std::string(kPreviewLine) + numberToText(row.line) +
                        std::string(kPreviewLineEnd) + row.reason);
    for (const std::string& warning : preview.warnings)
        lines.push_back(std::string(kPreviewWarnings) + warning);
    return lines;
}

}  // namespace tankora
