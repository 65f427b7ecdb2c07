// The import's reading of any bytes as every format: no crash, hang or sanitizer report,
// and the preview's counts always add up.
#include <cstdint>
#include <string_view>

#include "exchange/log_export.h"
#include "exchange/log_import.h"
#include "fuzz_check.h"

namespace {

using namespace tankora;

void checkPreview(const ImportPreview& preview) {
    if (!preview.ok()) {
        FUZZ_CHECK(preview.toImport.empty());
        return;
    }
    // Every row found is imported, skipped as a duplicate, a conflict with the log, a row
    // of another tank, or rejected.
    const std::size_t accounted = preview.toImport.size() + static_cast<std::size_t>(preview.duplicates) +
                                  preview.conflicts.size() + static_cast<std::size_t>(preview.otherTankRows) +
                                  preview.rejected.size();
    FUZZ_CHECK(accounted == static_cast<std::size_t>(preview.found));
    int line = 0;
    for (const RejectedRow& row : preview.rejected) {
        FUZZ_CHECK(row.line >= line && row.line >= 1);
        FUZZ_CHECK(!row.reason.empty());
        line = row.line;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FuelRecord existing;
    existing.date = 45000.5;
    existing.odometer = 1000;
    const std::vector<FuelRecord> log{existing};

    const ImportPreview recognised = previewImport(bytes, {}, log);
    checkPreview(recognised);
    for (ImportFormat format : importFormats()) {
        ImportSettings settings;
        settings.format = format;
        settings.distanceUnit = DistanceUnit::Miles;
        settings.volumeUnit = VolumeUnit::UkGallons;
        checkPreview(previewImport(bytes, settings, log));
    }
    // Whatever was read comes back whole through the export.
    if (recognised.ok() && !recognised.toImport.empty()) {
        const ImportPreview again = previewImport(exportLog(recognised.toImport), {}, {});
        FUZZ_CHECK(again.ok() && again.format == ImportFormat::TankoraExport);
        FUZZ_CHECK(again.rejected.empty());
        FUZZ_CHECK(again.toImport.size() == recognised.toImport.size());
    }
    return 0;
}
