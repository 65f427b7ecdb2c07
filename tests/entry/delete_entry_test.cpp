/*
 * Runs deleteEntry against the shared EntryTest fixture. Each test fills the log, refreshes the
 * window's list, selects a row and deletes, then checks the question box, the records left in the
 * file, the renumbered list and which row is selected afterwards. Tests that queue no answer in
 * toolkit.messages.nextAnswers still see the entry removed, so the fake's default answer acts as
 * yes. faults->failNth makes the Nth file write fail, and every command leaves the store closed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "entry/entry_commands.h"
#include "entry/entry_fixture.h"

namespace tankora::testing {
namespace {

using ::testing::ElementsAre;

const std::string kQuestionTitle = "\xd1\xaf\xce\xca";  // 询问
const std::string kKm = "\xb9\xab\xc0\xef";             // 公里

// Builds the whole text the question must show, with the serial set between the fixed words and "
// ?", so a comparison also checks how the serial is written.
std::string question(const std::string& serial) {
    return "\xca\xc7\xb7\xf1\xc9\xbe\xb3\xfd\xb1\xe0\xba\xc5 " + serial + " ?";  // 是否删除编号
}

class DeleteEntryTest : public EntryTest {
protected:
    // Reads column c of every list row from top to bottom, so ElementsAre can check the numbering
    // and the formatted cells.
    std::vector<std::string> listColumn(int c) const {
        std::vector<std::string> texts;
        for (int r = 0; r < window.list.rowCount(); ++r) texts.push_back(window.list.cellText(r, c));
        return texts;
    }
    // Odometer of each record in file order. The five fixture entries differ only by reading (1000
    // to 5000), so this shows which of them survive.
    std::vector<double> storedOdometers() const {
        std::vector<double> readings;
        for (const FuelRecord& r : log.records()) readings.push_back(r.odometer);
        return readings;
    }
};

// selectedSerial is set by hand while the list has no selected row. The delete asks nothing,
// resets the serial to 0 and leaves the file byte for byte, so the list selection decides.
TEST_F(DeleteEntryTest, WithoutASelectionNothingIsAsked) {
    addFiveEntries();
    refresh();
    entryMode.selectedSerial = 4;
    const std::string before = log.bytes();
    deleteEntry(context);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(entryMode.selectedSerial, 0);
    EXPECT_EQ(log.bytes(), before);
    EXPECT_EQ(window.list.rowCount(), 5);
}

// Row 2 carries serial 3, so the question names "3". Answering No keeps that serial and the file's
// bytes.
TEST_F(DeleteEntryTest, AnsweringNoChangesNothing) {
    addFiveEntries();
    refresh();
    selectRow(2);
    const std::string before = log.bytes();
    toolkit.messages.nextAnswers.push_back(MessageAnswer::No);
    deleteEntry(context);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, question("3"));
    EXPECT_EQ(shown()[0].title, kQuestionTitle);
    EXPECT_EQ(shown()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(entryMode.selectedSerial, 3);
    EXPECT_EQ(log.bytes(), before);
}

// Deleting the third of 1000..5000 leaves four entries, renumbered 1 to 4 in the file and in the
// list. Row 2's column 3 now reads 2000, the distance from 2000 to 4000.
TEST_F(DeleteEntryTest, AnsweringYesRemovesTheEntryAndRenumbersTheRest) {
    addFiveEntries();
    refresh();
    selectRow(2);
    deleteEntry(context);
    EXPECT_EQ(shown().size(), 1u);  // the question only
    EXPECT_THAT(storedOdometers(), ElementsAre(1000, 2000, 4000, 5000));
    EXPECT_THAT(listColumn(0), ElementsAre("1", "2", "3", "4"));
    EXPECT_THAT(listColumn(2), ElementsAre("1000" + kKm, "2000" + kKm, "4000" + kKm, "5000" + kKm));
    EXPECT_EQ(window.list.cellText(2, 3), "2000" + kKm);  // from 2000 to 4000 now
    std::vector<std::int32_t> serials;
    for (const FuelRecord& r : log.records()) serials.push_back(r.serial);
    EXPECT_THAT(serials, ElementsAre(1, 2, 3, 4));
    EXPECT_FALSE(store.isOpen());
}

// The emptied file is exactly template length, so the delete shrinks the file back rather than
// only marking the record.
TEST_F(DeleteEntryTest, DeletingTheOnlyEntryEmptiesFileAndList) {
    log.add({entry(kMarch7, 1000, 40, 300)});
    refresh();
    selectRow(0);
    deleteEntry(context);
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(log.bytes().size(), kTemplateLength);
    EXPECT_EQ(window.list.rowCount(), 0);
}

// After a delete the row that took the deleted one's place is selected: the next Delete
// or Return acts on a neighbour, never on the first row by surprise.
TEST_F(DeleteEntryTest, TheRowThatTookThePlaceIsSelected) {
    // One delete per case: how many entries the log holds, which row goes, and which row and
    // reading are selected afterwards.
    struct Case {
        int entries;
        int deleted;        // the row selected and deleted
        int selectedAfter;  // -1: none
        double selectedOdometer;
    };
    const Case cases[] = {
        {5, 2, 2, 4000},  // the entry after it moves up
        {5, 0, 0, 2000},
        {5, 4, 3, 4000},  // the last deleted: the new last row
        {1, 0, -1, 0},    // the log is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.entries << " entries, row " << c.deleted);
        // Rewriting the empty template resets the log, so entries from earlier cases never pile
        // up.
        writeFileBytes(path, emptyLogTemplate());  // a fresh empty log for each case
        std::vector<FuelRecord> entries;
        // Entry i gets date kMarch7+i and reading 1000+1000*i. Deleting row 4 of five therefore
        // leaves 4000 in the new last row, 3.
        for (int i = 0; i < c.entries; ++i) entries.push_back(entry(kMarch7 + i, 1000 + 1000 * i, 40, 300));
        log.add(entries);
        refresh();
        selectRow(c.deleted);
        deleteEntry(context);
        ASSERT_EQ(window.list.rowCount(), c.entries - 1);
        ASSERT_EQ(window.list.selectedRow(), c.selectedAfter);
        if (c.selectedAfter >= 0) {
            EXPECT_EQ(log.records().at(c.selectedAfter).odometer, c.selectedOdometer);
        }
    }
}

// One selection and two deletes. The second question names "3" again because the former fourth
// entry moved up into the selected row.
TEST_F(DeleteEntryTest, DeleteTwiceRemovesTwoNeighboursNotTheFirstEntry) {
    addFiveEntries();
    refresh();
    selectRow(2);
    deleteEntry(context);
    deleteEntry(context);
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0].text, question("3"));
    EXPECT_EQ(shown()[1].text, question("3"));  // the former fourth, now third
    EXPECT_THAT(storedOdometers(), ElementsAre(1000, 2000, 5000));
    EXPECT_EQ(window.list.selectedRow(), 2);
}

// The first write of the second delete, which sets the mark, fails. Neither the No answer nor the
// failure moves the selection.
TEST_F(DeleteEntryTest, AnsweringNoOrAFailedDeleteKeepsTheSameEntrySelected) {
    addFiveEntries();
    refresh();
    selectRow(2);
    toolkit.messages.nextAnswers.push_back(MessageAnswer::No);
    deleteEntry(context);
    EXPECT_EQ(window.list.selectedRow(), 2);

    faults->failNth(FileOp::Write, 1);  // the mark
    deleteEntry(context);
    EXPECT_EQ(log.records().size(), 5u);
    EXPECT_EQ(window.list.selectedRow(), 2);
    EXPECT_EQ(window.list.cellText(2, 0), "3");
}

// Twelve entries, so the last one's serial needs two digits.
TEST_F(DeleteEntryTest, QuestionWritesTheSerialInPlainDecimal) {
    std::vector<FuelRecord> entries;
    for (int i = 0; i < 12; ++i) entries.push_back(entry(kMarch7 + i, 1000 + 100 * i, 10, 70));
    log.add(entries);
    refresh();
    selectRow(11);
    toolkit.messages.nextAnswers.push_back(MessageAnswer::No);
    deleteEntry(context);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, question("12"));
}

// The serial cell no longer matches its record. Only the question is shown, nothing is removed,
// and the refresh writes "5" back into the cell.
TEST_F(DeleteEntryTest, SerialThatNoRecordCarriesDeletesNothingButRefreshes) {
    addFiveEntries();
    refresh();
    window.list.setCellText(4, 0, "9");
    selectRow(4);
    deleteEntry(context);
    EXPECT_EQ(shown().size(), 1u);  // the question only
    EXPECT_EQ(log.records().size(), 5u);
    EXPECT_EQ(window.list.cellText(4, 0), "5");  // rebuilt
}

// The file is removed after the refresh. The second box shows the path alone with an empty title,
// and the list keeps its five rows.
TEST_F(DeleteEntryTest, MissingDatabaseShowsThePathAndRefreshesNothing) {
    addFiveEntries();
    refresh();
    selectRow(0);
    std::filesystem::remove(path);
    deleteEntry(context);
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].text, path);
    EXPECT_EQ(shown()[1].title, "");
    EXPECT_EQ(window.list.rowCount(), 5);
}

// The "stale" cell proves the list is rebuilt even though the mark's write failed, and the failure
// box is an Ok-only information box.
TEST_F(DeleteEntryTest, AFailedMarkIsReportedAndTheListIsStillRefreshed) {
    addFiveEntries();
    refresh();
    selectRow(2);
    window.list.setCellText(0, 8, "stale");
    faults->failNth(FileOp::Write, 1);  // the mark
    deleteEntry(context);
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].text, kNotDeletedText);
    EXPECT_EQ(shown()[1].title, kFailedTitle);
    EXPECT_EQ(shown()[1].icon, MessageIcon::Information);
    EXPECT_EQ(shown()[1].buttons, MessageButtons::Ok);
    EXPECT_NE(window.list.cellText(0, 8), "stale");
    EXPECT_EQ(window.list.rowCount(), static_cast<int>(log.records().size()));
    EXPECT_FALSE(store.isOpen());
}

// The same failing mark, counted in both the file and the list: all five entries stay.
TEST_F(DeleteEntryTest, MarkFailingLeavesEveryEntry) {
    addFiveEntries();
    refresh();
    selectRow(2);
    faults->failNth(FileOp::Write, 1);
    deleteEntry(context);
    EXPECT_EQ(log.records().size(), 5u);
    EXPECT_EQ(window.list.rowCount(), 5);
}

}  // namespace
}  // namespace tankora::testing
