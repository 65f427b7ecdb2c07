/*
 * Handles the entry dialog's events for an add or a modify. On creation the dialog gets its
 * caption; an add prefills the fuel type from the settings, and a modify loads the selected record
 * into the boxes. The loaded record is also kept in loadedEntry_, which OK hands to saveEntry so
 * the save can check the record is unchanged. Typing recalculates litres or amount. Every box the
 * handlers fill goes through writeBox, whose flag stops that fill from recalculating again. On
 * close the fuel type is written back to the settings.
 */
#include "entry/entry_dialog_logic.h"

#include "entry/entry_texts.h"
#include "entry/save_entry.h"
#include "entry/selected_entry.h"
#include "log/field_reading.h"
#include "log/log_database.h"
#include "log/log_failure_text.h"
#include "text/number_text.h"
#include "text/text_number.h"

namespace tankora {
namespace {

const std::string kAddCaption = "\xcc\xed\xbc\xd3";     // 添加
const std::string kModifyCaption = "\xd0\xde\xb8\xc4";  // 修改

// Litres are rounded to two decimal places, amounts to one.
constexpr int kLitresPlaces = 2;
constexpr int kAmountPlaces = 1;
// Item positions in the full-tank list: yes first, no second.
constexpr int kFullTankYesItem = 0;
constexpr int kFullTankNoItem = 1;

double boxNumber(EntryDialogView& dialog, EntryBox box) { return textToNumber(dialog.box(box).text()); }

}  // namespace

void EntryDialogLogic::created(EntryDialogView& dialog) {
    // With mode None the dialog gets no caption and nothing is loaded.
    if (context_.entryMode.mode == EntryMode::kAdd) {
        dialog.setCaption(kAddCaption);
        dialog.fuelType().setText(context_.settings.readSetting(kFuelTypeSettingKey, kDefaultFuelType));
    } else if (context_.entryMode.mode == EntryMode::kModify) {
        dialog.setCaption(kModifyCaption);
        loadEntryToModify(dialog);
    }
}

void EntryDialogLogic::loadEntryToModify(EntryDialogView& dialog) {
    if (!openLogDatabase(context_.store, context_.databasePath, context_.toolkit)) return;
    const std::int32_t selectedSerial = context_.entryMode.selectedSerial;
    // goTo takes the serial as the record number, since serials equal record numbers in the list.
    if (!context_.store.goTo(selectedSerial)) {
        // The count held by another program past its patience: told, and nothing loaded.
        showFailure(context_.toolkit,
                    logFailureText(logFailureWords(context_.store.lastFailure()), context_.databasePath));
        closeLogDatabase(context_.store, context_.databasePath);
        return;
    }
    const FuelRecord entry = readFuelRecord(context_.store);
    // The record at that position can carry another serial if the file changed since the list was
    // built. The boxes then stay empty and loadedEntry_ stays empty, so OK passes null and
    // saveEntry checks the serial itself.
    if (!sameSerial(entry.serial, selectedSerial)) {
        context_.toolkit.showMessage(kRecordNotFoundText, kRecordNotFoundTitle, MessageIcon::Information,
                                     MessageButtons::Ok);
    } else {
        loadedEntry_ = entry;
        dialog.date().setValue(entry.date);
        writeBox(dialog, EntryBox::Odometer, numberToText(entry.odometer));
        dialog.fuelType().setText(entry.fuelType);
        writeBox(dialog, EntryBox::UnitPrice, numberToText(entry.unitPrice));
        writeBox(dialog, EntryBox::Litres, numberToText(entry.litres));
        writeBox(dialog, EntryBox::Amount, numberToText(entry.amount));
        dialog.fullTank().setSelectedIndex(entry.fullTank ? kFullTankYesItem : kFullTankNoItem);
    }
    // The log is closed on both branches once the record has been read; the dialog does not keep
    // it open.
    closeLogDatabase(context_.store, context_.databasePath);
}

void EntryDialogLogic::textChanged(EntryDialogView& dialog, EntryBox box) {
    // Only the user's typing calculates: a box the program fills, or one without the
    // focus, starts nothing, so the rules never chain.
    if (writing_ || !dialog.box(box).hasFocus()) return;
    switch (box) {
        case EntryBox::Amount:
        // Example: an amount of 100 at a unit price of 7.3 gives 13.698…, rounded to two places as
        // 13.7 litres.
        case EntryBox::UnitPrice: {
            // A zero unit price is not guarded: the box shows the infinity or NaN text.
            const double litres =
                boxNumber(dialog, EntryBox::Amount) / boxNumber(dialog, EntryBox::UnitPrice);
            writeBox(dialog, EntryBox::Litres, numberToText(roundTo(litres, kLitresPlaces)));
            break;
        }
        // Example: 13.7 litres at 7.31 give 100.147, rounded to one place as 100.1.
        case EntryBox::Litres: {
            const double amount =
                boxNumber(dialog, EntryBox::Litres) * boxNumber(dialog, EntryBox::UnitPrice);
            writeBox(dialog, EntryBox::Amount, numberToText(roundTo(amount, kAmountPlaces)));
            break;
        }
        // The odometer feeds neither rule.
        case EntryBox::Odometer:
            break;
    }
}

// The flag is up only across setText, so any textChanged that setText raises returns at once.
void EntryDialogLogic::writeBox(EntryDialogView& dialog, EntryBox box, const std::string& text) {
    writing_ = true;
    dialog.box(box).setText(text);
    writing_ = false;
}

void EntryDialogLogic::okClicked(EntryDialogView& dialog) {
    // Null when the dialog opened for an add or could not load the entry to modify.
    saveEntry(context_, dialog, loadedEntry_ ? &*loadedEntry_ : nullptr);
}

void EntryDialogLogic::cancelClicked(EntryDialogView& dialog) { dialog.destroy(); }

void EntryDialogLogic::destroyed(EntryDialogView& dialog) {
    // Runs on every close, a modify's included, so the next add starts with the fuel type last
    // shown here.
    context_.settings.writeSetting(kFuelTypeSettingKey, dialog.fuelType().text());
}

}  // namespace tankora
