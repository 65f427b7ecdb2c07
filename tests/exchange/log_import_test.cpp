// The import through the record store, the export, and the two together.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

#include "exchange/exchange_texts.h"
#include "exchange/log_export.h"
#include "exchange/log_import.h"
#include "exchange_test_support.h"
#include "log/field_reading.h"
#include "log/listed_values.h"
#include "support/fault_injecting_file.h"
#include "text/number_text.h"

namespace tankora {
namespace {

using testing::dateOf;
using testing::gbk;
using testing::readFileBytes;
using testing::TempFolder;

// This is the kept-copy callback given to importIntoLog: it writes the log's current bytes to
// kept.mdb in the folder and reports success with that path.
KeptCopy copyInto(const std::string& folder, const std::string& databasePath) {
    const std::string copy = folder + "/kept.mdb";
    testing::writeFileBytes(copy, readFileBytes(databasePath));
    return {true, copy};
}

// A failed read gives an empty vector, so a broken log shows up as a size mismatch in the caller
// rather than a crash.
std::vector<FuelRecord> entriesOf(const std::string& path) {
    FuelLogStore store;
    EXPECT_TRUE(store.open(path));
    std::vector<FuelRecord> entries = readLogEntries(store).value_or(std::vector<FuelRecord>{});
    store.close(path);
    return entries;
}

// ASSERT in a void helper returns from the helper only; the calling test keeps running, with the
// failure recorded.
void appendEntries(const std::string& path, const std::vector<FuelRecord>& entries) {
    FuelLogStore store;
    ASSERT_TRUE(store.open(path));
    for (const FuelRecord& r : entries) {
        ASSERT_TRUE(store.addRecord(fieldValuesOf(r)));
    }
    store.close(path);
}

// A log holding one entry, of 2024-01-01 at 1000 km.
void writeLogOfOneEntry(const std::string& path) {
    testing::writeEmptyLog(path);
    FuelRecord existing;
    existing.serial = 1;
    existing.date = dateOf(2024, 1, 1);
    existing.odometer = 1000;
    appendEntries(path, {existing});
}

// Comparing the bits tells -0.0 from 0.0, which == takes as equal, and lets a NaN match an
// identical NaN, which == never does.
bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A log as years of use leave it: dialog dates on whole seconds and others that are
// not, odd reals, fuel types in Chinese with separators and quotes, readings out of order.
std::vector<FuelRecord> randomLog(std::mt19937_64& random, int count) {
    // Among them texts a spreadsheet would take for formulas, and ones that really start
    // with the export's "'" mark.
    const std::vector<std::string> fuelTypes{"93", gbk("95号汽油"), gbk("柴油,0号"), "\"98\"", "",
                                             gbk("乙醇汽油 E10"), "=1+1", "+86", "-5", "@SUM(A1)", "\tx",
                                             "\rx\r", "'x", "''=y", " 95 ",
                                             // a line inside the cell that alone reads as a whole row
                                             "\n,,,,,,,,,,\n", "\r,,,,,x"};
    // Every one of the tricky fuel type texts above can be drawn, each with equal chance.
    std::uniform_int_distribution<std::size_t> fuelType(0, fuelTypes.size() - 1);
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    // Days run from well before day zero to far after it. Before day zero the time of day is
    // subtracted, matching the form in which -1.25 is 06:00 on day -1.
    std::uniform_int_distribution<int> day(-600000, 2900000);
    std::uniform_int_distribution<int> second(0, 86399);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<FuelRecord> log;
    for (int i = 0; i < count; ++i) {
        FuelRecord r;
        r.serial = i + 1;
        const double days = day(random);
        const double fraction = second(random) / 86400.0;
        r.date =
            pick(random) < 7 ? (days >= 0 ? days + fraction : days - fraction) : days + real(random) * 1e-7;
        // Values the import takes: none negative (a zero may be a negative zero). The
        // distance and the estimate are derived on display and stored as 0.
        r.odometer = std::fabs(pick(random) < 5 ? std::round(real(random)) / 10 : real(random));
        // The scale is 2 to the power pick*20-100, so from -100 to 80 in steps of 20, spreading
        // litres from tiny to huge exponents.
        r.litres = std::fabs(std::ldexp(real(random), pick(random) * 20 - 100));
        r.fuelType = fuelTypes[fuelType(random)];
        // One amount in ten is a negative zero, to check that the sign survives both export and
        // import.
        r.amount = pick(random) == 0 ? -0.0 : std::fabs(real(random) * 1e-3);
        r.fullTank = pick(random) < 6;
        // 0.1+0.2 is 0.30000000000000004, a value that the number text must keep to all 17 digits
        // to come back exactly.
        r.unitPrice = pick(random) == 0 ? 0.1 + 0.2 : std::fabs(real(random));
        log.push_back(r);
    }
    return log;
}

TEST(ExportImport, ExportThenImportIntoAnEmptyLogKeepsEveryValueBitForBit) {
    // The fixed seed makes every run draw the same logs; the rounds grow from 1 to 134 entries.
    std::mt19937_64 random(17);
    for (int round = 0; round < 20; ++round) {
        TempFolder folder;
        const std::string source = folder.file("source.mdb");
        const std::string target = folder.file("target.mdb");
        testing::writeEmptyLog(source);
        testing::writeEmptyLog(target);
        const std::vector<FuelRecord> log = randomLog(random, 1 + round * 7);
        appendEntries(source, log);

        const std::string exported = exportLog(entriesOf(source));
        FuelLogStore store;
        const ImportOutcome outcome =
            importIntoLog(target, store, exported, {},
                          [&](const std::string& path) { return copyInto(folder.path(), path); });
        ASSERT_EQ(outcome.result, ImportResult::Written) << outcome.preview.failure;
        EXPECT_EQ(outcome.preview.format, ImportFormat::TankoraExport);

        const std::vector<FuelRecord> back = entriesOf(target);
        ASSERT_EQ(back.size(), log.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + " entry " + std::to_string(i));
            EXPECT_EQ(back[i].serial, log[i].serial);
            EXPECT_TRUE(sameBits(back[i].date, log[i].date)) << back[i].date << " " << log[i].date;
            EXPECT_TRUE(sameBits(back[i].odometer, log[i].odometer));
            EXPECT_TRUE(sameBits(back[i].distance, log[i].distance));
            EXPECT_TRUE(sameBits(back[i].litres, log[i].litres));
            EXPECT_EQ(back[i].fuelType, log[i].fuelType);
            EXPECT_TRUE(sameBits(back[i].amount, log[i].amount));
            EXPECT_EQ(back[i].fullTank, log[i].fullTank);
            EXPECT_TRUE(sameBits(back[i].consumptionEstimate, log[i].consumptionEstimate));
            EXPECT_TRUE(sameBits(back[i].unitPrice, log[i].unitPrice));
        }
        // Byte for byte, apart from the file's making stamp, which the template fixes.
        EXPECT_EQ(readFileBytes(target), readFileBytes(source));
    }
}

// A leading =, +, -, @, tab or CR gets a "'" mark. A cell that holds quotes, a tab or a CR is also
// quoted, with inner quotes doubled. A "=" later in the text leaves the cell as it is.
TEST(Export, TextsASpreadsheetWouldTakeForFormulasStartWithAMark) {
    const struct {
        std::string fuelType, cell;
    } cases[] = {
        {"=1+1", "'=1+1"},
        {"=HYPERLINK(\"a\")", "\"'=HYPERLINK(\"\"a\"\")\""},
        {"+86", "'+86"},
        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"'x", "''x"},  // a mark of its own is kept by a second one
        {"95=", "95="},
        {"", ""},
    };
    for (const auto& c : cases) {
        FuelRecord r;
        r.fuelType = c.fuelType;
        const std::string text = exportLog({r});
        // The row is the text after the header's CRLF.
        const std::string row = text.substr(text.find("\r\n") + 2);
        // serial, date, odometer, distance, litres, then the fuel type
        std::size_t at = 0;
        // Skipping five commas reaches the fuel type, which works because the five cells before it
        // never hold a comma.
        for (int comma = 0; comma < 5; ++comma) at = row.find(',', at) + 1;
        // Taking the following comma too makes a cell longer than expected fail.
        EXPECT_EQ(row.substr(at, c.cell.size() + 1), c.cell + ",") << c.fuelType;
        // and the import reads the fuel type back as it was
        const ImportPreview back = previewImport(text, {}, {});
        ASSERT_EQ(back.toImport.size(), 1u) << c.fuelType;
        EXPECT_EQ(back.toImport[0].fuelType, c.fuelType);
    }
}

// The expected text pins the BOM, the CRLF endings, the quoting of a fuel type that holds a comma,
// and the shortest text for each number: 300 without decimals and 0.1+0.2 with all 17 digits. The
// fuel type, stored in GBK, comes out as UTF-8.
TEST(Export, Utf8WithBomChineseHeaderAndShortestNumbers) {
    FuelRecord r;
    r.serial = 1;
    r.date = dateOf(2024, 3, 7, 13, 5, 9);
    r.odometer = 12345.6;
    r.litres = 0.1 + 0.2;
    r.fuelType = gbk("95号,优质");
    r.amount = 300;
    r.fullTank = true;
    r.unitPrice = 7.85;
    const std::string text = exportLog({r});
    const std::string expected =
        "\xef\xbb\xbf"
        "序号,日期,里程表读数,行使里程,加油量,燃油类型,金额,加满,油耗估计,单价,日期数值,漏记\r\n"
        "1,2024-03-07 13:05:09,12345.6,,0.30000000000000004,\"95号,优质\",300,是,,7.85," +
        roundTripText(r.date) + ",否\r\n";
    EXPECT_EQ(text, expected);
}

// 行使里程 and 油耗估计 as the list shows them (empty for 未知 and 不可计算), not the stored
// values; 漏记 says 是 for the missed-fill mark.
TEST(Export, DistanceAndEstimateAreTheListsAndTheMarkIsItsOwnColumn) {
    // This builds an entry with a given reading, fill and stored estimate; the stored distance is
    // set so that any leak of it into the export would show.
    const auto fill = [](double odometer, double litres, bool full, double stored) {
        FuelRecord r;
        r.odometer = odometer;
        r.litres = litres;
        r.fullTank = full;
        r.distance = 12345;  // never written: the list derives its own
        r.consumptionEstimate = stored;
        return r;
    };
    std::vector<FuelRecord> entries{fill(1000.5, 30, true, 0), fill(1500, 35, true, 0),
                                    fill(2000, 40, true, kMissedFillMark), fill(2000, 10, true, 0),
                                    fill(2100.25, 5, false, 0)};
    for (std::size_t k = 0; k < entries.size(); ++k) entries[k].date = 45000.0 + static_cast<double>(k);
    const std::string text = exportLog(entries);
    std::vector<std::vector<std::string>> rows;
    // Rows are split on plain commas, which works here because no cell holds a comma or a quote.
    std::size_t at = text.find("\r\n") + 2;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        std::vector<std::string> cells;
        std::size_t start = at;
        for (std::size_t comma; (comma = text.find(',', start)) < end; start = comma + 1)
            cells.push_back(text.substr(start, comma - start));
        cells.push_back(text.substr(start, end - start));
        rows.push_back(cells);
        at = end + 2;
    }
    ASSERT_EQ(rows.size(), entries.size());
    // Every distance and estimate cell must equal listedValues' value in its round-trip text, or
    // be empty when the list has none.
    const std::vector<ListedValues> listed = listedValues(entries);
    const std::string yes = gbkToUtf8(std::string(kYes));
    const std::string no = gbkToUtf8(std::string(kNo));
    const struct {
        std::string distance, estimate, missed;
    } expected[] = {{"", "", no}, {"500", "8", no}, {"500", "inf", yes}, {"0", "", no}, {"100.25", "", no}};
    for (std::size_t k = 0; k < entries.size(); ++k) {
        SCOPED_TRACE(k);
        // Each row has twelve cells; the distance, estimate and mark sit at indices 3, 8 and 11.
        ASSERT_EQ(rows[k].size(), 12u);
        EXPECT_EQ(rows[k][3], expected[k].distance);
        EXPECT_EQ(rows[k][8], expected[k].estimate);
        EXPECT_EQ(rows[k][11], expected[k].missed);
        EXPECT_EQ(rows[k][3], listed[k].distance ? roundTripText(*listed[k].distance) : "");
        EXPECT_EQ(rows[k][8], listed[k].estimate ? roundTripText(*listed[k].estimate) : "");
    }
    // The import reads neither column back: the stored zeros come back.
    const ImportPreview back = previewImport(text, {}, {});
    ASSERT_EQ(back.toImport.size(), entries.size());
    for (const FuelRecord& r : back.toImport) EXPECT_EQ(r.distance, 0.0);
    EXPECT_EQ(back.toImport[1].consumptionEstimate, 0.0);
}

TEST(LogImport, AppendsAfterTheLogsEntriesWithSerialsAndAKeptCopyFirst) {
    TempFolder folder;
    const std::string path = folder.file("car.mdb");
    writeLogOfOneEntry(path);
    const std::string before = readFileBytes(path);

    FuelLogStore store;
    std::string copiedBytes;
    // The fixture holds four fills. They are appended after the log's own entry, and the callback
    // records the bytes it is shown, to prove that the copy is taken from the untouched log.
    const ImportOutcome outcome = importIntoLog(path, store, testing::exchangeFixture("spritmonitor.csv"), {},
                                                [&](const std::string& p) {
                                                    copiedBytes = readFileBytes(p);
                                                    return copyInto(folder.path(), p);
                                                });
    ASSERT_EQ(outcome.result, ImportResult::Written);
    EXPECT_EQ(outcome.written, 4);
    EXPECT_EQ(copiedBytes, before);
    // The import closes the store it opened before it returns.
    EXPECT_FALSE(store.isOpen());
    const std::vector<FuelRecord> entries = entriesOf(path);
    ASSERT_EQ(entries.size(), 5u);
    // Serials continue from the log's own, so they run 1 to 5 in stored order.
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].serial, static_cast<int>(i + 1));
    EXPECT_EQ(entries[1].odometer, 20000);

    // Again: everything is a duplicate, nothing is written and no copy is made.
    bool copied = false;
    // Every fill is already in the log, so nothing is written, and no copy is taken either, which
    // the callback's flag checks.
    const ImportOutcome again =
        importIntoLog(path, store, testing::exchangeFixture("spritmonitor.csv"), {}, [&](const std::string&) {
            copied = true;
            return KeptCopy{true, "x"};
        });
    EXPECT_EQ(again.result, ImportResult::NothingToWrite);
    EXPECT_FALSE(copied);
    EXPECT_EQ(entriesOf(path).size(), 5u);
}

TEST(LogImport, NoKeptCopyNoImport) {
    TempFolder folder;
    const std::string path = folder.file("car.mdb");
    testing::writeEmptyLog(path);
    FuelLogStore store;
    const ImportOutcome outcome = importIntoLog(path, store, testing::exchangeFixture("spritmonitor.csv"), {},
                                                [](const std::string&) { return KeptCopy{}; });
    EXPECT_EQ(outcome.result, ImportResult::CopyFailed);
    EXPECT_EQ(readFileBytes(path), emptyLogTemplate());
}

TEST(LogImport, AFailurePartWayLeavesTheLogExactlyAsItWas) {
    // Fail each write and each sync of the append in turn.
    for (FileOp op : {FileOp::Write, FileOp::Sync}) {
        // n counts up until the nth write or sync falls past the append's last one and the import
        // succeeds; every earlier run must fail and leave the log unchanged.
        for (int n = 1;; ++n) {
            TempFolder folder;
            const std::string path = folder.file("car.mdb");
            writeLogOfOneEntry(path);
            const std::string before = readFileBytes(path);

            // The plan is shared, so arming it after the store is built still reaches the files
            // the store opens.
            auto plan = std::make_shared<FaultPlan>();
            FuelLogStore store(std::make_shared<FaultInjectingOpener>(plan));
            plan->failNth(op, n);
            const ImportOutcome outcome =
                importIntoLog(path, store, testing::exchangeFixture("lubelogger_de.csv"), {},
                              [&](const std::string& p) { return copyInto(folder.path(), p); });
            if (outcome.result == ImportResult::Written) {
                // Success at n means the append did fewer than n such operations; requiring n
                // above 2 makes sure faults at 1 and 2 really hit it.
                EXPECT_GT(n, 2) << "no fault was injected into the append at all";
                break;  // n is past the last write or sync of the append
            }
            SCOPED_TRACE((op == FileOp::Write ? "write " : "sync ") + std::to_string(n));
            EXPECT_EQ(outcome.result, ImportResult::Failed);
            EXPECT_EQ(readFileBytes(path), before);
            EXPECT_EQ(entriesOf(path).size(), 1u);
        }
    }
}

// An open that repairs the log but whose sync fails still imports, and says the repair
// may not be on the disk; an open with nothing to repair says nothing.
TEST(LogImport, ARepairAtOpenWhoseSyncFailedIsToldWithTheOutcome) {
    struct Case {
        const char* name;
        bool leftover;  // an interrupted purge left a copy of the last record
    };
    for (const Case c : {Case{"a sound log", false}, Case{"a log with a purge's leftover", true}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file("car.mdb");
        writeLogOfOneEntry(path);
        // A copy of the last record's bytes is added, and the stored record count is set to 2, so
        // the open finds a duplicated tail to repair.
        if (c.leftover) {
            std::string bytes = readFileBytes(path);
            bytes += bytes.substr(bytes.size() - kLogRecordLength);
            bytes[kStoredRecordsOffset] = 2;
            testing::writeFileBytes(path, bytes);
        }
        auto plan = std::make_shared<FaultPlan>();
        // Only the first sync fails. With a leftover, that sync belongs to the repair at open; in
        // a sound log it belongs to the append, so only the flag is checked there.
        plan->failNth(FileOp::Sync, 1);
        FuelLogStore store(std::make_shared<FaultInjectingOpener>(plan));
        const ImportOutcome outcome =
            importIntoLog(path, store, testing::exchangeFixture("spritmonitor.csv"), {},
                          [&](const std::string& p) { return copyInto(folder.path(), p); });
        EXPECT_EQ(outcome.openRepairNotSynced, c.leftover);
        if (c.leftover) {
            EXPECT_EQ(outcome.result, ImportResult::Written);
            // The repair dropped the duplicated tail, so the log holds its one entry plus what the
            // import wrote.
            EXPECT_EQ(entriesOf(path).size(), 1u + static_cast<std::size_t>(outcome.written));
        }
    }
}

TEST(LogImport, AMissingLogIsNotCreated) {
    TempFolder folder;
    FuelLogStore store;
    // A missing file, unreadable text and a failing copy would each stop the import, and the
    // expected result is the open's failure.
    const ImportOutcome outcome =
        importIntoLog(folder.file("none.mdb"), store, "x", {}, [](const std::string&) { return KeptCopy{}; });
    EXPECT_EQ(outcome.result, ImportResult::OpenFailed);
}

}  // namespace
}  // namespace tankora
