/*
 * Tests addEntry and modifyEntry by scripting the fake dialog and then checking the log file, the
 * rebuilt list, the selected row and the messages shown. saveWith installs a toolkit script and
 * runs the command. While the command has the dialog open, the script fills every box, presses OK
 * until the dialog is destroyed or the press count runs out, and keeps the box texts if the dialog
 * survives. Parameterised suites cover empty required boxes, the selection after a save, and edits
 * made by a second store between loading the entry and OK. The fixture's FaultPlan makes chosen
 * writes or locks fail.
 */
#include "entry/save_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "entry/entry_fixture.h"

namespace tankora::testing {
namespace {

using ::testing::ElementsAre;

// The message the tests expect when a required box is left empty.
const std::string kIncompleteText = "\xc7\xeb\xca\xe4\xc8\xeb\xcd\xea\xd5\xfb\x21";  // 请输入完整!

// The defaults make a complete, valid entry, so each test changes only the boxes it probes.
// fullTank is a list index: 0 stores true and 1 stores false. The date has a fractional part, and
// the tests check that it is stored exactly.
struct Typed {
    std::string odometer = "16000", fuelType = "97", unitPrice = "7.5", litres = "40", amount = "300";
    int fullTank = 0;
    double date = kMarch7 + 100.5;
};

class SaveEntryTest : public EntryTest {
protected:
    // Uses setText rather than typeInto, so filling leaves the focus as the dialog set it.
    void fill(FakeEntryDialog& d, const Typed& t) {
        d.datePicker.setValue(t.date);
        d.edit(EntryBox::Odometer).setText(t.odometer);
        d.fuelTypeBox.setText(t.fuelType);
        d.edit(EntryBox::UnitPrice).setText(t.unitPrice);
        d.edit(EntryBox::Litres).setText(t.litres);
        d.edit(EntryBox::Amount).setText(t.amount);
        d.fullTankList.setSelectedIndex(t.fullTank);
    }
    // Runs the command's dialog: the user fills it, presses OK `presses` times, and then
    // closes it if it is still open. Returns whether OK destroyed it.
    bool saveWith(void (*command)(EntryContext&), const Typed& t, int presses = 1,
                  std::function<void()> betweenPresses = {}) {
        // The script runs inside command(context), before saveWith returns, so the locals it
        // captures by reference are still alive when it writes to them.
        bool destroyedByOk = false;
        toolkit.script = [&](FakeEntryDialog& d, EntryDialogEvents& events) {
            fill(d, t);
            // The loop stops as soon as an OK destroys the dialog. betweenPresses runs only before
            // the second and later presses, so a test can inspect what a failed OK left behind.
            for (int p = 0; p < presses && !d.destroyed; ++p) {
                if (p > 0 && betweenPresses) betweenPresses();
                events.okClicked(d);
            }
            // stillShown is filled only when the dialog survives; tests compare it with what was
            // typed to show the entry was kept for another OK.
            destroyedByOk = d.destroyed;
            if (!d.destroyed) {
                stillShown = {d.edit(EntryBox::Odometer).text(), d.fuelTypeBox.text(),
                              d.edit(EntryBox::UnitPrice).text(), d.edit(EntryBox::Litres).text(),
                              d.edit(EntryBox::Amount).text()};
            }
        };
        command(context);
        return destroyedByOk;
    }
    std::vector<std::string> stillShown;
};

// Adding to an empty log gives serial 1, and distance and consumption estimate are stored as 0.
// The list is rebuilt with one row, one pending message run is counted, no message is shown and
// the store is closed again.
TEST_F(SaveEntryTest, AddToAnEmptyLogStoresSerialOneAndRefreshes) {
    EXPECT_TRUE(saveWith(addEntry, Typed{}));
    const std::vector<FuelRecord> records = log.records();
    ASSERT_EQ(records.size(), 1u);
    const FuelRecord& r = records[0];
    EXPECT_EQ(r.serial, 1);
    EXPECT_EQ(r.date, kMarch7 + 100.5);
    EXPECT_EQ(r.odometer, 16000);
    EXPECT_EQ(r.distance, 0);
    EXPECT_EQ(r.litres, 40);
    EXPECT_EQ(r.fuelType, "97");
    EXPECT_EQ(r.amount, 300);
    EXPECT_TRUE(r.fullTank);
    EXPECT_EQ(r.consumptionEstimate, 0);
    EXPECT_EQ(r.unitPrice, 7.5);
    EXPECT_EQ(window.list.rowCount(), 1);
    EXPECT_EQ(toolkit.pendingMessageRuns, 1);
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(store.isOpen());
}

// The new serial is the record count plus one: 5 + 1 = 6. Column 2 of the list shows the odometer
// followed by the unit text.
TEST_F(SaveEntryTest, AddAfterFiveEntriesStoresSerialSixShownLast) {
    addFiveEntries();
    refresh();
    EXPECT_TRUE(saveWith(addEntry, Typed{}));
    ASSERT_EQ(log.records().size(), 6u);
    EXPECT_EQ(log.records()[5].serial, 6);
    ASSERT_EQ(window.list.rowCount(), 6);
    EXPECT_EQ(window.list.cellText(5, 0), "6");
    EXPECT_EQ(window.list.cellText(5, 2), "16000\xb9\xab\xc0\xef");  // 公里
}

// The unit price and fuel type boxes are not required. A single blank counts as filled, unlike the
// empty string in the incomplete cases, but it reads as 0. "12.5L" is stored as 12.5, so the
// number is taken from the text and the trailing letter is dropped. List index 1 stores fullTank
// as false.
TEST_F(SaveEntryTest, UncheckedBoxesMayBeEmptyAndTextsAreStoredAsTheirNumbers) {
    Typed t;
    t.unitPrice = "";
    t.fuelType = "";
    t.fullTank = 1;    // 否
    t.odometer = " ";  // a blank fills the box
    t.litres = "12.5L";
    EXPECT_TRUE(saveWith(addEntry, t));
    const FuelRecord r = log.records().at(0);
    EXPECT_EQ(r.unitPrice, 0);
    EXPECT_EQ(r.fuelType, "");
    EXPECT_FALSE(r.fullTank);
    EXPECT_EQ(r.odometer, 0);
    EXPECT_EQ(r.litres, 12.5);
}

// The fuel type field is 20 bytes wide, and the cut must not split a two-byte character. The
// 21-byte text keeps 19 bytes. In the second case, 19 single-byte characters come first, so the
// 20th byte starts a two-byte character and only the 19 digits are kept. That second save appends
// a record, so its result is read at index 1.
TEST_F(SaveEntryTest, AFuelTypeCutToTheFieldKeepsWholeCharacters) {
    Typed t;
    t.fuelType =
        "95#\xba\xc5\xb8\xdf\xb1\xea\xba\xc5\xc6\xfb\xd3\xcd\xa3\xa8\xbe\xa9"
        "\xa3\xa9";  // 95#号高标号汽油（京）, 21 bytes: byte 20 is half of ）
    EXPECT_TRUE(saveWith(addEntry, t));
    EXPECT_EQ(log.records().at(0).fuelType, t.fuelType.substr(0, 19));
    // Twenty bytes that end on a whole character are stored whole.
    t.fuelType = "1234567890123456789";
    t.fuelType += "\xd6\xd0\xd6\xd0";
    EXPECT_TRUE(saveWith(addEntry, t));
    EXPECT_EQ(log.records().at(1).fuelType, "1234567890123456789");
}

// One empty-box case; name becomes the test name and is also what PrintTo prints.
struct IncompleteCase {
    const char* name;
    Typed typed;
};

// Without this, gtest would print the case's bytes in failure output.
void PrintTo(const IncompleteCase& c, std::ostream* os) { *os << c.name; }

class IncompleteEntryTest : public SaveEntryTest, public ::testing::WithParamInterface<IncompleteCase> {};

// An OK with a required box empty shows exactly one information message with an OK button. The
// dialog stays open with every box as typed, and nothing reaches the file.
TEST_P(IncompleteEntryTest, ShowsTheMessageAndKeepsTheDialog) {
    const Typed& t = GetParam().typed;
    EXPECT_FALSE(saveWith(addEntry, t));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, kIncompleteText);
    EXPECT_EQ(shown()[0].title, kFailedTitle);
    EXPECT_EQ(shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(shown()[0].buttons, MessageButtons::Ok);
    EXPECT_THAT(stillShown, ElementsAre(t.odometer, t.fuelType, t.unitPrice, t.litres, t.amount));
    EXPECT_TRUE(log.records().empty());
}

// Starts from the complete defaults and empties only the box the member pointer names.
Typed without(std::string Typed::*box) {
    Typed t;
    t.*box = "";
    return t;
}
Typed withoutLitresAndAmount() {
    Typed t = without(&Typed::litres);
    t.amount = "";
    return t;
}

// Only odometer, litres and amount are tested here, since unit price and fuel type may be empty.
// The name generator needs each case name to be unique and made of identifier characters.
INSTANTIATE_TEST_SUITE_P(Boxes, IncompleteEntryTest,
                         ::testing::Values(IncompleteCase{"Odometer", without(&Typed::odometer)},
                                           IncompleteCase{"Litres", without(&Typed::litres)},
                                           IncompleteCase{"Amount", without(&Typed::amount)},
                                           IncompleteCase{"LitresAndAmount", withoutLitresAndAmount()}),
                         [](const ::testing::TestParamInfo<IncompleteCase>& info) {
                             return std::string(info.param.name);
                         });

// Modifies row 2, which is record 3. The serial stays 3. Distance and consumption estimate are
// written as 0 even though the file held 77 and 88, while the other records keep theirs. The
// list's column 3 is worked out when shown: 3100 - 2000 = 1100. Column 7 shows the "no" text
// because fullTank index 1 was chosen.
TEST_F(SaveEntryTest, ModifyKeepsTheSerialAndZeroesTheDerivedFields) {
    std::vector<FuelRecord> entries;
    for (int i = 0; i < 5; ++i) {
        FuelRecord r = entry(kMarch7 + i, 1000 + 1000 * i, 40, 300);
        r.distance = 77;  // as a file made by other means may hold them
        r.consumptionEstimate = 88;
        entries.push_back(r);
    }
    log.add(entries);
    refresh();
    selectRow(2);
    Typed t;
    t.odometer = "3100";
    t.fullTank = 1;
    EXPECT_TRUE(saveWith(modifyEntry, t));

    const std::vector<FuelRecord> records = log.records();
    ASSERT_EQ(records.size(), 5u);
    const FuelRecord& r = records[2];
    EXPECT_EQ(r.serial, 3);
    EXPECT_EQ(r.date, t.date);
    EXPECT_EQ(r.odometer, 3100);
    EXPECT_EQ(r.distance, 0);
    EXPECT_EQ(r.consumptionEstimate, 0);
    EXPECT_EQ(r.litres, 40);
    EXPECT_EQ(r.fuelType, "97");
    EXPECT_FALSE(r.fullTank);
    EXPECT_EQ(r.unitPrice, 7.5);
    EXPECT_EQ(records[1].odometer, 2000);
    EXPECT_EQ(records[3].odometer, 4000);
    EXPECT_EQ(records[3].distance, 77);                             // the other entries keep their bytes
    EXPECT_EQ(window.list.cellText(2, 3), "1100\xb9\xab\xc0\xef");  // derived: 3100 - 2000 公里
    EXPECT_EQ(window.list.cellText(2, 7), kFullTankNoText);
}

// The dialog does not show field 9: a modify keeps the missed-fill mark the entry holds,
// and stores 0 for anything else there; a new entry never gets the mark.
TEST_F(SaveEntryTest, ModifyKeepsTheMissedFillMarkAndNothingElseInFieldNine) {
    // Only a stored value equal to kMissedFillMark survives a modify; every other stored value,
    // zero included, is written back as 0.
    const struct {
        double stored, kept;
    } cases[] = {{kMissedFillMark, kMissedFillMark}, {88, 0}, {0, 0}, {-1.0000001, 0}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case uses a fresh file. The store, window and context are shared across cases, so
        // the list is refreshed from this case's file before a row is picked.
        TestLogFile caseLog;
        path = caseLog.path();  // the context's log
        std::vector<FuelRecord> entries;
        for (int i = 0; i < 3; ++i) {
            FuelRecord r = entry(kMarch7 + i, 1000 + 1000 * i, 40, 300);
            r.consumptionEstimate = c.stored;
            entries.push_back(r);
        }
        caseLog.add(entries);
        refreshLog(caseLog.path(), store, window, toolkit);
        selectRow(1);
        Typed t;
        t.odometer = "2100";
        // The modify rewrites record 2 (row 1). The add then appends a fourth record, whose field
        // nine must hold 0 whatever the others hold.
        EXPECT_TRUE(saveWith(modifyEntry, t));
        EXPECT_TRUE(saveWith(addEntry, t));
        const std::vector<FuelRecord> records = caseLog.records();
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[1].odometer, 2100);
        EXPECT_EQ(records[1].consumptionEstimate, c.kept);
        EXPECT_EQ(records[0].consumptionEstimate, c.stored);  // untouched
        EXPECT_EQ(records[3].consumptionEstimate, 0);         // the new entry
    }
}

// After a save the list is rebuilt; the saved entry's row is the one selected, so the
// next key acts on it and not on the first row.
struct SelectionCase {
    // Test names come from this field through the generator below.
    const char* name;
    int entries;         // in the log before the command, all shown
    int selectedBefore;  // -1: none
    void (*command)(EntryContext&);
    // The row expected to be selected once the list is rebuilt.
    int selectedAfter;
};

class SelectionAfterSaveTest : public SaveEntryTest, public ::testing::WithParamInterface<SelectionCase> {};

// Every case saves odometer 1500, so the selected row must be the one whose column 2 shows 1500.
TEST_P(SelectionAfterSaveTest, TheSavedEntrysRowIsSelected) {
    const SelectionCase& c = GetParam();
    std::vector<FuelRecord> entries;
    for (int i = 0; i < c.entries; ++i) entries.push_back(entry(kMarch7 + i, 1000 + 1000 * i, 40, 300));
    log.add(entries);
    refresh();
    selectRow(c.selectedBefore);
    Typed typed;
    typed.odometer = "1500";
    EXPECT_TRUE(saveWith(c.command, typed));
    ASSERT_EQ(window.list.selectedRow(), c.selectedAfter);
    EXPECT_EQ(window.list.cellText(c.selectedAfter, 2), "1500\xb9\xab\xc0\xef");  // the saved 1500 公里
}

// An add selects the new last row, whose index equals the earlier entry count, whether or not a
// row was selected. A modify keeps the row it changed selected.
INSTANTIATE_TEST_SUITE_P(Commands, SelectionAfterSaveTest,
                         ::testing::Values(SelectionCase{"AddToAnEmptyLog", 0, -1, addEntry, 0},
                                           SelectionCase{"AddWithNoRowSelected", 5, -1, addEntry, 5},
                                           SelectionCase{"AddWithAnotherRowSelected", 5, 1, addEntry, 5},
                                           SelectionCase{"ModifyTheFirst", 5, 0, modifyEntry, 0},
                                           SelectionCase{"ModifyTheMiddle", 5, 2, modifyEntry, 2},
                                           SelectionCase{"ModifyTheLast", 5, 4, modifyEntry, 4}),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                             return std::string(info.param.name);
                         });

// The first write, the append, fails. The list is not rebuilt, so row 3 stays selected.
TEST_F(SaveEntryTest, AFailedSaveLeavesTheSelectionAsItWas) {
    addFiveEntries();
    refresh();
    selectRow(3);
    faults->failNth(FileOp::Write, 1);  // the append
    EXPECT_FALSE(saveWith(addEntry, Typed{}));
    EXPECT_EQ(log.records().size(), 5u);
    EXPECT_EQ(window.list.selectedRow(), 3);
}

// ForeignLock holds the file from outside the store; removing the folder then makes the file
// missing. Both attempts show a message whose text is the log path and whose title is empty, and
// they add no pending message run. Nothing clears the messages between the two runs, so both are
// counted. stillShown comes from the second run.
TEST_F(SaveEntryTest, LockedOrMissingDatabaseShowsThePathAndKeepsTheDialog) {
    {
        ForeignLock lock(path);
        EXPECT_FALSE(saveWith(addEntry, Typed{}));
    }
    std::filesystem::remove_all(log.folder());
    EXPECT_FALSE(saveWith(addEntry, Typed{}));
    ASSERT_EQ(shown().size(), 2u);
    for (const ShownMessage& m : shown()) {
        EXPECT_EQ(m.text, path);
        EXPECT_EQ(m.title, "");
        EXPECT_EQ(m.icon, MessageIcon::Information);
    }
    EXPECT_EQ(stillShown.at(0), "16000");
    EXPECT_EQ(toolkit.pendingMessageRuns, 0);
}

// A refused open must leave every byte of the file as it was.
TEST_F(SaveEntryTest, LockedDatabaseStoresNothing) {
    addFiveEntries();
    const std::string before = log.bytes();
    {
        ForeignLock lock(path);
        EXPECT_FALSE(saveWith(addEntry, Typed{}));
    }
    EXPECT_EQ(log.bytes(), before);
}

// Only the first write fails. The check between presses sees the failure message, a closed store
// and an empty log. The second OK reopens the file, succeeds and destroys the dialog, leaving one
// record.
TEST_F(SaveEntryTest, FailedAppendIsReportedAndOkMayBePressedAgain) {
    faults->failNth(FileOp::Write, 1);
    EXPECT_TRUE(saveWith(addEntry, Typed{}, 2, [this] {
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].text, kNotSavedText);
        EXPECT_EQ(shown()[0].title, kFailedTitle);
        EXPECT_EQ(shown()[0].icon, MessageIcon::Information);
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(toolkit.pendingMessageRuns, 0);
        EXPECT_TRUE(log.records().empty());
    }));
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].odometer, 16000);
}

// A failed rewrite leaves the whole file byte for byte as before, shows the same message as a
// failed append, and keeps the dialog with its text.
TEST_F(SaveEntryTest, FailedRewriteIsReportedAndKeepsTheDialog) {
    addFiveEntries();
    refresh();
    selectRow(1);
    const std::string before = log.bytes();
    faults->failNth(FileOp::Write, 1);
    EXPECT_FALSE(saveWith(modifyEntry, Typed{}));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, kNotSavedText);
    EXPECT_EQ(shown()[0].title, kFailedTitle);
    EXPECT_EQ(stillShown.at(0), "16000");
    EXPECT_EQ(log.bytes(), before);
    EXPECT_FALSE(store.isOpen());
}

// The cursor cannot reach the picked record (its count unreadable): the save is told as
// failed, nothing is written and the typed entry stays for another OK.
TEST_F(SaveEntryTest, ModifyWhoseCursorCannotMoveWritesNothing) {
    // saveWith is not used here, so this script makes its own checks on the dialog before
    // modifyEntry returns.
    addFiveEntries();
    refresh();
    selectRow(1);
    const std::string before = log.bytes();
    toolkit.script = [&](FakeEntryDialog& d, EntryDialogEvents& events) {
        fill(d, Typed{});
        // The open's whole-file lock is granted; the count's lock for goTo is not.
        faults->failFromNth(FileOp::Lock, 2);
        events.okClicked(d);
        EXPECT_FALSE(d.destroyed);
        EXPECT_EQ(d.edit(EntryBox::Odometer).text(), "16000");
    };
    modifyEntry(context);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, kNotSavedText);
    EXPECT_EQ(shown()[0].title, kFailedTitle);
    EXPECT_EQ(log.bytes(), before);
    EXPECT_FALSE(store.isOpen());
}

// 该记录已被其他程序修改，请重新选择。
const std::string kChangedElsewhereText =
    "\xb8\xc3\xbc\xc7\xc2\xbc\xd2\xd1\xb1\xbb\xc6\xe4\xcb\xfb\xb3\xcc\xd0\xf2\xd0\xde\xb8\xc4\xa3\xac"
    "\xc7\xeb\xd6\xd8\xd0\xc2\xd1\xa1\xd4\xf1\xa1\xa3";
const std::string kDefaultTitle = "\xd0\xc5\xcf\xa2\xa3\xba";  // 信息：

// What another program does to the log (through its own store, its own open file
// description) while the dialog modifies the entry of the selected row.
struct OutsideChange {
    // Test names come from this field.
    const char* name;
    int selectedRow;
    // Works through a second store on the same path, not through the store the context uses.
    void (*change)(FuelLogStore& other);
    bool entryStillThere;  // the record still holds the entry the dialog loaded
};

void PrintTo(const OutsideChange& c, std::ostream* os) { *os << c.name; }

class OutsideChangeTest : public SaveEntryTest, public ::testing::WithParamInterface<OutsideChange> {};

// While the dialog is open, a second store opens the file, changes it and closes it. If the record
// still matches what the dialog loaded, OK rewrites it; otherwise OK shows the changed-elsewhere
// message and writes nothing. Either way the dialog is destroyed and the list is rebuilt from the
// file.
TEST_P(OutsideChangeTest, ModifyRewritesOnlyTheEntryTheDialogLoaded) {
    const OutsideChange& c = GetParam();
    addFiveEntries();
    refresh();
    selectRow(c.selectedRow);
    std::vector<FuelRecord> afterChange;
    bool destroyedByOk = false;
    toolkit.script = [&](FakeEntryDialog& d, EntryDialogEvents& events) {
        fill(d, Typed{});
        // This store has no fault plan. It is closed before OK, so the command's open does not
        // meet its lock.
        FuelLogStore other;
        ASSERT_TRUE(other.open(path));
        c.change(other);
        other.close(path);
        // A snapshot of the file after the outside change, to prove afterwards that OK added
        // nothing.
        afterChange = log.records();
        // Clears the earlier messages, so only what OK shows is checked.
        toolkit.messages.shown.clear();
        events.okClicked(d);
        destroyedByOk = d.destroyed;
    };
    modifyEntry(context);
    EXPECT_TRUE(destroyedByOk);
    EXPECT_FALSE(store.isOpen());
    const std::vector<FuelRecord> records = log.records();
    // The list shows the file as it is now, whatever happened.
    ASSERT_EQ(window.list.rowCount(), static_cast<int>(records.size()));
    // The typed odometer 16000 landed on the selected record, and its serial is the row plus one.
    if (c.entryStillThere) {
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(records.at(c.selectedRow).odometer, 16000);
        EXPECT_EQ(records.at(c.selectedRow).serial, c.selectedRow + 1);
        return;
    }
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, kChangedElsewhereText);
    EXPECT_EQ(shown()[0].title, "");  // the default title
    EXPECT_EQ(shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(shown()[0].buttons, MessageButtons::Ok);
    // Nothing written: the refresh after the box renumbers the serials, nothing else.
    ASSERT_EQ(records.size(), afterChange.size());
    // Serial is the only field allowed to differ. For example, SerialChanged writes 30 into record
    // 3, and after the refresh that record reads 3 again.
    for (std::size_t i = 0; i < records.size(); ++i) {
        FuelRecord expected = afterChange[i];
        expected.serial = static_cast<std::int32_t>(i) + 1;
        EXPECT_EQ(fieldValuesOf(records[i]), fieldValuesOf(expected)) << "record " << i + 1;
    }
    EXPECT_EQ(toolkit.pendingMessageRuns, 0);
    // After a refused modify the rebuilt list has no row selected.
    EXPECT_EQ(window.list.selectedRow(), -1);
}

// goTo takes 1-based record numbers, so row 2 is record 3. Changing record 2 leaves the loaded
// entry as it was. Changing litres, fuel type or the serial of record 3, or deleting and purging
// it, means the record no longer matches. Purging record 5 leaves row 4 pointing past the end.
INSTANTIATE_TEST_SUITE_P(
    ByAnotherProgram, OutsideChangeTest,
    ::testing::Values(OutsideChange{"Unchanged", 2, [](FuelLogStore&) {}, true},
                      OutsideChange{"AnotherEntryChanged", 2,
                                    [](FuelLogStore& other) {
                                        ASSERT_TRUE(other.goTo(1));
                                        ASSERT_TRUE(other.writeField(kLitresField, FieldValue::ofReal(41)));
                                    },
                                    true},
                      OutsideChange{"LitresChanged", 2,
                                    [](FuelLogStore& other) {
                                        ASSERT_TRUE(other.goTo(3));
                                        ASSERT_TRUE(other.writeField(kLitresField, FieldValue::ofReal(41)));
                                    },
                                    false},
                      OutsideChange{"FuelTypeChanged", 2,
                                    [](FuelLogStore& other) {
                                        ASSERT_TRUE(other.goTo(3));
                                        ASSERT_TRUE(
                                            other.writeField(kFuelTypeField, FieldValue::ofText("98")));
                                    },
                                    false},
                      OutsideChange{"SerialChanged", 2,
                                    [](FuelLogStore& other) {
                                        ASSERT_TRUE(other.goTo(3));
                                        ASSERT_TRUE(
                                            other.writeField(kSerialField, FieldValue::ofInteger(30)));
                                    },
                                    false},
                      // The serial now points at the entry that followed the deleted one.
                      OutsideChange{"EntryDeletedAndPurged", 2,
                                    [](FuelLogStore& other) {
                                        ASSERT_TRUE(other.goTo(3));
                                        ASSERT_TRUE(other.deleteRecord());
                                        ASSERT_TRUE(other.purgeDeleted());
                                    },
                                    false},
                      // The record number is past the end now: the store's clamp lands on another entry.
                      OutsideChange{"LastEntryDeletedAndPurged", 4,
                                    [](FuelLogStore& other) {
                                        ASSERT_TRUE(other.goTo(5));
                                        ASSERT_TRUE(other.deleteRecord());
                                        ASSERT_TRUE(other.purgeDeleted());
                                    },
                                    false}),
    [](const ::testing::TestParamInfo<OutsideChange>& info) { return std::string(info.param.name); });

// Column 0's text is edited to 9 while the file holds five records. The modify finds nothing to
// rewrite: the file is unchanged and the last message is the no-such-record text.
TEST_F(SaveEntryTest, ModifyBeyondTheLastRecordWritesNothing) {
    addFiveEntries();
    refresh();
    window.list.setCellText(4, 0, "9");  // a stale list: record 9 does not exist
    selectRow(4);
    const std::string before = log.bytes();
    EXPECT_FALSE(saveWith(modifyEntry, Typed{}));
    EXPECT_EQ(log.bytes(), before);
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().back().text, kNoSuchRecordText);
}

}  // namespace
}  // namespace tankora::testing
