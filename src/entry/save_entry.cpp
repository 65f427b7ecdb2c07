#include "entry/save_entry.h"

#include <cstring>
#include <vector>

#include "entry/entry_texts.h"
#include "entry/selected_entry.h"
#include "log/field_reading.h"
#include "log/log_database.h"
#include "log/log_refresh.h"
#include "log/log_texts.h"
#include "store/log_file_format.h"
#include "text/byte_text.h"
#include "text/text_number.h"

namespace tankora {
namespace {

// 该记录已被其他程序修改，请重新选择。
const std::string kChangedElsewhereText =
    "\xb8\xc3\xbc\xc7\xc2\xbc\xd2\xd1\xb1\xbb\xc6\xe4\xcb\xfb\xb3\xcc\xd0\xf2\xd0\xde\xb8\xc4\xa3\xac"
    "\xc7\xeb\xd6\xd8\xd0\xc2\xd1\xa1\xd4\xf1\xa1\xa3";
const std::string kIncompleteText = "\xc7\xeb\xca\xe4\xc8\xeb\xcd\xea\xd5\xfb\x21";  // 请输入完整!
// 保存失败!记录未写入文件。
const std::string kSaveFailedText =
    "\xb1\xa3\xb4\xe6\xca\xa7\xb0\xdc\x21\xbc\xc7\xc2\xbc\xce\xb4\xd0\xb4\xc8\xeb\xce\xc4\xbc\xfe\xa1\xa3";
// 已保存,但磁盘报告了写入错误。请检查磁盘!
const std::string kSavedWithDiskErrorText =
    "\xd2\xd1\xb1\xa3\xb4\xe6\x2c\xb5\xab\xb4\xc5\xc5\xcc\xb1\xa8\xb8\xe6\xc1\xcb\xd0\xb4\xc8\xeb\xb4\xed\xce"
    "\xf3\xa1\xa3\xc7\xeb\xbc\xec\xb2\xe9\xb4\xc5\xc5\xcc\x21";

// Odometer, litres and amount must hold something; a blank counts.
bool entryIsComplete(EntryDialogView& dialog) {
    for (EntryBox box : {EntryBox::Odometer, EntryBox::Litres, EntryBox::Amount}) {
        if (dialog.box(box).text().empty()) return false;
    }
    return true;
}

FuelRecord entryFromDialog(EntryDialogView& dialog) {
    FuelRecord entry;
    entry.date = dialog.date().value();
    entry.odometer = textToNumber(dialog.box(EntryBox::Odometer).text());
    // The field holds 20 bytes; a cut there must not leave half a character behind.
    entry.fuelType = leftWholeText(dialog.fuelType().text(), kFuelTypeTextWidth);
    entry.unitPrice = textToNumber(dialog.box(EntryBox::UnitPrice).text());
    entry.litres = textToNumber(dialog.box(EntryBox::Litres).text());
    entry.amount = textToNumber(dialog.box(EntryBox::Amount).text());
    DropDownList& fullTank = dialog.fullTank();
    entry.fullTank = fullTank.itemText(fullTank.selectedIndex()) == kFullTankYes;
    return entry;
}

// The ten fields in order; distance and estimate are derived on display, stored as 0. The
// dialog does not show field 9, so a modify keeps the missed-fill mark the record holds.
std::vector<OptionalFieldValue> storedValues(const OptionalFieldValue& serial, const FuelRecord& entry,
                                             bool missedFillMark = false) {
    return {serial,
            FieldValue::ofDateTime(entry.date),
            FieldValue::ofReal(entry.odometer),
            FieldValue::ofReal(0.0),
            FieldValue::ofReal(entry.litres),
            FieldValue::ofText(entry.fuelType),
            FieldValue::ofReal(entry.amount),
            FieldValue::ofLogical(entry.fullTank),
            FieldValue::ofReal(missedFillMark ? kMissedFillMark : 0.0),
            FieldValue::ofReal(entry.unitPrice)};
}

// Reals compare by their bytes: a NaN read twice from the same bytes is the same value.
bool sameReal(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every stored field, as the record store gives them.
bool sameStoredFields(const FuelRecord& a, const FuelRecord& b) {
    return a.serial == b.serial && sameReal(a.date, b.date) && sameReal(a.odometer, b.odometer) &&
           sameReal(a.distance, b.distance) && sameReal(a.litres, b.litres) && a.fuelType == b.fuelType &&
           sameReal(a.amount, b.amount) && a.fullTank == b.fullTank &&
           sameReal(a.consumptionEstimate, b.consumptionEstimate) && sameReal(a.unitPrice, b.unitPrice);
}

}  // namespace

void saveEntry(EntryContext& context, EntryDialogView& dialog, const FuelRecord* loadedEntry) {
    if (!entryIsComplete(dialog)) {
        showFailure(context.toolkit, kIncompleteText);
        return;
    }
    const EntryMode::Purpose mode = context.entryMode.mode;
    if (mode != EntryMode::kAdd && mode != EntryMode::kModify) return;
    FuelLogStore& store = context.store;
    if (!openLogDatabase(store, context.databasePath, context.toolkit)) return;
    const FuelRecord entry = entryFromDialog(dialog);

    bool written = false;  // and synced
    std::int64_t savedSerial = context.entryMode.selectedSerial;
    if (mode == EntryMode::kAdd) {
        const std::int32_t n = store.recordCount();
        written = store.addRecord(storedValues(FieldValue::ofReal(static_cast<double>(n) + 1.0), entry));
        savedSerial = std::int64_t{n} + 1;
    } else if (!store.goTo(context.entryMode.selectedSerial)) {
        // The count held by another program past its patience: nothing is written, and
        // the save fails below with the typed entry still in the dialog.
    } else if (loadedEntry != nullptr) {
        // The record must still hold what the dialog loaded: another program may have
        // changed, moved or deleted the entry while the dialog was open.
        const FuelRecord stored = readFuelRecord(store);
        if (!sameStoredFields(stored, *loadedEntry)) {
            closeLogDatabase(store, context.databasePath);
            refreshLog(context.databasePath, store, context.mainWindow, context.toolkit);
            context.toolkit.showMessage(kChangedElsewhereText, std::string(), MessageIcon::Information,
                                        MessageButtons::Ok);
            dialog.destroy();
            return;
        }
        written = store.modifyRecord(storedValues(std::nullopt, entry, hasMissedFillMark(stored)));
    } else {
        // The serial of the picked entry must still be at its place: never overwrite
        // an entry that the file has put there since the list was built.
        if (!currentEntryHasSerial(store, context.entryMode.selectedSerial)) {
            closeLogDatabase(store, context.databasePath);
            context.toolkit.showMessage(kRecordNotFoundText, kRecordNotFoundTitle, MessageIcon::Information,
                                        MessageButtons::Ok);
            return;
        }
        const bool marked = readRealField(store, kConsumptionEstimateField) == kMissedFillMark;
        written = store.modifyRecord(storedValues(std::nullopt, entry, marked));  // the serial stays
    }
    // An entry that reached the file is saved, synced or not: pressing OK again would
    // store it twice.
    const bool inFile = written || store.lastFailure() == StoreFailure::WrittenNotSynced;
    closeLogDatabase(store, context.databasePath);
    if (!inFile) {
        // Nothing changed and the typed entry is still in the dialog: OK may be pressed again.
        showFailure(context.toolkit, kSaveFailedText);
        return;
    }

    refreshLog(context.databasePath, store, context.mainWindow, context.toolkit);
    // The saved entry's row is chosen, so the next key acts on it and not on the first row.
    selectEntryWithSerial(context.mainWindow.logList(), savedSerial);
    if (!written) {
        showDiskError(context.toolkit, kSavedWithDiskErrorText);
    }
    context.toolkit.processPendingMessages();
    dialog.destroy();
}

}  // namespace tankora
