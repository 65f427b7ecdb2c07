// The rules every import follows, whatever the format: duplicates, order, missed fills,
// entries older than the log, over-long fuel types.
#include <gtest/gtest.h>

#include <cmath>

#include "exchange/exchange_texts.h"
#include "exchange/log_import.h"
#include "exchange_test_support.h"
#include "text/number_text.h"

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
    r.fullTank = true;  // as a sheet row without a full column
    return r;
}

TEST(ImportRules, TheSameFillIsWithinHalfAKilometreAndADayAndAnswersForOneRowOnly) {
    const std::vector<FuelRecord> log{logEntry(dateOf(2024, 1, 1, 8, 0, 10), 1000.0)};
    const std::string file = kSheetHeader +
                             "2024-01-01 08:00:50,1000.5,30,240,\n"  // the log's entry: 0.5 km, equal values
                             "2024-01-01 08:01,1000,30,240,\n"    // the log's entry answers for one row only
                             "2024-01-01 08:00,1000.6,30,240,\n"  // 0.6 km away
                             "2024-02-01 09:00,2000,30,240,\n"
                             "2024-02-01 09:00:30,1999.8,31,250,\n";  // another fill at that pump
    const ImportPreview p = previewImport(file, {}, log);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.found, 5);
    EXPECT_EQ(p.duplicates, 1);
    EXPECT_TRUE(p.conflicts.empty());
    ASSERT_EQ(p.toImport.size(), 4u);
    EXPECT_EQ(p.toImport[0].odometer, 1000.6);
    EXPECT_EQ(p.toImport[1].odometer, 1000.0);
    EXPECT_EQ(p.toImport[2].odometer, 2000.0);
    EXPECT_EQ(p.toImport[3].odometer,
              1999.8);  // rows of one file are one fill only when equal in every value

    // The same file again, against the log that now holds it: nothing new.
    std::vector<FuelRecord> after = log;
    after.insert(after.end(), p.toImport.begin(), p.toImport.end());
    const ImportPreview again = previewImport(file, {}, after);
    EXPECT_TRUE(again.toImport.empty());
    EXPECT_TRUE(again.conflicts.empty());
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

// The log keeps "fills before this one were not logged" in field 9; the full flag stays
// as the file has it.
TEST(ImportRules, AMissedFillIsStoredAsTheMarkOnTheEntryAfterIt) {
    const std::string file =
        testing::exchangeFixture("lubelogger_us.csv") + "4/10/2024,16000,12,44,0,True,True,,\n";
    const ImportPreview p = previewImport(file, {}, {});
    EXPECT_EQ(p.missedFills, 1);
    ASSERT_EQ(p.toImport.size(), 3u);
    EXPECT_TRUE(p.toImport[2].fullTank);
    EXPECT_EQ(p.toImport[2].consumptionEstimate, kMissedFillMark);
    EXPECT_EQ(p.toImport[0].consumptionEstimate, 0.0);
    EXPECT_EQ(p.toImport[1].consumptionEstimate, 0.0);
    EXPECT_EQ(p.warnings.size(), 1u);
}

TEST(ImportRules, EntriesOlderThanTheLogsLastAreCounted) {
    const std::vector<FuelRecord> log{logEntry(dateOf(2024, 1, 15), 5000)};
    const std::string file = kSheetHeader + "2024-01-10,4000,30,240,\n2024-01-20,6000,30,240,\n";
    const ImportPreview p = previewImport(file, {}, log);
    EXPECT_EQ(p.olderThanLog, 1);
    ASSERT_EQ(p.warnings.size(), 1u);
    EXPECT_EQ(p.warnings[0], gbk("1 条较早的记录将按日期插入"));
}

TEST(ImportRules, FuelTypesOfTheSourceAndFromThePreview) {
    const std::string longType = "Premium unleaded 98 octane";  // 26 bytes, the field holds 20
    const std::string file =
        kSheetHeader + "2024-01-10,4000,30,240," + longType + "\n2024-01-20,6000,30,240,\n";
    ImportSettings settings;
    settings.fuelType = gbk("柴油");
    const ImportPreview p = previewImport(file, settings, {});
    ASSERT_EQ(p.toImport.size(), 2u);
    EXPECT_EQ(p.toImport[0].fuelType, longType.substr(0, 20));
    EXPECT_EQ(p.toImport[1].fuelType, gbk("柴油"));
    EXPECT_EQ(p.cutFuelTypes, 1);
}

TEST(ImportRules, AFuelTypeIsCutToTheFieldWhereACharacterStarts) {
    // 21 bytes whose twentieth is the first half of 醇: the cut keeps 19.
    const std::string ownType = gbk("95#高标号无铅汽油乙醇");
    ASSERT_EQ(ownType.size(), 21u);
    const std::string file =
        kSheetHeader + "2024-01-10,4000,30,240,95#高标号无铅汽油乙醇\n2024-01-20,6000,30,240,\n";
    ImportSettings settings;
    settings.fuelType = gbk("0号柴油（国六标准）冬季");  // 23 bytes: the twentieth is half of 冬
    const ImportPreview p = previewImport(file, settings, {});
    ASSERT_EQ(p.toImport.size(), 2u);
    EXPECT_EQ(p.toImport[0].fuelType, ownType.substr(0, 19));
    EXPECT_EQ(p.toImport[1].fuelType, gbk("0号柴油（国六标准）"));
    EXPECT_EQ(p.cutFuelTypes, 2);
}

TEST(ImportRules, AnotherFuelTypeIsAppliedWithoutReadingTheFileAgain) {
    const std::string file =
        kSheetHeader + "2024-01-10,4000,30,240,98\n2024-01-20,6000,30,240,\n" + "2024-01-30,8000,30,240,\n";
    int progressCalls = 0;
    const ImportSource source =
        readImportSource(file, std::nullopt, [&](int) { return ++progressCalls > 0; });
    ASSERT_TRUE(source.ok());
    EXPECT_GT(progressCalls, 0);
    ImportSettings settings;
    settings.fuelType = "92";
    ImportPreview p = planImport(source, settings, {});
    EXPECT_EQ(p.withoutFuelType.size(), 2u);
    settings.fuelType = "Super Plus 98 octane E5";  // 23 bytes
    applyFuelType(p, settings);
    ASSERT_EQ(p.toImport.size(), 3u);
    EXPECT_EQ(p.toImport[0].fuelType, "98");
    EXPECT_EQ(p.toImport[1].fuelType, "Super Plus 98 octane");
    EXPECT_EQ(p.toImport[2].fuelType, "Super Plus 98 octane");
    EXPECT_EQ(p.cutFuelTypes, 2);
    ASSERT_EQ(p.warnings.size(), 1u);
    settings.fuelType = "95";
    applyFuelType(p, settings);
    EXPECT_EQ(p.toImport[2].fuelType, "95");
    EXPECT_EQ(p.cutFuelTypes, 0);
    EXPECT_TRUE(p.warnings.empty());
    // The same as a preview made from the start.
    const ImportPreview whole = previewImport(file, settings, {});
    ASSERT_EQ(whole.toImport.size(), p.toImport.size());
    for (std::size_t i = 0; i < whole.toImport.size(); ++i)
        EXPECT_EQ(whole.toImport[i].fuelType, p.toImport[i].fuelType);
}

TEST(ImportRules, ReadingStopsWhenTheProgressSaysSo) {
    std::string file = kSheetHeader;
    while (file.size() < (1u << 20)) file += "2024-01-10,4000,30,240,98\n";
    const ImportSource source =
        readImportSource(file, std::nullopt, [](int thousandths) { return thousandths < 100; });
    EXPECT_TRUE(source.cancelled);
    EXPECT_FALSE(source.ok());
    EXPECT_TRUE(source.failure.empty());
}

// Small cases of the inputs that once took time with the square of their size.
TEST(ImportRules, ManyFillsInOneMinuteAreEachTestedAgainstTheirNeighbours) {
    std::string file = kSheetHeader;
    // 0.0, 0.3, 0.6, ... km in one minute: rows of one file are never the same fill unless
    // equal, and the log's one entry answers for the one nearest it, 1011.7.
    for (int i = 0; i < 40; ++i) file += "2024-01-01 08:00," + numberToText(1000.0 + i * 0.3) + ",30,240,\n";
    std::vector<FuelRecord> log{logEntry(dateOf(2024, 1, 1, 8, 0), 1000.0 + 40 * 0.3)};
    const ImportPreview p = previewImport(file, {}, log);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.found, 40);
    ASSERT_EQ(p.toImport.size(), 39u);
    for (std::size_t i = 0; i < p.toImport.size(); ++i)
        EXPECT_NEAR(p.toImport[i].odometer, 1000.0 + i * 0.3, 1e-9);
    EXPECT_EQ(p.duplicates, 1);
    // Readings that are not numbers never match, and never break the order.
    const std::vector<FuelRecord> strange{logEntry(dateOf(2024, 1, 1, 8, 0), std::nan("")),
                                          logEntry(dateOf(2024, 1, 1, 8, 0), HUGE_VAL)};
    EXPECT_EQ(previewImport(kSheetHeader + "2024-01-01 08:00,1000,30,240,\n", {}, strange).duplicates, 0);
}

TEST(ImportRules, HeaderWordsInManyBracketsAreFoundOutsideThem) {
    std::string brackets;
    for (int i = 0; i < 200; ++i) brackets += "()";
    const std::string file = "date" + brackets + ",odometer (" + brackets + "km),litres[l]" + brackets +
                             ",amount" + brackets + "(\n2024-01-10,4000,30,240\n";
    const ImportPreview p = previewImport(file, {}, {});
    ASSERT_TRUE(p.ok()) << p.failure;
    EXPECT_EQ(p.format, ImportFormat::Spreadsheet);
    ASSERT_EQ(p.toImport.size(), 1u);
    EXPECT_EQ(p.toImport[0].amount, 240);
}

// Rows that cannot be split into cells are rejected one by one; the rows after them are
// read as rows again.
TEST(ImportRules, BrokenQuotesAndZeroBytesRejectTheirRowOnly) {
    const std::string unclosed(kUnclosedQuote);
    const std::string nul(kNulInCell);
    const struct {
        const char* file;
        int found, toImport;
        std::vector<RejectedRow> rejected;
    } cases[] = {
        // a stray quote, then rows that read as rows of their own
        {"broken_stray_quote.csv", 3, 2, {{2, unclosed}}},
        // a quote that no later line closes: the lines it took are read again as rows
        {"broken_quote_to_end.csv", 4, 2, {{2, unclosed}, {5, unclosed}}},
        // a quote on the last line, with no line break after it
        {"broken_quote_last_line.csv", 3, 2, {{4, unclosed}}},
        {"broken_zero_byte.csv", 3, 2, {{3, nul}}},
        // a quoted cell over two lines is a cell, not a broken row
        {"quoted_line_break.csv", 2, 2, {}},
    };
    for (const auto& c : cases) {
        const ImportPreview p = previewImport(testing::exchangeFixture(c.file), {}, {});
        ASSERT_TRUE(p.ok()) << c.file << ": " << p.failure;
        EXPECT_EQ(p.found, c.found) << c.file;
        EXPECT_EQ(static_cast<int>(p.toImport.size()), c.toImport) << c.file;
        ASSERT_EQ(p.rejected.size(), c.rejected.size()) << c.file;
        for (std::size_t i = 0; i < c.rejected.size(); ++i) {
            EXPECT_EQ(p.rejected[i].line, c.rejected[i].line) << c.file;
            EXPECT_EQ(p.rejected[i].reason, c.rejected[i].reason) << c.file;
        }
        for (const FuelRecord& r : p.toImport)
            EXPECT_LE(r.fuelType.size(), 3u) << c.file;  // nothing swallowed
    }
}

TEST(ImportRules, TooManyCellsAndTooManyBytesAreToldApart) {
    const std::string cells(kMaxCsvCells, ',');  // a million and one cells in a megabyte
    EXPECT_EQ(previewImport(cells, {}, {}).failure, kTooManyCells);
    EXPECT_EQ(previewImport(std::string(kMaxImportFileBytes + 1, 'x'), {}, {}).failure, kFileTooLarge);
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
