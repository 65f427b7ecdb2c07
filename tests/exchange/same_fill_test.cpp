// The one rule for "the same fill": which incoming entry is a stored one again, unchanged
// (a duplicate) or with other values (a conflict), and which is new.
#include <gtest/gtest.h>

#include <cmath>

#include "exchange/log_export.h"
#include "exchange/log_import.h"
#include "exchange/same_fill.h"
#include "exchange_test_support.h"

namespace tankora {
namespace {

using testing::dateOf;

// Builds a fill with fuel type "92" and unit price 8 fixed, so each case differs only in the date,
// odometer, litres, amount or full flag it passes; by default it is 30 litres for 240, full.
FuelRecord fill(double date, double odometer, double litres = 30, double amount = 240, bool full = true) {
    FuelRecord r;
    r.date = date;
    r.odometer = odometer;
    r.litres = litres;
    r.amount = amount;
    r.fullTank = full;
    r.fuelType = "92";
    r.unitPrice = 8;
    return r;
}

// One stored entry, one incoming entry, and the kind that matchFills is expected to report for the
// pair.
struct OnePairCase {
    const char* what;
    FuelRecord stored;
    FuelRecord incoming;
    FillMatchKind expected;
};

// The cases set out the rule. Dates match when their calendar days are at most one apart, whatever
// the hours: 47 hours across one midnight matches, but 25 hours across two midnights does not.
// Odometers match within 0.5 km, and litres and amounts within 0.01. A pair that matches on day
// and odometer but differs in litres, amount or full flag is a Conflict, not New. A NaN odometer
// or an infinite date never matches, even against itself.
TEST(SameFill, OneStoredEntryAndOneIncoming) {
    const double morning = dateOf(2024, 3, 1, 8, 5);
    const OnePairCase cases[] = {
        {"the same minute, equal values", fill(morning, 1000), fill(morning, 1000), FillMatchKind::Duplicate},
        {"a source without a time of day matches any time that day", fill(dateOf(2024, 3, 1, 17, 45), 1000),
         fill(dateOf(2024, 3, 1), 1000), FillMatchKind::Duplicate},
        {"a time of day against a date without one", fill(dateOf(2024, 3, 1), 1000),
         fill(dateOf(2024, 3, 1, 23, 59), 1000), FillMatchKind::Duplicate},
        {"a calendar day apart, across midnight", fill(dateOf(2024, 3, 1, 23, 50), 1000),
         fill(dateOf(2024, 3, 2, 0, 10), 1000), FillMatchKind::Duplicate},
        {"a calendar day apart, 47 hours", fill(dateOf(2024, 3, 1, 0, 30), 1000),
         fill(dateOf(2024, 3, 2, 23, 30), 1000), FillMatchKind::Duplicate},
        {"two calendar days apart, 25 hours", fill(dateOf(2024, 3, 1, 23, 30), 1000),
         fill(dateOf(2024, 3, 3, 0, 30), 1000), FillMatchKind::New},
        {"two days apart, dates only", fill(dateOf(2024, 3, 1), 1000), fill(dateOf(2024, 3, 3), 1000),
         FillMatchKind::New},
        {"the day before", fill(dateOf(2024, 3, 2), 1000), fill(dateOf(2024, 3, 1), 1000),
         FillMatchKind::Duplicate},
        {"odometer 0.5 km off", fill(morning, 1000), fill(morning, 1000.5), FillMatchKind::Duplicate},
        {"odometer 0.5 km off, below", fill(morning, 123456.7), fill(morning, 123456.2),
         FillMatchKind::Duplicate},
        {"odometer 0.6 km off", fill(morning, 1000), fill(morning, 1000.6), FillMatchKind::New},
        {"other litres", fill(morning, 1000), fill(morning, 1000, 31), FillMatchKind::Conflict},
        {"litres within 0.01", fill(morning, 1000, 30), fill(morning, 1000, 30.01), FillMatchKind::Duplicate},
        {"litres 0.02 apart", fill(morning, 1000, 30), fill(morning, 1000, 30.02), FillMatchKind::Conflict},
        {"another amount", fill(morning, 1000, 30, 240), fill(morning, 1000, 30, 241),
         FillMatchKind::Conflict},
        {"amount within 0.01", fill(morning, 1000, 30, 240), fill(morning, 1000, 30, 239.99),
         FillMatchKind::Duplicate},
        {"another full flag", fill(morning, 1000), fill(morning, 1000, 30, 240, false),
         FillMatchKind::Conflict},
        {"changed values a day apart", fill(dateOf(2024, 3, 1), 1000), fill(dateOf(2024, 3, 2), 1000, 12),
         FillMatchKind::Conflict},
        {"an odometer that is no number", fill(morning, std::nan("")), fill(morning, std::nan("")),
         FillMatchKind::New},
        {"an infinite date", fill(HUGE_VAL, 1000), fill(HUGE_VAL, 1000), FillMatchKind::New},
    };
    // Each pair is checked twice: through matchFills on one-element vectors, and through
    // isSameFill, which must treat Duplicate and Conflict alike as the same fill.
    for (const OnePairCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<FillMatch> matches = matchFills({c.stored}, {c.incoming});
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(matches[0].kind, c.expected);
        // logIndex is only checked when a stored entry was matched, so New cases skip it.
        if (c.expected != FillMatchKind::New) {
            EXPECT_EQ(matches[0].logIndex, 0u);
        }
        EXPECT_EQ(isSameFill(c.stored, c.incoming), c.expected != FillMatchKind::New);
    }
}

// Several stored and incoming entries, with one expected FillMatch for each incoming entry, in
// incoming order.
struct ManyCase {
    const char* what;
    std::vector<FuelRecord> log;
    std::vector<FuelRecord> incoming;
    std::vector<FillMatch> expected;
};

// Each stored entry is claimed by at most one incoming entry. In "the changed fill twice", the
// second incoming entry finds the only stored entry already taken and comes out New. When several
// stored entries qualify, an equal one wins over a conflict, even one on a nearer day. Among
// conflicts, the nearer day wins.
TEST(SameFill, EachStoredEntryAnswersForOneIncomingEntry) {
    const double at = dateOf(2024, 5, 4, 12, 30);
    const FuelRecord first = fill(at, 5000, 40, 320);
    // Same minute and odometer as first, so only litres and amount tell the two apart.
    const FuelRecord second = fill(at, 5000, 8, 64);  // a jerrycan at the same pump
    const ManyCase cases[] = {
        {"two fills at one pump, the file in the other order",
         {first, second},
         {second, first},
         {{FillMatchKind::Duplicate, 1}, {FillMatchKind::Duplicate, 0}}},
        {"two fills at one pump against one stored",
         {first},
         {second, first},
         {{FillMatchKind::New, 0}, {FillMatchKind::Duplicate, 0}}},
        {"one stored, the changed fill twice",
         {first},
         {fill(at, 5000, 41), fill(at, 5000, 42)},
         {{FillMatchKind::Conflict, 0}, {FillMatchKind::New, 0}}},
        {"a conflict takes the nearer day",
         {fill(dateOf(2024, 5, 3), 5000), fill(dateOf(2024, 5, 4), 5000.4)},
         {fill(dateOf(2024, 5, 4), 5000.4, 12)},
         {{FillMatchKind::Conflict, 1}}},
        {"an equal one is found before a nearer conflict",
         {fill(dateOf(2024, 5, 4), 5000, 12), fill(dateOf(2024, 5, 3), 5000.3)},
         {fill(dateOf(2024, 5, 4), 5000)},
         {{FillMatchKind::Duplicate, 1}}},
    };
    for (const ManyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<FillMatch> matches = matchFills(c.log, c.incoming);
        ASSERT_EQ(matches.size(), c.expected.size());
        // Entry i of matches answers for incoming entry i, so kinds and indices are compared
        // position by position.
        for (std::size_t i = 0; i < matches.size(); ++i) {
            EXPECT_EQ(matches[i].kind, c.expected[i].kind) << "incoming " << i;
            if (c.expected[i].kind != FillMatchKind::New) {
                EXPECT_EQ(matches[i].logIndex, c.expected[i].logIndex);
            }
        }
    }
}

// Column header shared by every file below; each case appends its rows to it.
const std::string kSheetHeader = "date,odometer,litres,amount,full\n";

// One file previewed against a stored log, with the expected counts of rows to import, rows
// skipped as duplicates, and conflicts listed.
struct FileCase {
    const char* what;
    std::string file;
    std::vector<FuelRecord> log;
    int toImport;
    int duplicates;
    int conflicts;
};

// Rows of one file are also weighed against each other. An identical repeated row counts as a
// duplicate, but a repeat with other litres and amount is a fourth fill, not a conflict. Moving
// every date one day later and dropping the times still matches all three stored fills, while
// moving one two days later makes it new.
TEST(SameFill, WhatAnImportAddsSkipsAndLists) {
    const std::string rows =
        "2024-01-01 08:00,1000,30,240,1\n"
        "2024-01-08,1400,35,280,1\n"
        "2024-01-15 18:20,1800,20,160,0\n";
    // The entries these three rows are expected to become, built by hand so that cases can use
    // them as the stored log.
    const std::vector<FuelRecord> imported{fill(dateOf(2024, 1, 1, 8, 0), 1000),
                                           fill(dateOf(2024, 1, 8), 1400, 35, 280),
                                           fill(dateOf(2024, 1, 15, 18, 20), 1800, 20, 160, false)};
    const FileCase cases[] = {
        {"into an empty log", kSheetHeader + rows, {}, 3, 0, 0},
        {"the same file twice", kSheetHeader + rows, imported, 0, 3, 0},
        {"doubled rows in one file", kSheetHeader + rows + "2024-01-08,1400,35,280,1\n", {}, 3, 1, 0},
        {"rows of one file that differ are two fills",
         kSheetHeader + rows + "2024-01-08,1400,5,40,1\n",
         {},
         4,
         0,
         0},
        {"the same file with its dates a day later and without times",
         kSheetHeader + "2024-01-02,1000,30,240,1\n2024-01-09,1400,35,280,1\n2024-01-16,1800,20,160,0\n",
         imported, 0, 3, 0},
        {"a changed value is a conflict", kSheetHeader + "2024-01-08,1400,36,288,1\n", imported, 0, 0, 1},
        {"two days later is another fill", kSheetHeader + "2024-01-10,1400,35,280,1\n", imported, 1, 0, 0},
    };
    // Each case starts from default settings, so no conflict is resolved in the file's favour.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportPreview p = previewImport(c.file, {}, c.log);
        ASSERT_TRUE(p.ok()) << p.failure;
        EXPECT_EQ(static_cast<int>(p.toImport.size()), c.toImport);
        EXPECT_EQ(p.duplicates, c.duplicates);
        EXPECT_EQ(static_cast<int>(p.conflicts.size()), c.conflicts);
    }
}

// The stored fill has 35 litres and the row has 36 at 1400.2 km on the same day. That is within
// the date and odometer tolerances but differs in litres, so it is one conflict. By default the
// stored version is kept and the log is unchanged. Marking the conflict's incomingIndex in
// takeFromFile, or setting takeAllFromFile, sets takeFile; the log then changes, and one entry is
// replaced.
TEST(SameFill, AConflictShowsBothVersionsAndKeepsTheLogsUnlessTheFilesIsChosen) {
    const std::vector<FuelRecord> log{fill(dateOf(2024, 1, 8), 1400, 35, 280)};
    const std::string file = kSheetHeader + "2024-01-08 09:10,1400.2,36,288,1\n";
    ImportSettings settings;
    const ImportPreview kept = previewImport(file, settings, log);
    ASSERT_EQ(kept.conflicts.size(), 1u);
    const ImportConflict& c = kept.conflicts[0];
    EXPECT_EQ(c.logIndex, 0u);
    EXPECT_EQ(c.stored.litres, 35);
    EXPECT_EQ(c.incoming.litres, 36);
    EXPECT_EQ(c.incoming.odometer, 1400.2);
    EXPECT_EQ(c.incoming.fuelType, "92");  // the file has none: the log's stays
    EXPECT_FALSE(c.takeFile);
    EXPECT_FALSE(kept.changesLog());

    // The index taken from the first preview is used to choose the file's version in a second one.
    settings.takeFromFile.insert(c.incomingIndex);
    EXPECT_TRUE(previewImport(file, settings, log).conflicts[0].takeFile);
    ImportSettings theirs;
    theirs.takeAllFromFile = true;
    const ImportPreview taken = previewImport(file, theirs, log);
    EXPECT_TRUE(taken.conflicts[0].takeFile);
    EXPECT_TRUE(taken.changesLog());
    EXPECT_EQ(taken.replacing(), 1);
}

// Our own export's rows each stand for one stored entry: two fills at one pump, equal in
// all but their serial, both come back.
TEST(SameFill, ExportingAnyLogAndImportingItIntoAnEmptyOneGivesBackEveryEntry) {
    // The second and third entries are equal in every value fill sets; only the serials given
    // below tell them apart.
    std::vector<FuelRecord> log{fill(dateOf(2024, 5, 4, 12, 30), 5000, 40, 320),
                                fill(dateOf(2024, 5, 4, 12, 30), 5000, 8, 64),
                                fill(dateOf(2024, 5, 4, 12, 30), 5000, 8, 64),  // typed twice
                                fill(dateOf(2024, 5, 20), 5600)};
    // Serials run from 1 to 4 in log order.
    for (std::size_t i = 0; i < log.size(); ++i) log[i].serial = static_cast<std::int32_t>(i + 1);
    const std::string exported = exportLog(log);
    const ImportPreview p = previewImport(exported, {}, {});
    ASSERT_TRUE(p.ok());
    // Every stored entry must come back, the twice-typed one included, and in the same order,
    // since litres are compared index by index.
    ASSERT_EQ(p.toImport.size(), log.size());
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(p.toImport[i].litres, log[i].litres);
    // And again into the log it made: nothing.
    const ImportPreview again = previewImport(exported, {}, log);
    EXPECT_TRUE(again.toImport.empty());
    EXPECT_EQ(again.duplicates, 4);
}

}  // namespace
}  // namespace tankora
