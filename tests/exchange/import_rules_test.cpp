// The rules every import follows, whatever the format: duplicates, order, missed fills,
// entries older than the log, over-long fuel types.
#include <gtest/gtest.h>

#include "exchange/log_import.h"
#include "exchange_test_support.h"

namespace tankora {
namespace {

using testing::dateOf;
using testing::gbk;

const std::string kSheetHeader = "date,odometer,litres,amount,fuel type\n";

FuelRecord logEntry(double date, double odometer) {
    FuelRecord r;
    r.date = date;
    r.odometer = odometer;
    r.litres = 30;
    r.amount = 240;
    return r;
}

TEST(ImportRules, DuplicatesAreSameMinuteAndOdometerWithinHalfAKilometre) {
    const std::vector<FuelRecord> log{logEntry(dateOf(2024, 1, 1, 8, 0, 10), 1000.0)};
    const std::string file = kSheetHeader +
                             "2024-01-01 08:00:50,1000.5,30,240,\n"  // the log's entry: same minute, 0.5 km
                             "2024-01-01 08:01,1000,30,240,\n"      // the next minute
                             "2024-01-01 08:00,1000.6,30,240,\n"    // 0.6 km away
                             "2024-02-01 09:00,2000,30,240,\n"
                             "2024-02-01 09:00:30,1999.8,31,250,\n";  // earlier in the same file
    const ImportPreview p = previewImport(file, {}, log);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.found, 5);
    EXPECT_EQ(p.duplicates, 2);
    ASSERT_EQ(p.toImport.size(), 3u);
    EXPECT_EQ(p.toImport[0].odometer, 1000.6);
    EXPECT_EQ(p.toImport[1].odometer, 1000.0);
    EXPECT_EQ(p.toImport[2].odometer, 2000.0);  // its twin half a minute later is skipped

    // The same file again, against the log that now holds it: nothing new.
    std::vector<FuelRecord> after = log;
    after.insert(after.end(), p.toImport.begin(), p.toImport.end());
    const ImportPreview again = previewImport(file, {}, after);
    EXPECT_TRUE(again.toImport.empty());
    EXPECT_EQ(again.duplicates, 5);
}

TEST(ImportRules, AppendedOldestFirstByDateThenOdometer) {
    const std::string file = kSheetHeader +
                             "2024-03-01,3000,30,240,\n"
                             "2024-01-01,1200,30,240,\n"
                             "2024-01-01,1100,30,240,\n"
                             "2024-02-01,2000,30,240,\n";
    const ImportPreview p = previewImport(file, {}, {});
    ASSERT_EQ(p.toImport.size(), 4u);
    EXPECT_EQ(p.toImport[0].odometer, 1100);
    EXPECT_EQ(p.toImport[1].odometer, 1200);
    EXPECT_EQ(p.toImport[2].odometer, 2000);
    EXPECT_EQ(p.toImport[3].odometer, 3000);
}

TEST(ImportRules, MissedFillsKeptOrTheEntryAfterThemMadeNotFull) {
    const std::string file = testing::exchangeFixture("lubelogger_us.csv") + "4/10/2024,16000,12,44,0,True,True,,\n";
    ImportSettings settings;
    const ImportPreview kept = previewImport(file, settings, {});
    EXPECT_EQ(kept.missedFills, 1);
    ASSERT_EQ(kept.toImport.size(), 3u);
    EXPECT_TRUE(kept.toImport[2].fullTank);
    EXPECT_EQ(kept.warnings.size(), 1u);

    settings.missedFills = MissedFillChoice::NotFullAfterMissed;
    const ImportPreview hidden = previewImport(file, settings, {});
    EXPECT_FALSE(hidden.toImport[2].fullTank);
    EXPECT_TRUE(hidden.toImport[1].fullTank);
    EXPECT_EQ(hidden.warnings.size(), 2u);
}

TEST(ImportRules, EntriesOlderThanTheLogsLastAreCounted) {
    const std::vector<FuelRecord> log{logEntry(dateOf(2024, 1, 15), 5000)};
    const std::string file = kSheetHeader + "2024-01-10,4000,30,240,\n2024-01-20,6000,30,240,\n";
    const ImportPreview p = previewImport(file, {}, log);
    EXPECT_EQ(p.olderThanLog, 1);
    EXPECT_EQ(p.warnings.size(), 1u);
}

TEST(ImportRules, FuelTypesOfTheSourceAndFromThePreview) {
    const std::string longType = "Premium unleaded 98 octane";  // 26 bytes, the field holds 20
    const std::string file = kSheetHeader + "2024-01-10,4000,30,240," + longType + "\n2024-01-20,6000,30,240,\n";
    ImportSettings settings;
    settings.fuelType = gbk("柴油");
    const ImportPreview p = previewImport(file, settings, {});
    ASSERT_EQ(p.toImport.size(), 2u);
    EXPECT_EQ(p.toImport[0].fuelType, longType);  // the store cuts it, as it cuts the dialog's
    EXPECT_EQ(p.toImport[1].fuelType, gbk("柴油"));
    EXPECT_EQ(p.cutFuelTypes, 1);
}

TEST(ImportRules, AValueThatCannotBeReadRejectsItsRowAndNeverBecomesZero) {
    const std::string file = kSheetHeader +
                             "2024-01-10,4000,30,240,\n"
                             "2024-01-11,,30,240,\n"
                             "2024-01-12,4100,3O,240,\n"
                             "2024-02-30,4200,30,240,\n"
                             "2024-01-13,4300,,,\n";
    const ImportPreview p = previewImport(file, {}, {});
    EXPECT_EQ(p.found, 5);
    EXPECT_EQ(p.toImport.size(), 1u);
    ASSERT_EQ(p.rejected.size(), 4u);
    EXPECT_EQ(p.rejected[0].line, 3);
    EXPECT_EQ(p.rejected[1].line, 4);
    EXPECT_EQ(p.rejected[2].line, 5);
    EXPECT_EQ(p.rejected[3].line, 6);
}

}  // namespace
}  // namespace tankora
