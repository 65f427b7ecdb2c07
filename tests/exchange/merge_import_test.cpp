// Two copies of one log brought together, and two exports of one account: each fill
// once, the log's version of a conflict unless the file's is chosen, the source untouched.
#include <gtest/gtest.h>

#include "exchange/log_file_source.h"
#include "exchange/log_import.h"
#include "exchange/merge_texts.h"
#include "exchange/same_fill.h"
#include "exchange_test_support.h"
#include "log/field_reading.h"
#include "support/fault_injecting_file.h"

namespace tankora {
namespace {

using testing::dateOf;
using testing::readFileBytes;
using testing::TempFolder;

FuelRecord fill(double date, double odometer, double litres, double amount) {
    FuelRecord r;
    r.date = date;
    r.odometer = odometer;
    r.litres = litres;
    r.amount = amount;
    r.fullTank = true;
    r.fuelType = "95";
    r.unitPrice = amount / litres;
    return r;
}

void writeLog(const std::string& path, const std::vector<FuelRecord>& entries) {
    testing::writeEmptyLog(path);
    FuelLogStore store;
    ASSERT_TRUE(store.open(path));
    std::int32_t serial = 0;
    for (FuelRecord r : entries) {
        r.serial = ++serial;
        ASSERT_TRUE(store.addRecord(fieldValuesOf(r)));
    }
    store.close(path);
}

std::vector<FuelRecord> entriesOf(const std::string& path) {
    FuelLogStore store;
    EXPECT_TRUE(store.open(path));
    std::vector<FuelRecord> entries = readLogEntries(store).value_or(std::vector<FuelRecord>{});
    store.close(path);
    return entries;
}

KeptCopy keepBeside(const std::string& databasePath) {
    const std::string copy = databasePath + ".kept";
    testing::writeFileBytes(copy, readFileBytes(databasePath));
    return {true, copy};
}

ImportOutcome importFile(const std::string& log, const std::string& file,
                         const ImportSettings& settings = {}) {
    FuelLogStore store;
    return importIntoLog(log, store, readFileBytes(file), settings, keepBeside);
}

// The odometers of the entries, in stored order.
std::vector<double> odometersOf(const std::vector<FuelRecord>& entries) {
    std::vector<double> odometers;
    for (const FuelRecord& r : entries) odometers.push_back(r.odometer);
    return odometers;
}

// Two copies of one log that went apart: the first deleted an entry and changed another,
// the second added two, one of them older than all.
struct TwoCopies {
    FuelRecord older = fill(dateOf(2023, 12, 20), 600, 30, 240);
    std::vector<FuelRecord> common{
        fill(dateOf(2024, 1, 1, 8, 0), 1000, 40, 320), fill(dateOf(2024, 1, 10, 18, 30), 1450, 35, 280),
        fill(dateOf(2024, 1, 20, 7, 15), 1900, 38, 304), fill(dateOf(2024, 1, 30, 12, 0), 2350, 36, 288)};
    FuelRecord newer = fill(dateOf(2024, 2, 9, 9, 0), 2800, 37, 296);
    std::vector<FuelRecord> first() const {  // the second entry deleted, the third changed
        std::vector<FuelRecord> log{common[0], common[2], common[3]};
        log[1].litres = 39;
        log[1].amount = 312;
        return log;
    }
    std::vector<FuelRecord> second() const {
        std::vector<FuelRecord> log = common;
        log.push_back(newer);
        log.push_back(older);
        return log;
    }
};

TEST(MergeImport, TwoCopiesThatWentApartBecomeTheirUnionWithTheLogsVersionOfTheConflict) {
    struct Case {
        const char* what;
        bool theirs;
        double litresOfTheConflict;
    };
    for (const Case c : {Case{"the log's version", false, 39}, Case{"--theirs", true, 38}}) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const TwoCopies copies;
        const std::string log = folder.file("car.mdb");
        const std::string other = folder.file("car.sync-conflict-20240210-101010-ABCDEFG.mdb");
        writeLog(log, copies.first());
        writeLog(other, copies.second());
        const std::string otherBytes = readFileBytes(other);

        ImportSettings settings;
        settings.takeAllFromFile = c.theirs;
        const ImportOutcome outcome = importFile(log, other, settings);
        ASSERT_EQ(outcome.result, ImportResult::Written);
        EXPECT_TRUE(outcome.preview.fromLog);
        EXPECT_FALSE(outcome.preview.damaged);
        EXPECT_EQ(outcome.written, 3);  // the deleted one back, the two added
        EXPECT_EQ(outcome.preview.duplicates, 2);
        ASSERT_EQ(outcome.preview.conflicts.size(), 1u);
        EXPECT_EQ(outcome.preview.conflicts[0].logIndex, 1u);
        EXPECT_EQ(outcome.replaced, c.theirs ? 1 : 0);
        EXPECT_EQ(readFileBytes(other), otherBytes);

        const std::vector<FuelRecord> merged = entriesOf(log);
        ASSERT_EQ(merged.size(), 6u);
        // The union, in date order: the older entry went to the front.
        EXPECT_EQ(odometersOf(merged), (std::vector<double>{600, 1000, 1450, 1900, 2350, 2800}));
        EXPECT_EQ(merged[3].litres, c.litresOfTheConflict);
        for (std::size_t i = 0; i < merged.size(); ++i)
            EXPECT_EQ(merged[i].serial, static_cast<double>(i + 1));

        // The same log again adds nothing and changes nothing.
        const std::string mergedBytes = readFileBytes(log);
        ImportSettings again;  // the log's version now, whatever the first import chose
        const ImportOutcome twice = importFile(log, other, again);
        EXPECT_EQ(twice.result, ImportResult::NothingToWrite);
        EXPECT_EQ(readFileBytes(log), mergedBytes);
        EXPECT_EQ(readFileBytes(other), otherBytes);
    }
}

TEST(MergeImport, TheConflictChosenInThePreviewIsTheOneReplaced) {
    TempFolder folder;
    const TwoCopies copies;
    const std::string log = folder.file("car.mdb");
    const std::string other = folder.file("kept.mdb");
    std::vector<FuelRecord> changed = copies.common;
    changed[0].amount = 330;
    changed[3].amount = 290;
    writeLog(log, changed);
    writeLog(other, copies.common);

    const ImportPreview preview = previewImport(readFileBytes(other), {}, entriesOf(log));
    ASSERT_EQ(preview.conflicts.size(), 2u);
    ImportSettings settings;
    settings.takeFromFile.insert(preview.conflicts[1].incomingIndex);
    const ImportOutcome outcome = importFile(log, other, settings);
    ASSERT_EQ(outcome.result, ImportResult::Written);
    EXPECT_EQ(outcome.written, 0);
    EXPECT_EQ(outcome.replaced, 1);
    const std::vector<FuelRecord> after = entriesOf(log);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0].amount, 330);  // kept
    EXPECT_EQ(after[3].amount, 288);  // the file's
}

// A fault at any write or sync of the replacements or the append leaves the log as it was.
TEST(MergeImport, AFailurePartWayPutsBackWhatWasReplaced) {
    const TwoCopies copies;
    for (FileOp op : {FileOp::Write, FileOp::Sync}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE((op == FileOp::Write ? "write " : "sync ") + std::to_string(n));
            TempFolder folder;
            const std::string log = folder.file("car.mdb");
            const std::string other = folder.file("other.mdb");
            std::vector<FuelRecord> changed = copies.first();
            changed[0].amount = 330;
            writeLog(log, changed);
            writeLog(other, copies.second());
            const std::string before = readFileBytes(log);

            auto plan = std::make_shared<FaultPlan>();
            FuelLogStore store(std::make_shared<FaultInjectingOpener>(plan));
            plan->failNth(op, n);
            ImportSettings theirs;
            theirs.takeAllFromFile = true;
            const ImportOutcome outcome = importIntoLog(log, store, readFileBytes(other), theirs, keepBeside);
            if (outcome.result == ImportResult::Written) {
                EXPECT_GT(n, 2) << "no fault was injected at all";
                EXPECT_EQ(outcome.replaced, 2);
                break;
            }
            EXPECT_EQ(outcome.result, ImportResult::Failed);
            EXPECT_EQ(readFileBytes(log), before);
        }
    }
}

TEST(MergeImport, ADamagedSourceIsReadAsItStandsAndNeverRepaired) {
    TempFolder folder;
    const TwoCopies copies;
    const std::string log = folder.file("car.mdb");
    const std::string other = folder.file("torn.mdb");
    writeLog(log, {});
    writeLog(other, copies.common);
    // A torn tail: half a record after the last one, as a crash during an append leaves it.
    testing::writeFileBytes(other, readFileBytes(other) + std::string(40, '\x07'));
    const std::string otherBytes = readFileBytes(other);

    const ImportOutcome outcome = importFile(log, other);
    ASSERT_EQ(outcome.result, ImportResult::Written);
    EXPECT_TRUE(outcome.preview.damaged);
    EXPECT_EQ(outcome.written, 4);
    ASSERT_FALSE(outcome.preview.warnings.empty());
    EXPECT_EQ(outcome.preview.warnings[0], kLogDamagedWarning);
    EXPECT_EQ(readFileBytes(other), otherBytes);
}

TEST(MergeImport, LogFilesThatCannotBeReadAreRefusedInPlainWords) {
    const std::string good(emptyLogTemplate());
    std::string newer = good;
    newer[kFormatVersionOffset + 2] = 2;  // version 0x00020000
    std::string fewFields = good;
    fewFields[kFieldCountOffset] = 3;
    std::string otherTypes = good;
    otherTypes[kFieldTableOffset + kFieldEntryLength * (kDateField - 1) + kEntryTypeOffset] = kRealFieldType;
    struct Case {
        const char* what;
        std::string bytes;
        std::string_view failure;
    };
    const Case cases[] = {
        {"the magic alone", "WEDB", kLogUnreadable},
        {"a header cut short", good.substr(0, 60), kLogUnreadable},
        {"a newer format", newer, kLogNewerVersion},
        {"fewer fields than the log's", fewFields, kLogFieldsUnknown},
        {"a date that is no date", otherTypes, kLogFieldsUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportPreview p = previewImport(c.bytes, {}, {});
        EXPECT_TRUE(p.fromLog);
        EXPECT_EQ(p.failure, c.failure);
    }
    // A log is recognised by its bytes, not its name, also when a format is asked for.
    ImportSettings asCsv;
    asCsv.format = ImportFormat::Spreadsheet;
    const ImportPreview empty = previewImport(good, asCsv, {});
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.fromLog);
    EXPECT_TRUE(empty.toImport.empty());
}

TEST(MergeImport, TheLogItselfIsNoSource) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    writeLog(log, {});
    std::filesystem::create_hard_link(log, folder.file("linked.mdb"));
    EXPECT_TRUE(isTheLogItself(log, log));
    EXPECT_TRUE(isTheLogItself(folder.path() + "/./car.mdb", log));
    EXPECT_TRUE(isTheLogItself(folder.file("linked.mdb"), log));
    testing::writeFileBytes(folder.file("copy.mdb"), readFileBytes(log));
    EXPECT_FALSE(isTheLogItself(folder.file("copy.mdb"), log));
    EXPECT_FALSE(isTheLogItself(folder.file("missing.mdb"), log));
}

// Two exports of one Fuelly account, a year apart: dates with and without the time of
// day, newest and oldest first, two doubled rows, one fill a day apart. Whichever comes
// first, every fill is in the log once.
TEST(MergeImport, TwoRealExportsOfOneAccountAddEachFillOnceInEitherOrder) {
    const std::string real = std::string(TANKORA_TEST_DATA) + "/exchange/real/";
    const std::string older = real + "fuelly_corynissen_2013.csv";
    const std::string newer = real + "fuelly_corynissen_2014.csv";
    for (const auto& [first, second] : {std::pair{older, newer}, std::pair{newer, older}}) {
        SCOPED_TRACE(first);
        TempFolder folder;
        const std::string log = folder.file("car.mdb");
        testing::writeEmptyLog(log);
        ASSERT_EQ(importFile(log, first).result, ImportResult::Written);
        const ImportOutcome outcome = importFile(log, second);
        // One fill's gallons were corrected between the two: listed, the log's kept.
        EXPECT_EQ(outcome.preview.conflicts.size(), 1u);
        const std::vector<FuelRecord> entries = entriesOf(log);
        EXPECT_EQ(entries.size(), 62u);
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t j = i + 1; j < entries.size(); ++j)
                EXPECT_FALSE(isSameFill(entries[i], entries[j])) << "entries " << i << " and " << j;
        // And each file again adds nothing.
        EXPECT_EQ(importFile(log, first).result, ImportResult::NothingToWrite);
        EXPECT_EQ(importFile(log, second).result, ImportResult::NothingToWrite);
    }
}

}  // namespace
}  // namespace tankora
