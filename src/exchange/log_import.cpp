#include "exchange/log_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "exchange/csv_table.h"
#include "exchange/exchange_texts.h"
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

// Entries already in the log, and those taken from the file so far, by minute.
class DuplicateIndex {
public:
    explicit DuplicateIndex(const std::vector<FuelRecord>& log) {
        for (const FuelRecord& r : log) add(r);
    }
    bool contains(const FuelRecord& r) const {
        const auto [first, last] = odometers_.equal_range(minuteOf(r.date));
        for (auto it = first; it != last; ++it)
            if (std::fabs(it->second - r.odometer) <= kDuplicateOdometerKm) return true;
        return false;
    }
    void add(const FuelRecord& r) { odometers_.emplace(minuteOf(r.date), r.odometer); }

private:
    std::unordered_multimap<std::int64_t, double> odometers_;
};

// One source row made into the entry the dialog would have stored.
FuelRecord makeRecord(const SourceEntry& e, ImportFormat format, DistanceUnit distanceUnit, VolumeUnit volumeUnit,
                      const ImportSettings& settings) {
    FuelRecord r;
    r.date = e.date;
    r.fullTank = e.full;
    if (format == ImportFormat::TankoraExport) {  // every stored value as written
        r.odometer = e.odometer;
        r.distance = e.distance.value_or(0.0);
        r.litres = e.volume;
        r.fuelType = e.fuelType.value_or(std::string());
        r.amount = e.total.value_or(0.0);
        r.consumptionEstimate = e.consumptionEstimate.value_or(0.0);
        r.unitPrice = e.unitPrice.value_or(0.0);
        return r;
    }
    r.odometer = distanceUnit == DistanceUnit::Miles ? roundTo(e.odometer * kKilometresPerMile, 1) : e.odometer;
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
    r.fuelType = e.fuelType.value_or(settings.fuelType);
    return r;
}

std::string countLine(int count, std::string_view text) { return numberToText(count) + " " + std::string(text); }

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
        if (!in || in.gcount() != static_cast<std::streamsize>(size)) result.problem = ImportFileProblem::Unreadable;
        // A file that grew since its size was taken is held to what the size said.
        if (result.problem != ImportFileProblem::None) result.bytes.clear();
    }
    return result;
}

ImportPreview previewImport(std::string_view fileBytes, const ImportSettings& settings,
                            const std::vector<FuelRecord>& log) {
    ImportPreview preview;
    if (fileBytes.size() > kMaxImportFileBytes) {
        preview.failure = kFileTooLarge;
        return preview;
    }
    const ImportText text = decodeImportFile(fileBytes);
    preview.encoding = text.encoding;
    const CsvTable table = readCsv(text.gbk, guessSeparator(text.gbk));
    if (!table.complete) {
        preview.failure = kFileTooLarge;
        return preview;
    }
    const std::vector<CsvRow>& rows = table.rows;
    const std::optional<ImportFormat> format = settings.format ? settings.format : recogniseFormat(rows);
    std::optional<SourceRows> source;
    if (format) source = readSourceRows(rows, *format);
    if (!source) {
        preview.failure = kUnknownFormat;
        if (format) preview.format = *format;
        return preview;
    }
    preview.format = source->format;
    preview.unitsFromFile = source->distanceUnit.has_value() && source->volumeUnit.has_value();
    preview.distanceUnit = settings.distanceUnit.value_or(source->distanceUnit.value_or(DistanceUnit::Kilometres));
    preview.volumeUnit = settings.volumeUnit.value_or(source->volumeUnit.value_or(VolumeUnit::Litres));
    preview.found = static_cast<int>(source->entries.size() + source->rejected.size());
    preview.rejected = std::move(source->rejected);
    std::sort(preview.rejected.begin(), preview.rejected.end(),
              [](const RejectedRow& a, const RejectedRow& b) { return a.line < b.line; });

    struct Candidate {
        FuelRecord record;
        const SourceEntry* source;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(source->entries.size());
    for (const SourceEntry& e : source->entries) {
        candidates.push_back({makeRecord(e, preview.format, preview.distanceUnit, preview.volumeUnit, settings), &e});
    }
    // Other logbooks write newest first as often as oldest first; our own export keeps
    // the stored order, so that it comes back as it went out.
    if (preview.format != ImportFormat::TankoraExport) {
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.record.date != b.record.date) return a.record.date < b.record.date;
            return a.record.odometer < b.record.odometer;
        });
    }
    DuplicateIndex seen(log);
    const bool logHasEntries = !log.empty();
    const double lastLogDate = logHasEntries ? log.back().date : 0.0;
    for (Candidate& c : candidates) {
        if (seen.contains(c.record)) {
            ++preview.duplicates;
            continue;
        }
        seen.add(c.record);
        if (c.source->missedBefore) {
            ++preview.missedFills;
            if (settings.missedFills == MissedFillChoice::NotFullAfterMissed) c.record.fullTank = false;
        }
        if (c.source->invalidType) ++preview.invalidTypes;
        if (c.record.fuelType.size() > static_cast<std::size_t>(kFuelTypeTextWidth)) ++preview.cutFuelTypes;
        if (logHasEntries && c.record.date < lastLogDate) ++preview.olderThanLog;
        preview.toImport.push_back(std::move(c.record));
    }

    if (preview.invalidTypes > 0) preview.warnings.push_back(countLine(preview.invalidTypes, kWarnInvalidType));
    if (preview.missedFills > 0) {
        preview.warnings.push_back(countLine(preview.missedFills, kWarnMissedFills));
        if (settings.missedFills == MissedFillChoice::NotFullAfterMissed)
            preview.warnings.push_back(countLine(preview.missedFills, kWarnNotFullAfterMissed));
    }
    if (preview.olderThanLog > 0) preview.warnings.push_back(countLine(preview.olderThanLog, kWarnOlderThanLog));
    if (preview.cutFuelTypes > 0) preview.warnings.push_back(countLine(preview.cutFuelTypes, kWarnFuelTypeCut));
    return preview;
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
        outcome.result = outcome.storeFailure == StoreFailure::Locked ? ImportResult::LogBusy : ImportResult::OpenFailed;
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
        return finish(outcome.storeFailure == StoreFailure::Locked ? ImportResult::LogBusy : ImportResult::Failed);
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
        records.push_back({FieldValue::ofReal(serial), FieldValue::ofDateTime(r.date), FieldValue::ofReal(r.odometer),
                           FieldValue::ofReal(r.distance), FieldValue::ofReal(r.litres), FieldValue::ofText(r.fuelType),
                           FieldValue::ofReal(r.amount), FieldValue::ofLogical(r.fullTank),
                           FieldValue::ofReal(r.consumptionEstimate), FieldValue::ofReal(r.unitPrice)});
    }
    if (!store.addRecords(records)) {
        outcome.storeFailure = store.lastFailure();
        return finish(outcome.storeFailure == StoreFailure::Locked ? ImportResult::LogBusy : ImportResult::Failed);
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
    lines.push_back(std::string(kPreviewToImport) + numberToText(static_cast<std::int32_t>(preview.toImport.size())) +
                    entries);
    lines.push_back(std::string(kPreviewDuplicates) + numberToText(preview.duplicates) + entries);
    lines.push_back(std::string(kPreviewRejected) + numberToText(static_cast<std::int32_t>(preview.rejected.size())) +
                    entries);
    for (const RejectedRow& row : preview.rejected)
        lines.push_back("  " + std::string(kPreviewLine) + numberToText(row.line) + std::string(kPreviewLineEnd) + row.reason);
    for (const std::string& warning : preview.warnings) lines.push_back(std::string(kPreviewWarnings) + warning);
    return lines;
}

}  // namespace tankora
