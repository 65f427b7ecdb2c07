#include "exchange/log_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "exchange/csv_table.h"
#include "exchange/exchange_texts.h"
#include "exchange/import_values.h"
#include "log/entry_reader.h"
#include "store/kept_copies.h"
#include "text/value_text.h"

namespace tankora {
namespace {

constexpr double kKilometresPerMile = 1.609344;
constexpr double kLitresPerUsGallon = 3.785411784;
constexpr double kLitresPerUkGallon = 4.54609;
constexpr double kDuplicateOdometerKm = 0.5;
constexpr int kMinutesPerDay = 1440;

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

// The calendar minute of a date-time, the key of the duplicate rule.
std::int64_t minuteOf(double date) {
    const DateTimeFields f = dateTimeFields(date);
    return static_cast<std::int64_t>(dateOnly(date)) * kMinutesPerDay + f.hour * 60 + f.minute;
}

// Entries already in the log, and those taken from the file so far, ordered by
// minute and odometer, so that a file of many fills in one minute stays n log
// n.
class DuplicateIndex {
public:
    explicit DuplicateIndex(const std::vector<FuelRecord>& log) {
        for (const FuelRecord& r : log)
            if (std::isfinite(r.odometer)) odometers_.emplace(minuteOf(r.date), r.odometer);
    }
    // Adds the entry unless some entry of the same minute has an odometer within
    // kDuplicateOdometerKm of it; whether it was added.
    bool addIfNew(const FuelRecord& r) {
        const double odometer = r.odometer;
        if (!std::isfinite(odometer)) return true;  // no distance to it is ever within reach
        const std::int64_t minute = minuteOf(r.date);
        // The difference grows with the stored odometer, so the first one not too
        // far below is the only one to test. Start a little lower than the bound,
        // for the rounding of the difference, and step up to it.
        const double below = odometer - kDuplicateOdometerKm - std::fabs(odometer) * 1e-12 - 1e-12;
        auto it = odometers_.lower_bound({minute, below});
        while (it != odometers_.end() && it->first == minute && it->second - odometer < -kDuplicateOdometerKm)
            ++it;
        if (it != odometers_.end() && it->first == minute &&
            std::fabs(it->second - odometer) <= kDuplicateOdometerKm)
            return false;
        odometers_.emplace_hint(it, minute, odometer);
        return true;
    }

private:
    std::set<std::pair<std::int64_t, double>> odometers_;
};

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
    if (p.invalidTypes > 0) warnings.push_back(countLine(p.invalidTypes, kWarnInvalidType));
    if (p.missedFills > 0) warnings.push_back(countLine(p.missedFills, kWarnMissedFills));
    if (p.olderThanLog > 0) warnings.push_back(countLine(p.olderThanLog, kWarnOlderThanLog));
    if (p.cutFuelTypes > 0) warnings.push_back(countLine(p.cutFuelTypes, kWarnFuelTypeCut));
    return warnings;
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
    const ImportText text = decodeImportFile(fileBytes);
    source.encoding = text.encoding;
    if (!goOn(kDecodedAt)) return source;
    const std::size_t size = std::max<std::size_t>(text.gbk.size(), 1);
    const char separator = guessSeparator(text.gbk);
    // Our own export's quotes all close: a line break in its cell is part of the
    // cell.
    const QuotedLines quotedLines =
        startsWithTankoraHeader(text.gbk, separator) ? QuotedLines::Trusted : QuotedLines::Checked;
    const CsvTable table = readCsv(
        text.gbk, separator,
        [&](std::size_t bytesRead) {
            return goOn(kDecodedAt + static_cast<int>(bytesRead * (kCellsReadAt - kDecodedAt) / size));
        },
        quotedLines);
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
    source.format = format ? format : recogniseFormat(table.rows);
    std::optional<SourceRows> rows;
    if (source.format) rows = readSourceRows(table.rows, *source.format);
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
    if (source.format) preview.format = *source.format;
    if (!source.ok()) {
        preview.failure = source.failure;
        return preview;
    }
    const SourceRows& rows = source.rows;
    preview.format = rows.format;
    preview.unitsFromFile = rows.distanceUnit.has_value() && rows.volumeUnit.has_value();
    preview.distanceUnit =
        settings.distanceUnit.value_or(rows.distanceUnit.value_or(DistanceUnit::Kilometres));
    preview.volumeUnit = settings.volumeUnit.value_or(rows.volumeUnit.value_or(VolumeUnit::Litres));
    preview.found = static_cast<int>(rows.entries.size() + rows.rejected.size());
    preview.rejected = rows.rejected;
    struct Candidate {
        FuelRecord record;
        const SourceEntry* source;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(rows.entries.size());
    for (const SourceEntry& e : rows.entries) {
        FuelRecord record = makeRecord(e, preview.format, preview.distanceUnit, preview.volumeUnit);
        if (std::optional<std::string> problem = valueProblem(e, record)) {
            preview.rejected.push_back({e.line, std::move(*problem)});
            continue;
        }
        candidates.push_back({std::move(record), &e});
    }
    auto byLine = [](const RejectedRow& a, const RejectedRow& b) { return a.line < b.line; };
    if (!std::is_sorted(preview.rejected.begin(), preview.rejected.end(), byLine))
        std::stable_sort(preview.rejected.begin(), preview.rejected.end(), byLine);

    // Other logbooks write newest first as often as oldest first; our own export
    // keeps the stored order, so that it comes back as it went out. The order is
    // worked out on small keys; the records are moved once.
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (preview.format != ImportFormat::TankoraExport) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const FuelRecord& x = candidates[a].record;
            const FuelRecord& y = candidates[b].record;
            if (x.date != y.date) return x.date < y.date;
            return x.odometer < y.odometer;
        });
    }
    DuplicateIndex seen(log);
    const bool logHasEntries = !log.empty();
    const double lastLogDate = logHasEntries ? log.back().date : 0.0;
    for (std::size_t index : order) {
        Candidate& c = candidates[index];
        if (!seen.addIfNew(c.record)) {
            ++preview.duplicates;
            continue;
        }
        if (c.source->missedBefore) ++preview.missedFills;
        if (c.source->invalidType) ++preview.invalidTypes;
        if (logHasEntries && c.record.date < lastLogDate) ++preview.olderThanLog;
        if (c.source->fuelType) {
            if (c.record.fuelType.size() > static_cast<std::size_t>(kFuelTypeTextWidth)) {
                ++preview.ownFuelTypesCut;
                c.record.fuelType = fieldFuelType(c.record.fuelType);
            }
        } else {
            preview.withoutFuelType.push_back(preview.toImport.size());
        }
        preview.toImport.push_back(std::move(c.record));
    }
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
    if (outcome.preview.toImport.empty()) return finish(ImportResult::NothingToWrite);

    const KeptCopy copy = keepCopy(databasePath);
    if (!copy.made) {
        outcome.copyFailure = copy.failure;
        return finish(ImportResult::CopyFailed);
    }
    outcome.keptCopy = copy.path;

    std::vector<std::vector<OptionalFieldValue>> records;
    records.reserve(outcome.preview.toImport.size());
    // The serial is the record's position, as a save from the dialog makes it.
    double serial = static_cast<double>(log->size());
    for (const FuelRecord& r : outcome.preview.toImport) {
        serial += 1.0;
        records.push_back({FieldValue::ofReal(serial), FieldValue::ofDateTime(r.date),
                           FieldValue::ofReal(r.odometer), FieldValue::ofReal(r.distance),
                           FieldValue::ofReal(r.litres), FieldValue::ofText(r.fuelType),
                           FieldValue::ofReal(r.amount), FieldValue::ofLogical(r.fullTank),
                           FieldValue::ofReal(r.consumptionEstimate), FieldValue::ofReal(r.unitPrice)});
    }
    if (!store.addRecords(records)) {
        outcome.storeFailure = store.lastFailure();
        return finish(outcome.storeFailure == StoreFailure::Locked ? ImportResult::LogBusy
                                                                   : ImportResult::Failed);
    }
    outcome.written = static_cast<int>(records.size());
    return finish(ImportResult::Written);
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

std::vector<std::string> previewLines(const ImportPreview& preview) {
    std::vector<std::string> lines;
    if (!preview.ok()) {
        lines.push_back(preview.failure);
        return lines;
    }
    const std::string entries(kEntriesUnit);
    lines.push_back(std::string(kPreviewFormat) + std::string(formatName(preview.format)));
    lines.push_back(std::string(kPreviewUnits) + std::string(distanceUnitName(preview.distanceUnit)) + ", " +
                    std::string(volumeUnitName(preview.volumeUnit)) +
                    std::string(preview.unitsFromFile ? kUnitsFromFile : kUnitsAssumed));
    lines.push_back(std::string(kPreviewFound) + numberToText(preview.found) + entries);
    lines.push_back(std::string(kPreviewToImport) +
                    numberToText(static_cast<std::int32_t>(preview.toImport.size())) + entries);
    lines.push_back(std::string(kPreviewDuplicates) + numberToText(preview.duplicates) + entries);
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
