#include "entry/entry_commands.h"

#include "entry/entry_dialog_logic.h"
#include "entry/entry_texts.h"
#include "entry/selected_entry.h"
#include "log/entry_reader.h"
#include "log/log_database.h"
#include "log/log_refresh.h"
#include "store/log_file_format.h"
#include "text/number_text.h"

namespace tankora {
namespace {

const std::string kDeleteQuestionStart =
    "\xca\xc7\xb7\xf1\xc9\xbe\xb3\xfd\xb1\xe0\xba\xc5\x20";  // "是否删除编号 "
const std::string kDeleteQuestionEnd = " ?";
const std::string kDeleteQuestionTitle = "\xd1\xaf\xce\xca";  // 询问
// 删除失败!该记录仍在文件中。
const std::string kDeleteFailedText =
    "\xc9\xbe\xb3\xfd\xca\xa7\xb0\xdc\x21\xb8\xc3\xbc\xc7\xc2\xbc\xc8\xd4\xd4\xda\xce\xc4\xbc\xfe\xd6\xd0\xa1"
    "\xa3";
// 已删除,但磁盘报告了写入错误。请检查磁盘!
const std::string kDeletedWithDiskErrorText =
    "\xd2\xd1\xc9\xbe\xb3\xfd\x2c\xb5\xab\xb4\xc5\xc5\xcc\xb1\xa8\xb8\xe6\xc1\xcb\xd0\xb4\xc8\xeb\xb4\xed\xce"
    "\xf3\xa1\xa3\xc7\xeb\xbc\xec\xb2\xe9\xb4\xc5\xc5\xcc\x21";
// 删除未完成!该记录已标记为删除,但未能从文件中清除。请检查磁盘后再删除一次。
const std::string kDeleteUnfinishedText =
    "\xc9\xbe\xb3\xfd\xce\xb4\xcd\xea\xb3\xc9\x21\xb8\xc3\xbc\xc7\xc2\xbc\xd2\xd1\xb1\xea\xbc\xc7\xce\xaa\xc9"
    "\xbe\xb3\xfd\x2c\xb5\xab\xce\xb4\xc4\xdc\xb4\xd3\xce\xc4\xbc\xfe\xd6\xd0\xc7\xe5\xb3\xfd\xa1\xa3\xc7\xeb"
    "\xbc"
    "\xec\xb2\xe9\xb4\xc5\xc5\xcc\xba\xf3\xd4\xd9\xc9\xbe\xb3\xfd\xd2\xbb\xb4\xce\xa1\xa3";

void runEntryDialog(EntryContext& context) {
    EntryDialogLogic logic(context);
    context.toolkit.runEntryDialog(logic);
}

}  // namespace

void addEntry(EntryContext& context) {
    context.entryMode.mode = EntryMode::kAdd;
    runEntryDialog(context);
}

void modifyEntry(EntryContext& context) {
    context.entryMode.mode = EntryMode::kModify;
    const ListControl& list = context.mainWindow.logList();
    context.entryMode.selectedSerial = serialOfSelectedRow(list);
    if (list.selectedRow() >= 0) runEntryDialog(context);
}

void deleteEntry(EntryContext& context) {
    ListControl& list = context.mainWindow.logList();
    const std::int32_t serial = serialOfSelectedRow(list);
    context.entryMode.selectedSerial = serial;
    const int row = list.selectedRow();
    if (row < 0) return;
    const std::string question = kDeleteQuestionStart + numberToText(serial) + kDeleteQuestionEnd;
    if (context.toolkit.showMessage(question, kDeleteQuestionTitle, MessageIcon::Information,
                                    MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }

    FuelLogStore& store = context.store;
    if (!openLogDatabase(store, context.databasePath, context.toolkit)) return;
    bool found = false;
    bool markInFile = false;
    bool diskError = false;
    const std::int32_t n = store.recordCount();
    EntryReader reader(store, n, kSerialFields);
    for (FuelRecord entry; reader.next(entry);) {
        // The record just read is current, so it is the one marked.
        if (sameSerial(entry.serial, serial)) {
            found = true;
            const bool marked = store.deleteRecord();
            markInFile = marked || store.lastFailure() == StoreFailure::WrittenNotSynced;
            diskError = !marked;
            break;
        }
    }
    // Also with nothing marked: the purge drops whatever an earlier failure left marked.
    diskError = !store.purgeDeleted() || diskError;
    closeLogDatabase(store, context.databasePath);
    refreshLog(context.databasePath, store, context.mainWindow, context.toolkit);
    // A row stays chosen at the same place, so a second Delete asks about the next entry
    // (or again about this one when it is still there) and never jumps to the first.
    selectRowAfterDelete(list, row);
    if (!found) return;

    // The refreshed list is what the file holds: the entry is gone when it has one row
    // fewer, whatever the store reported on the way.
    const bool gone = list.rowCount() == n - 1;
    if (gone) {
        if (diskError) showDiskError(context.toolkit, kDeletedWithDiskErrorText);
    } else {
        showFailure(context.toolkit, markInFile ? kDeleteUnfinishedText : kDeleteFailedText);
    }
}

}  // namespace tankora
