// Each kind of file, in its own layout, with its awkward cases: what the preview finds
// and the entries it would append.
#include <gtest/gtest.h>

#include <algorithm>

#include "exchange/exchange_texts.h"
#include "exchange/log_import.h"
#include "exchange_test_support.h"

namespace tankora {
namespace {

using testing::dateOf;
using testing::exchangeFixture;
using testing::gbk;

// One entry as the test expects it; every value is compared exactly, so each expected number is
// the rounded figure the import stores, not the raw one from the fixture.
struct Expected {
    double date;
    double odometer;
    double litres;
    double amount;
    double unitPrice;
    bool full;
    std::string fuelType;  // UTF-8
};

// Checks the entries in order, so a preview that sorts differently fails even with the same set of
// entries.
void expectEntries(const ImportPreview& preview, const std::vector<Expected>& expected) {
    ASSERT_EQ(preview.toImport.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FuelRecord& r = preview.toImport[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(r.date, e.date);
        EXPECT_EQ(r.odometer, e.odometer);
        EXPECT_EQ(r.litres, e.litres);
        EXPECT_EQ(r.amount, e.amount);
        EXPECT_EQ(r.unitPrice, e.unitPrice);
        EXPECT_EQ(r.fullTank, e.full);
        // The records hold GBK bytes, so the expected UTF-8 text is converted before comparing.
        EXPECT_EQ(r.fuelType, gbk(e.fuelType));
        // An import never fills in the distance, whatever the source holds.
        EXPECT_EQ(r.distance, 0.0);
        // 0, or the mark of the fills the source says were missed before this one
        EXPECT_TRUE(r.consumptionEstimate == 0.0 || r.consumptionEstimate == kMissedFillMark);
    }
    // Each missed fill must show up as the mark on exactly one entry, so the marked entries are
    // counted and compared with the preview's own count.
    const auto marked = std::count_if(preview.toImport.begin(), preview.toImport.end(),
                                      [](const FuelRecord& r) { return hasMissedFillMark(r); });
    EXPECT_EQ(marked, preview.missedFills);
}

// Previews against an empty log, so nothing here is a duplicate or older than the log.
ImportPreview preview(const std::string& fixture, ImportSettings settings = {}) {
    return previewImport(exchangeFixture(fixture), settings, {});
}

TEST(ImportFormats, FuelioBackupInMilesAndUsGallonsFromTheVehicleRow) {
    const ImportPreview p = preview("fuelio_sync.csv");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.format, ImportFormat::Fuelio);
    EXPECT_EQ(p.distanceUnit, DistanceUnit::Miles);
    EXPECT_EQ(p.volumeUnit, VolumeUnit::UsGallons);
    EXPECT_TRUE(p.unitsFromFile);
    EXPECT_EQ(p.found, 4);  // the Costs section is not read
    ASSERT_EQ(p.rejected.size(), 1u);
    // Rejected rows keep the line number of the source file, and their reason quotes the cell that
    // could not be read.
    EXPECT_EQ(p.rejected[0].line, 9);
    EXPECT_EQ(p.rejected[0].reason,
              std::string(kBadOdometer) + std::string(kOpenBracket) + "ten" + std::string(kCloseBracket));
    EXPECT_EQ(p.missedFills, 1);
    // miles x 1.609344 to 1 place; gallons x 3.785411784 to 2; a per-gallon price / the
    // factor to 3.
    expectEntries(p, {{dateOf(2023, 5, 1, 8, 30), 16093.4, 37.85, 35.0, 0.925, true, "93"},
                      {dateOf(2023, 5, 10, 18, 5), 16576.2, 35.96, 33.25, 0.925, true, "93"},
                      {dateOf(2023, 5, 20), 17075.1, 18.93, 17.5, 0.925, false, "93"}});
}

// The file lists its newest fill first, but the expected entries run oldest first; every entry
// takes the 92 given in the settings.
TEST(ImportFormats, FuellyWebNewestFirstWithLeadingSpacesInTheHeader) {
    ImportSettings settings;
    settings.fuelType = gbk("92");
    const ImportPreview p = preview("fuelly_web.csv", settings);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.format, ImportFormat::FuellyWeb);
    EXPECT_EQ(p.distanceUnit, DistanceUnit::Kilometres);
    EXPECT_EQ(p.volumeUnit, VolumeUnit::Litres);
    EXPECT_EQ(p.found, 3);
    EXPECT_EQ(p.missedFills, 1);
    // Only a unit price: the amount is litres x price to 2 places.
    expectEntries(p, {{dateOf(2024, 1, 20), 11580, 20.0, 160.0, 8.0, false, "92"},
                      {dateOf(2024, 2, 5), 12100, 30.12, 237.95, 7.9, true, "92"},
                      {dateOf(2024, 2, 20), 12600, 36.0, 282.6, 7.85, true, "92"}});
}

TEST(ImportFormats, FuellyImperialAccount) {
    const ImportPreview p = preview("fuelly_imperial.csv");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.distanceUnit, DistanceUnit::Miles);
    EXPECT_EQ(p.volumeUnit, VolumeUnit::UsGallons);
    expectEntries(p, {{dateOf(2024, 3, 2), 8529.5, 37.85, 35.99, 0.951, true, "93"}});
}

TEST(ImportFormats, LubeLoggerInAGermanCultureWithQuotedCommasAndLineBreaks) {
    const ImportPreview p = preview("lubelogger_de.csv");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.format, ImportFormat::LubeLogger);
    // The units are not read from this file, so the values pass through unconverted unless the
    // settings name other units.
    EXPECT_FALSE(p.unitsFromFile);
    EXPECT_EQ(p.found, 3);
    EXPECT_TRUE(p.rejected.empty());
    EXPECT_EQ(p.missedFills, 1);
    // No unit price: amount / litres to 3 places.
    expectEntries(p, {{dateOf(2024, 3, 7), 15000, 40.5, 68.85, 1.7, true, "93"},
                      {dateOf(2024, 3, 21), 15620, 38.25, 65.03, 1.7, true, "93"},
                      {dateOf(2024, 4, 2), 16100, 20, 34, 1.7, false, "93"}});
}

TEST(ImportFormats, LubeLoggerInAUsCultureWithGroupedThousands) {
    const ImportPreview p = preview("lubelogger_us.csv");
    ASSERT_TRUE(p.ok());
    expectEntries(p, {{dateOf(2024, 3, 15), 15300, 12.5, 45.0, 3.6, true, "93"},
                      {dateOf(2024, 3, 28), 15650, 11.75, 42.3, 3.6, true, "93"}});
}

TEST(ImportFormats, LubeLoggerUnitsChangedInThePreview) {
    ImportSettings settings;
    settings.distanceUnit = DistanceUnit::Miles;
    settings.volumeUnit = VolumeUnit::UkGallons;
    const ImportPreview p = preview("lubelogger_us.csv", settings);
    ASSERT_TRUE(p.ok());
    EXPECT_FALSE(p.unitsFromFile);
    // The settings override the units without unitsFromFile turning true; for example, 15300 miles
    // gives 24622.96, stored as 24623.0, and 12.5 UK gallons gives 56.83 litres, so 45 / 56.83
    // gives 0.792.
    expectEntries(p, {{dateOf(2024, 3, 15), 24623.0, 56.83, 45.0, 0.792, true, "93"},
                      {dateOf(2024, 3, 28), 25186.2, 53.42, 42.3, 0.792, true, "93"}});
}

TEST(ImportFormats, SpritmonitorTypesAndDecimalCommas) {
    const ImportPreview p = preview("spritmonitor.csv");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.format, ImportFormat::Spritmonitor);
    // The row with the invalid type is still among the four entries; it is counted, not rejected.
    EXPECT_EQ(p.invalidTypes, 1);
    EXPECT_EQ(p.warnings.size(), 2u);  // the invalid type, and the amounts taken in EUR
    expectEntries(p, {{dateOf(2024, 1, 2), 20000, 45.5, 72.8, 1.6, true, "93"},
                      {dateOf(2024, 1, 16), 20600, 41.2, 65.92, 1.6, true, "93"},
                      {dateOf(2024, 1, 30), 21100, 20, 33, 1.65, false, "93"},
                      {dateOf(2024, 2, 12), 21700, 38, 61.56, 1.62, false, "93"}});
}

// The GBK and UTF-16 sheets must decode to these same entries.
const std::vector<Expected> kSheetEntries{
    {dateOf(2024, 2, 1), 30800, 38.2, 305.6, 8, true, "93"},
    {dateOf(2024, 3, 5), 31700, 35.5, 284, 8, false, "92"},
    {dateOf(2024, 3, 20, 18, 30), 32150.5, 40.12, 320.96, 8, true, "95"},
};

TEST(ImportFormats, HandKeptSheetInGbkWithChineseHeaders) {
    const ImportPreview p = preview("sheet_gbk.csv");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.encoding, SourceEncoding::Gbk);
    EXPECT_EQ(p.format, ImportFormat::Spreadsheet);
    EXPECT_EQ(p.found, 4);
    ASSERT_EQ(p.rejected.size(), 1u);
    EXPECT_EQ(p.rejected[0].line, 4);
    // The reason is compared in GBK, the encoding the preview keeps its texts in.
    EXPECT_EQ(p.rejected[0].reason, gbk("加油量无法读取（abc）"));
    expectEntries(p, kSheetEntries);
}

TEST(ImportFormats, TheSameSheetInUtf16WithTabs) {
    const ImportPreview p = preview("sheet_utf16.csv");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.encoding, SourceEncoding::Utf16LittleEndian);
    // A different encoding and separator leave both the rejected row and the entries unchanged.
    EXPECT_EQ(p.rejected.size(), 1u);
    expectEntries(p, kSheetEntries);
}

TEST(ImportFormats, EnglishSheetWithSemicolonsAndAQuotedFuelType) {
    const ImportPreview p = preview("sheet_english.csv");
    ASSERT_TRUE(p.ok());
    // The quoted cell keeps its semicolon even though the semicolon is the separator.
    expectEntries(p, {{dateOf(2024, 1, 5, 7, 45), 1000, 30.5, 244, 8, true, "98; premium"},
                      {dateOf(2024, 1, 20), 1420, 28, 226.8, 8.1, false, "98"}});
}

TEST(ImportFormats, AFileOfNoKnownKindIsRefusedWithAMessage) {
    const ImportPreview p = preview("not_a_log.csv");
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.failure, std::string(kUnknownFormat));
    // Empty input is refused too, rather than previewed as a file with no rows.
    EXPECT_FALSE(previewImport("", {}, {}).ok());
    // A format forced on a file of another kind finds its columns missing.
    ImportSettings forced;
    forced.format = ImportFormat::Spritmonitor;
    // A forced format is not replaced by detection.
    EXPECT_FALSE(preview("fuelly_web.csv", forced).ok());
}

}  // namespace
}  // namespace tankora
