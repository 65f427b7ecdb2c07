/*
 * Runs the import and the export behind the main window's commands. An import first refuses the
 * log itself, then reads and checks the file bytes. It then reads the current entries in one short
 * open of the store and hands both to the previewer. Only after the user confirms does
 * importIntoLog write, with the keep-copy step from the context. Each outcome becomes one box and
 * one ImportEnd. The export reads the entries the same way, builds the bytes with exportForFile
 * and replaces the target file whole.
 */
#include "app/exchange_commands.h"

#include "exchange/exchange_texts.h"
#include "exchange/log_export.h"
#include "exchange/merge_texts.h"
#include "exchange/xlsx_export.h"
#include "locations/settings.h"
#include "locations/whole_file.h"
#include "log/log_database.h"
#include "log/log_refresh.h"
#include "text/gbk_codec.h"
#include "text/number_text.h"

namespace tankora {
namespace {

const std::string kImportTitle = "\xb5\xbc\xc8\xeb";  // 导入
const std::string kExportTitle = "\xb5\xbc\xb3\xf6";  // 导出
const std::string kCannotReadFile =
    "\xce\xde\xb7\xa8\xb6\xc1\xc8\xa1\xce\xc4\xbc\xfe\xa3\xba";  // 无法读取文件：
const std::string kNotRegularFile =
    "\xb2\xbb\xca\xc7\xc6\xd5\xcd\xa8\xce\xc4\xbc\xfe\xa3\xba";  // 不是普通文件：
const std::string kFileTooLargeFor =
    "\xce\xc4\xbc\xfe\xcc\xab\xb4\xf3\xa3\xac\xce\xde\xb7\xa8\xb5\xbc\xc8\xeb\xa3\xba";  // 文件太大，无法导入：
const std::string kImported = "\xd2\xd1\xb5\xbc\xc8\xeb\x20";                            // "已导入 "
// " 条记录。导入前的记录本保存在："
const std::string kImportedKeptIn =
    "\x20\xcc\xf5\xbc\xc7\xc2\xbc\xa1\xa3\xb5\xbc\xc8\xeb\xc7\xb0\xb5\xc4\xbc\xc7\xc2\xbc\xb1\xbe\xb1\xa3\xb4"
    "\xe6"
    "\xd4\xda\xa3\xba";
// 没有可导入的新记录：文件中的记录都已在记录本中。
const std::string kNothingNew =
    "\xc3\xbb\xd3\xd0\xbf\xc9\xb5\xbc\xc8\xeb\xb5\xc4\xd0\xc2\xbc\xc7\xc2\xbc\xa3\xba\xce\xc4\xbc\xfe\xd6\xd0"
    "\xb5"
    "\xc4\xbc\xc7\xc2\xbc\xb6\xbc\xd2\xd1\xd4\xda\xbc\xc7\xc2\xbc\xb1\xbe\xd6\xd0\xa1\xa3";
// 导入失败，记录本没有改变。
const std::string kImportFailed =
    "\xb5\xbc\xc8\xeb\xca\xa7\xb0\xdc\xa3\xac\xbc\xc7\xc2\xbc\xb1\xbe\xc3\xbb\xd3\xd0\xb8\xc4\xb1\xe4\xa1"
    "\xa3";
// 无法先保存记录本的副本，没有导入。
const std::string kCopyFailed =
    "\xce\xde\xb7\xa8\xcf\xc8\xb1\xa3\xb4\xe6\xbc\xc7\xc2\xbc\xb1\xbe\xb5\xc4\xb8\xb1\xb1\xbe\xa3\xac\xc3\xbb"
    "\xd3"
    "\xd0\xb5\xbc\xc8\xeb\xa1\xa3";
// " 条记录按文件的数值替换。"
const std::string kReplacedFromFile =
    "\x20\xcc\xf5\xbc\xc7\xc2\xbc\xb0\xb4\xce\xc4\xbc\xfe\xb5\xc4\xca\xfd\xd6\xb5\xcc\xe6\xbb\xbb\xa1\xa3";
const std::string kCannotWrite = "\xce\xde\xb7\xa8\xd0\xb4\xc8\xeb\xa3\xba";     // 无法写入：
const std::string kExported = "\xd2\xd1\xb5\xbc\xb3\xf6\x20";                    // "已导出 "
const std::string kExportedTo = "\x20\xcc\xf5\xbc\xc7\xc2\xbc\xb5\xbd\xa3\xba";  // " 条记录到："

// Shared by the import and the export, so the title is passed in; every box has a single OK
// button.
void tell(ExchangeContext& context, const std::string& text, const std::string& title,
          MessageIcon icon = MessageIcon::Information) {
    context.messages.showMessage(text, title, icon, MessageButtons::Ok);
}

// The log's entries, read in one open of the store; a failure to open shows the path.
std::optional<std::vector<FuelRecord>> currentEntries(ExchangeContext& context) {
    // openLogDatabase shows its own failure box, so a false return just gives no entries.
    if (!openLogDatabase(context.store, context.databasePath, context.messages)) return std::nullopt;
    std::optional<std::vector<FuelRecord>> entries = readLogEntries(context.store);
    closeLogDatabase(context.store, context.databasePath);
    // A failed read shows the log's path as the box text; the store is already closed by then.
    if (!entries) tell(context, context.databasePath, kImportTitle, MessageIcon::Error);
    return entries;
}

}  // namespace

ImportEnd importLogbookFile(const std::string& filePath, ExchangeContext& context,
                            ImportPreviewer& previewer) {
    // Refused before the file is read or the store opened, so nothing is touched.
    if (isTheLogItself(filePath, context.databasePath)) {
        tell(context, std::string(kSourceIsTheLog), kImportTitle, MessageIcon::Error);
        return ImportEnd::Failed;
    }
    // readImportFile sorts the outcome into one problem value; Missing and Unreadable share one
    // text, the others name their own cause.
    const ImportFileBytes file = readImportFile(filePath);
    const std::string shownPath = utf8ToGbk(filePath);
    switch (file.problem) {
        case ImportFileProblem::None:
            break;
        case ImportFileProblem::NotRegular:
            tell(context, kNotRegularFile + shownPath, kImportTitle, MessageIcon::Error);
            return ImportEnd::Failed;
        case ImportFileProblem::TooLarge:
            tell(context, kFileTooLargeFor + shownPath, kImportTitle, MessageIcon::Error);
            return ImportEnd::Failed;
        case ImportFileProblem::Missing:
        case ImportFileProblem::Unreadable:
            tell(context, kCannotReadFile + shownPath, kImportTitle, MessageIcon::Error);
            return ImportEnd::Failed;
    }
    // Read only after the file passed its checks, so a bad file never opens the store.
    const std::optional<std::vector<FuelRecord>> log = currentEntries(context);
    if (!log) return ImportEnd::Failed;

    ImportSettings initial;
    // The saved fuel type is only the preview's starting value; the settings the user confirms are
    // what the import uses.
    initial.fuelType = context.settings.readSetting(kFuelTypeSettingKey, kDefaultFuelType);
    const std::optional<ImportSettings> chosen = previewer.confirmImport(filePath, file.bytes, *log, initial);
    // No settings means the preview was closed without confirming: nothing has been written.
    if (!chosen) return ImportEnd::Cancelled;

    // The bytes read earlier are passed on, so the import writes exactly what the preview showed,
    // without reading the file again.
    const ImportOutcome outcome =
        importIntoLog(context.databasePath, context.store, file.bytes, *chosen, context.keepCopy);
    // Told on its own, before the result's box, whatever the result turns out to be.
    if (outcome.openRepairNotSynced) tellOpenRepairNotSynced(context.messages, context.databasePath);
    switch (outcome.result) {
        case ImportResult::Written: {
            refreshLog(context.databasePath, context.store, context.window, context.messages);
            // With 2 replaced and 5 written the text is "2", kReplacedFromFile, kImported, "5",
            // kImportedKeptIn and the kept copy's path; with 0 replaced the first two parts are
            // left out.
            std::string text =
                (outcome.replaced > 0 ? numberToText(outcome.replaced) + kReplacedFromFile : std::string()) +
                kImported + numberToText(outcome.written) + kImportedKeptIn + utf8ToGbk(outcome.keptCopy);
            if (outcome.sortFailure != StoreFailure::None) {
                text += "\n";
                // A ShortWrite sort failure gets kImportedSortPending; any other sort failure gets
                // kImportedNotSortedByDate.
                text += outcome.sortFailure == StoreFailure::ShortWrite ? kImportedSortPending
                                                                        : kImportedNotSortedByDate;
            }
            tell(context, text, kImportTitle);
            return ImportEnd::Done;
        }
        case ImportResult::NothingToWrite:
            // Counted as Done: the confirmed import finished, it just had nothing to add.
            tell(context, kNothingNew, kImportTitle);
            return ImportEnd::Done;
        case ImportResult::Refused:
            // The preview's failure text is shown as it is, without utf8ToGbk.
            tell(context, outcome.preview.failure, kImportTitle, MessageIcon::Error);
            break;
        case ImportResult::OpenFailed:
            // Two boxes follow: first the log's path, then the reason tellWhyLogNotOpened gives
            // for the store failure.
            tell(context, context.databasePath, kImportTitle, MessageIcon::Error);
            tellWhyLogNotOpened(context.messages, context.databasePath, outcome.storeFailure);
            break;
        case ImportResult::CopyFailed:
            // When backups is a file rather than a folder, the box names that path; any other copy
            // failure gets the general kCopyFailed text.
            if (outcome.copyFailure == KeptCopyFailure::BackupsNotAFolder) {
                tell(context,
                     std::string(kCopyFailedNotImported) + utf8ToGbk(keptCopiesFolder(context.databasePath)) +
                         std::string(kIsAFileNotAFolder),
                     kImportTitle, MessageIcon::Error);
            } else {
                tell(context, kCopyFailed, kImportTitle, MessageIcon::Error);
            }
            break;
        case ImportResult::LogBusy:
            tell(context, std::string(kNotImported) + std::string(kLogBusy), kImportTitle,
                 MessageIcon::Error);
            break;
        case ImportResult::Failed:
            tell(context, kImportFailed, kImportTitle, MessageIcon::Error);
            break;
    }
    // Every failing result breaks out of the switch to here; only Written and NothingToWrite
    // return Done.
    return ImportEnd::Failed;
}

void exportLogToFile(const std::string& filePath, ExchangeContext& context) {
    const std::optional<std::vector<FuelRecord>> log = currentEntries(context);
    if (!log) return;
    // No bytes from exportForFile and a failed replaceFile end in the same kCannotWrite box naming
    // the target path.
    const std::optional<std::string> bytes = exportForFile(filePath, *log);
    if (!bytes || !replaceFile(filePath, *bytes)) {
        tell(context, kCannotWrite + utf8ToGbk(filePath), kExportTitle, MessageIcon::Error);
        return;
    }
    // The count is the number of entries read: with 12 entries the text is kExported, "12",
    // kExportedTo and the path.
    tell(context,
         kExported + numberToText(static_cast<std::int32_t>(log->size())) + kExportedTo + utf8ToGbk(filePath),
         kExportTitle);
}

}  // namespace tankora
