/*
 * Tests refreshLog, which opens the log at a path, reads every stored entry, rebuilds the main
 * window's list and its figure labels, writes back serials that are not their record's position,
 * and closes the store again. The RefreshTest fixture pairs a TestLogFile with a FuelLogStore, a
 * FakeMainWindow and FakeMessageBoxes. Each test builds a log through entry(date, odometer,
 * litres, amount, fullTank), refreshes, then compares cell texts with GBK strings built from the
 * constants below. Further cases check the numbers shared through listedValues, the batched
 * rebuild, the box for a failed open, and exit code 255 for field types a member cannot take.
 */
#include "log/log_refresh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <cmath>

#include "log/listed_values.h"
#include "log/test_log_file.h"
#include "store/log_file_format.h"
#include "support/fake_toolkit.h"
#include "support/fault_injecting_file.h"
#include "text/gbk_codec.h"
#include "text/number_text.h"

namespace tankora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every unit text is in GBK bytes, as the list shows them; a cell is a number's text followed by
// one of these, or a whole word such as the unknown or not-computable text.
const std::string kKm = "\xb9\xab\xc0\xef";                             // 公里
const std::string kLitre = "\xc9\xfd";                                  // 升
const std::string kYuan = "\xd4\xaa";                                   // 元
const std::string kGrade = "\xba\xc5";                                  // 号
const std::string kYes = "\xca\xc7";                                    // 是
const std::string kNo = "\xb7\xf1";                                     // 否
const std::string kUnknown = "\xce\xb4\xd6\xaa";                        // 未知
const std::string kNotComputable = "\xb2\xbb\xbf\xc9\xbc\xc6\xcb\xe3";  // 不可计算
const std::string kPer100Km = "\xc9\xfd\x2f\xb0\xd9\xb9\xab\xc0\xef";   // 升/百公里
// SingleEntryRowTexts shows this is the date cell for an entry dated kMarch7Date plus 0.75, so a
// fraction of a day adds nothing to the date text.
const std::string kMarch7 =
    "2005\xc4\xea"
    "3\xd4\xc2"
    "7\xc8\xd5";  // 2005年3月7日

// Base date for entries; tests add whole days to it so that entries in one log get distinct dates.
constexpr double kMarch7Date = 38418.0;
// The list's columns, as SingleEntryRowTexts lays them out: serial 0, date 1, odometer 2, distance
// 3, litres 4, fuel grade 5, amount 6, full-tank mark 7, estimate 8.
constexpr int kEstimateColumn = 8;
constexpr int kDistanceColumn = 3;

class RefreshTest : public ::testing::Test {
protected:
    // Every call reuses the fixture's store, so tests that expect store.isOpen() to be false show
    // that refreshLog closes the store it opened.
    void refresh() { refreshLog(log.path(), store, window, messages); }
    std::string cell(int row, int column) const { return window.list.cellText(row, column); }
    // Reads column c from every row the list holds now, top to bottom, so a mismatch shows all
    // values at once.
    std::vector<std::string> column(int c) const {
        std::vector<std::string> texts;
        for (int r = 0; r < window.list.rowCount(); ++r) texts.push_back(cell(r, c));
        return texts;
    }

    TestLogFile log;
    FuelLogStore store;
    FakeMainWindow window;
    FakeMessageBoxes messages;
};

TEST_F(RefreshTest, EmptyLogGivesEmptyListAndClosesTheStore) {
    // A row left from earlier must be cleared even though the log holds no entries to replace it.
    window.list.appendRow();
    refresh();
    EXPECT_EQ(window.list.rowCount(), 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(store.isOpen());
}

// A window that follows the log gets what the refresh read, so it need not read again.
TEST_F(RefreshTest, AFollowingWindowIsHandedTheEntriesJustRead) {
    // The second entry is not a full fill, so the handed entry must keep fullTank false as well as
    // the figures.
    log.add({entry(kMarch7Date, 1000, 40, 300), entry(kMarch7Date + 8, 1400, 30, 240, false)});
    std::vector<std::vector<FuelRecord>> handed;
    window.followEntries([&handed](const std::vector<FuelRecord>& entries) { handed.push_back(entries); });
    refresh();
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_EQ(handed[0].size(), 2u);
    EXPECT_EQ(handed[0][1].serial, 2);
    EXPECT_EQ(handed[0][1].date, kMarch7Date + 8);
    EXPECT_EQ(handed[0][1].odometer, 1400);
    EXPECT_EQ(handed[0][1].litres, 30);
    EXPECT_EQ(handed[0][1].amount, 240);
    EXPECT_FALSE(handed[0][1].fullTank);

    // A refresh that cannot open the log hands nothing.
    refreshLog(log.path() + ".missing", store, window, messages);
    // Still one set: the failed open did not call the follower a second time.
    EXPECT_EQ(handed.size(), 1u);
}

TEST_F(RefreshTest, SingleEntryRowTexts) {
    FuelRecord only = entry(kMarch7Date + 0.75, 1000, 40, 200);
    only.fuelType = "97";
    log.add({only});
    refresh();
    ASSERT_EQ(window.list.rowCount(), 1);
    // With one entry there is no earlier reading, so distance is unknown, and no later fill, so
    // the estimate is not computable.
    EXPECT_THAT(window.list.row(0), ElementsAre("1", kMarch7, "1000" + kKm, kUnknown, "40" + kLitre,
                                                "97" + kGrade, "200" + kYuan, kYes, kNotComputable));
    EXPECT_FALSE(store.isOpen());
}

TEST_F(RefreshTest, ThreeFullFillsPutTheEstimateOnTheMiddleRow) {
    log.add({entry(kMarch7Date, 1000, 30, 150), entry(kMarch7Date + 5, 1500, 35, 175),
             entry(kMarch7Date + 10, 2000, 40, 200)});
    refresh();
    // The middle row takes the next fill's 40 litres over the 500 km to it: 40 / 500 x 100 = 8.
    // Neither the first row nor the last gets an estimate.
    EXPECT_THAT(column(kEstimateColumn), ElementsAre(kNotComputable, "8" + kPer100Km, kNotComputable));
    EXPECT_THAT(column(kDistanceColumn), ElementsAre(kUnknown, "500" + kKm, "500" + kKm));
}

TEST_F(RefreshTest, EntryThatIsNotAFullFillBreaksTheChain) {
    log.add({entry(kMarch7Date, 1000, 30, 150), entry(kMarch7Date + 1, 1100, 10, 50),
             entry(kMarch7Date + 2, 1200, 10, 50, false), entry(kMarch7Date + 3, 1300, 10, 50),
             entry(kMarch7Date + 4, 1500, 15, 75)});
    refresh();
    // Row 3 gets 15 litres over 1500 - 1300 = 200 km, which is 7.5. Row 1 gets nothing because the
    // next entry is not a full fill, and row 0 gets nothing as the first row.
    EXPECT_THAT(column(kEstimateColumn), ElementsAre(kNotComputable, kNotComputable, kNotComputable,
                                                     "7.5" + kPer100Km, kNotComputable));
    EXPECT_EQ(cell(2, 7), kNo);
}

TEST_F(RefreshTest, EstimateRoundsToTwoPlaces) {
    log.add({entry(kMarch7Date, 1000, 30, 150), entry(kMarch7Date + 1, 1300, 20, 100),
             entry(kMarch7Date + 2, 1600, 20, 100)});
    refresh();
    EXPECT_EQ(cell(1, kEstimateColumn), "6.67" + kPer100Km);  // 20 / 300 x 100 = 6.666…
}

TEST_F(RefreshTest, ReadingOneBelowThePreviousWholeReadingShowsUnknown) {
    log.add({entry(kMarch7Date, 1000.5, 30, 150), entry(kMarch7Date + 1, 999, 30, 150, false)});
    // The previous reading cut to a whole number is 1000, so 999 gives a step of -1, which the
    // list shows as unknown.
    refresh();
    EXPECT_EQ(cell(1, kDistanceColumn), kUnknown);
}

TEST_F(RefreshTest, ZeroDistanceBetweenFullFillsShowsTheNonFiniteText) {
    // Entry 1 only opens the log; 2 and 3 share a reading.
    log.add({entry(kMarch7Date, 1000, 30, 150), entry(kMarch7Date + 1, 1500, 30, 150),
             entry(kMarch7Date + 2, 1500, 40, 200), entry(kMarch7Date + 3, 1500, 0, 0)});
    refresh();
    // 40 litres over 0 km gives infinity; the list keeps the non-finite text rather than the
    // not-computable word.
    EXPECT_EQ(cell(1, kEstimateColumn), "1.#INF" + kPer100Km);
    EXPECT_EQ(cell(2, kEstimateColumn), "-1.#IND" + kPer100Km);  // 0 litres over 0 km
    EXPECT_EQ(cell(2, kDistanceColumn), "0" + kKm);
}

TEST_F(RefreshTest, DistanceStartsFromThePreviousReadingCutToAWholeNumber) {
    log.add({entry(kMarch7Date, 100.7, 30, 150), entry(kMarch7Date + 1, 200.2, 30, 150)});
    refresh();
    EXPECT_EQ(cell(0, 2), "100.7" + kKm);
    // 200.2 minus 100.7 cut to 100 gives 100.2; the first label's total still reads 100 km.
    EXPECT_EQ(cell(1, kDistanceColumn), "100.2" + kKm);
    EXPECT_EQ(window.labels[0].text(),
              "\xd7\xdc\xb9\xab\xc0\xef\x3a"
              "100" +
                  kKm);  // 总公里:
}

// The export and the companion take the list's distance and estimate from one place:
// what they give is what the list shows, quirks and all.
TEST_F(RefreshTest, ListedValuesAreTheNumbersTheListShows) {
    const std::vector<FuelRecord> entries{
        entry(kMarch7Date, 100.7, 30, 150),        entry(kMarch7Date + 1, 400.2, 30, 150),
        entry(kMarch7Date + 2, 700, 20, 100),      entry(kMarch7Date + 3, 700, 20, 100),
        entry(kMarch7Date + 4, 699, 5, 25, false), entry(kMarch7Date + 5, 1000, 30, 150),
        entry(kMarch7Date + 6, 1300, 20, 100),     entry(kMarch7Date + 7, 1300, 0, 0)};
    log.add(entries);
    refresh();
    // listedValues is fed the records as stored, not the list's texts, so equal cells show one
    // computation behind both.
    const std::vector<ListedValues> listed = listedValues(log.records());
    ASSERT_EQ(listed.size(), entries.size());
    ASSERT_EQ(window.list.rowCount(), static_cast<int>(entries.size()));
    for (std::size_t k = 0; k < listed.size(); ++k) {
        SCOPED_TRACE(k);
        const int row = static_cast<int>(k);
        EXPECT_EQ(cell(row, kDistanceColumn),
                  listed[k].distance ? numberToText(*listed[k].distance) + kKm : kUnknown);
        EXPECT_EQ(cell(row, kEstimateColumn),
                  listed[k].estimate ? numberToText(*listed[k].estimate) + kPer100Km : kNotComputable);
    }
    // The cases the table holds: the first entry, a step from a reading cut to a whole
    // number, a step of -1 shown as unknown, an estimate of a zero distance.
    EXPECT_FALSE(listed[0].distance);
    // 400.2 minus the previous reading cut to 100 gives 300.2.
    EXPECT_DOUBLE_EQ(listed[1].distance.value_or(0), 300.2);
    // 699 after 700 is a step of -1, so it has no distance.
    EXPECT_FALSE(listed[4].distance);
    // Row 2 is 700 followed by another full fill at 700: 20 litres over 0 km.
    EXPECT_TRUE(std::isinf(*listed[2].estimate));
}

// Field 9's missed-fill mark belongs to the statistics: the list, its eight figures and so
// the report stay exactly as they were.
TEST_F(RefreshTest, TheMissedFillMarkChangesNoTextOfTheList) {
    std::vector<FuelRecord> entries{entry(kMarch7Date, 1000, 30, 150), entry(kMarch7Date + 5, 1500, 35, 175),
                                    entry(kMarch7Date + 9, 2000, 40, 200),
                                    entry(kMarch7Date + 10, 2200, 10, 50, false)};
    log.add(entries);
    refresh();
    std::vector<std::vector<std::string>> plainRows;
    for (int r = 0; r < window.list.rowCount(); ++r) plainRows.push_back(window.list.row(r));
    std::vector<std::string> plainLabels;
    for (const auto& label : window.labels) plainLabels.push_back(label.text());

    TestLogFile markedLog;
    // The second log differs from the first only in field 9, so any changed text would be the
    // mark's doing.
    for (FuelRecord& e : entries) e.consumptionEstimate = kMissedFillMark;
    markedLog.add(entries);
    FakeMainWindow markedWindow;
    refreshLog(markedLog.path(), store, markedWindow, messages);
    ASSERT_EQ(markedWindow.list.rowCount(), static_cast<int>(plainRows.size()));
    for (int r = 0; r < markedWindow.list.rowCount(); ++r) EXPECT_EQ(markedWindow.list.row(r), plainRows[r]);
    for (std::size_t k = 0; k < plainLabels.size(); ++k)
        EXPECT_EQ(markedWindow.labels[k].text(), plainLabels[k]);
    // The refresh writes into the marked log, yet the mark it read stays stored.
    EXPECT_EQ(markedLog.records()[1].consumptionEstimate, kMissedFillMark);  // and the refresh keeps it
    // This checks the first window again, after the marked refresh drew into another window.
    EXPECT_THAT(column(kEstimateColumn),
                ElementsAre(kNotComputable, "8" + kPer100Km, kNotComputable, kNotComputable));
}

TEST_F(RefreshTest, EntriesKeepTheirStoredOrder) {
    log.add({entry(kMarch7Date + 20, 3000, 10, 50), entry(kMarch7Date, 1000, 10, 50),
             entry(kMarch7Date + 10, 2000, 10, 50)});
    refresh();
    EXPECT_THAT(column(2), ElementsAre("3000" + kKm, "1000" + kKm, "2000" + kKm));
    EXPECT_THAT(column(kDistanceColumn), ElementsAre(kUnknown, "-2000" + kKm, "1000" + kKm));
}

TEST_F(RefreshTest, SerialsAreRenumberedToRecordPositionsInTheFile) {
    std::vector<FuelRecord> entries{entry(kMarch7Date, 1000, 10, 50), entry(kMarch7Date + 1, 1100, 10, 50),
                                    entry(kMarch7Date + 2, 1200, 10, 50)};
    entries[0].serial = 1;
    entries[1].serial = 3;  // as after serial 2 was deleted
    entries[2].serial = 17;
    log.add(entries);
    refresh();
    EXPECT_THAT(column(0), ElementsAre("1", "2", "3"));
    std::vector<std::int32_t> stored;
    for (const FuelRecord& r : log.records()) stored.push_back(r.serial);
    EXPECT_THAT(stored, ElementsAre(1, 2, 3));
}

// The refresh writes a serial only where it is not the record's position: nothing at all
// when every serial is right, and exactly the serials that differ otherwise.
TEST_F(RefreshTest, WritesExactlyTheSerialsThatDifferAndNothingWhenAllAreRight) {
    std::vector<FuelRecord> entries;
    for (int i = 0; i < 5; ++i) entries.push_back(entry(kMarch7Date + i, 1000 + 100 * i, 10, 50));
    // Two wrong serials among five: only records 2 and 4 need a write.
    entries[1].serial = 7;
    entries[3].serial = 9;
    log.add(entries);
    std::string expected = log.bytes();
    auto plan = std::make_shared<FaultPlan>();
    // The plan sets no faults, so the opener only records each change to the file, with its offset
    // and size, for writes() to list.
    FuelLogStore traced(std::make_shared<FaultInjectingOpener>(plan));
    auto writes = [&plan] {
        std::vector<std::pair<std::int64_t, std::int64_t>> placesAndSizes;
        for (const FileOpRecord& r : plan->changes()) placesAndSizes.emplace_back(r.offset, r.size);
        return placesAndSizes;
    };
    // A record's serial sits 4 bytes into it and takes 4 bytes, the size each expected write
    // carries.
    const std::int64_t serialOf2 = kLogDataStart + kLogRecordLength + 4;
    const std::int64_t serialOf4 = kLogDataStart + 3 * kLogRecordLength + 4;

    refreshLog(log.path(), traced, window, messages);
    EXPECT_THAT(writes(), ElementsAre(std::pair<std::int64_t, std::int64_t>{serialOf2, 4},
                                      std::pair<std::int64_t, std::int64_t>{serialOf4, 4}));
    expected[serialOf2] = 2;
    expected[serialOf4] = 4;
    EXPECT_EQ(log.bytes(), expected);
    EXPECT_THAT(column(0), ElementsAre("1", "2", "3", "4", "5"));

    // The journal is cleared so that the second refresh's writes, if any, are all that writes()
    // reports.
    plan->clearJournal();
    refreshLog(log.path(), traced, window, messages);
    EXPECT_THAT(writes(), ElementsAre()) << "an idle refresh writes nothing";
    EXPECT_EQ(log.bytes(), expected);
    EXPECT_THAT(column(0), ElementsAre("1", "2", "3", "4", "5"));
}

TEST_F(RefreshTest, RebuildReplacesTheRowsOfTheLastRefresh) {
    log.add({entry(kMarch7Date, 1000, 10, 50), entry(kMarch7Date + 1, 1100, 10, 50)});
    refresh();
    refresh();
    EXPECT_EQ(window.list.rowCount(), 2);
}

TEST_F(RefreshTest, FailedOpenShowsThePathAndLeavesListAndLabelsAsTheyWere) {
    window.list.appendRow();
    window.list.setCellText(0, 0, "7");
    for (FakeLabel& label : window.labels) label.setText("before");
    const std::string missing =
        (log.folder() / "\xe6\x95\xb0\xe6\x8d\xae" / "car.mdb").string();  // UTF-8 数据
    refreshLog(missing, store, window, messages);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, utf8ToGbk(missing));
    EXPECT_THAT(messages.shown[0].text, HasSubstr("\xca\xfd\xbe\xdd"));  // 数据 in GBK
    EXPECT_EQ(messages.shown[0].title, "");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
    // A failed open must leave the old row, its text and every label as they were, not clear them.
    EXPECT_EQ(window.list.rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "7");
    for (const FakeLabel& label : window.labels) EXPECT_EQ(label.text(), "before");
}

// A list that notes whether rows change outside a batch.
class BatchWatchingList : public FakeListControl {
public:
    BatchWatchingList() : FakeListControl(mainListColumns()) {}
    // depth counts nested batches; a row change made while it is 0 falls outside any batch and
    // sets changedOutside for good.
    void beginBatch() override { ++depth; }
    void endBatch() override { --depth; }
    void deleteAllRows() override {
        changedOutside = changedOutside || depth == 0;
        FakeListControl::deleteAllRows();
    }
    int appendRow() override {
        changedOutside = changedOutside || depth == 0;
        return FakeListControl::appendRow();
    }
    int depth = 0;
    bool changedOutside = false;
};

class BatchWatchingWindow : public FakeMainWindow {
public:
    // The window returns the watching list, so refreshLog's rebuild goes through the overrides
    // above.
    ListControl& logList() override { return watched; }
    BatchWatchingList watched;
};

TEST_F(RefreshTest, RowsAreRebuiltInOneBatch) {
    log.add({entry(kMarch7Date, 1000, 10, 50), entry(kMarch7Date + 1, 1100, 10, 50)});
    BatchWatchingWindow watching;
    refreshLog(log.path(), store, watching, messages);
    EXPECT_EQ(watching.watched.rowCount(), 2);
    // Back at 0, each beginBatch the rebuild made was matched by an endBatch.
    EXPECT_EQ(watching.watched.depth, 0);
    EXPECT_FALSE(watching.watched.changedOutside);
}

// Builds the expected box text: the error code and message are spliced between fixed GBK headings,
// separated by CRLF pairs.
std::string runtimeErrorBox(const std::string& code, const std::string& message) {
    return "\xd4\xcb\xd0\xd0\xca\xb1\xb3\xf6\xb4\xed\x21\r\n\r\n"  // 运行时出错!
           "\xb4\xed\xce\xf3\xb4\xfa\xc2\xeb\xa3\xba" +
           code +
           "\r\n\r\n"  // 错误代码：
           "\xb4\xed\xce\xf3\xd0\xc5\xcf\xa2\xa3\xba" +
           message + "\r\n";  // 错误信息：
}

struct ForeignFieldCase {
    // Field number from the format header, the field type written into the table in its place, and
    // the box text the exit must print.
    int fieldNumber;
    std::int32_t type;
    std::string expectedText;
};

// gtest prints each parameter with this, naming the field and type instead of the raw bytes of
// expectedText.
void PrintTo(const ForeignFieldCase& c, std::ostream* os) {
    *os << "field " << c.fieldNumber << " as type " << c.type;
}

class ForeignFieldTableDeathTest : public ::testing::TestWithParam<ForeignFieldCase> {};

TEST_P(ForeignFieldTableDeathTest, ValueOfAKindItsMemberCannotTakeEndsTheProgram) {
    const ForeignFieldCase& c = GetParam();
    TestLogFile log;
    log.add({entry(kMarch7Date, 1000, 10, 50)});
    // Only the field table's type changes; the stored record bytes stay as entry() made them.
    log.retypeField(c.fieldNumber, c.type);
    FuelLogStore store;
    FakeMainWindow window;
    FakeMessageBoxes messages;
    EXPECT_EXIT(refreshLog(log.path(), store, window, messages), ::testing::ExitedWithCode(255),
                HasSubstr(c.expectedText));
}

// 未得到所需要的数值型数据
const std::string kNotNumeric =
    "\xce\xb4\xb5\xc3\xb5\xbd\xcb\xf9\xd0\xe8\xd2\xaa\xb5\xc4\xca\xfd\xd6\xb5\xd0\xcd\xca\xfd\xbe\xdd";
// 数据或数组类型不匹配
const std::string kMismatch =
    "\xca\xfd\xbe\xdd\xbb\xf2\xca\xfd\xd7\xe9\xc0\xe0\xd0\xcd\xb2\xbb\xc6\xa5\xc5\xe4";

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForeignFieldTableDeathTest,
    ::testing::Values(
        ForeignFieldCase{kOdometerField, kDateTimeFieldType, runtimeErrorBox("2", kNotNumeric)},
        ForeignFieldCase{kLitresField, kLogicalFieldType, runtimeErrorBox("2", kNotNumeric)},
        ForeignFieldCase{kDateField, kRealFieldType, runtimeErrorBox("5", kMismatch)},
        ForeignFieldCase{kFullTankField, kIntegerFieldType, runtimeErrorBox("5", kMismatch)},
        // Field 9 is not shown, yet the refresh reads it into the entry.
        ForeignFieldCase{kConsumptionEstimateField, kLogicalFieldType, runtimeErrorBox("2", kNotNumeric)},
        ForeignFieldCase{kConsumptionEstimateField, kDateTimeFieldType, runtimeErrorBox("2", kNotNumeric)}));

}  // namespace
}  // namespace tankora::testing
