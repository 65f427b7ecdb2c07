/*
 * Sorts the log into date order using two separate opens of the store. The first open reads the
 * entries, counts how many dateOrderMoves would move, and closes before the yes/no box. The second
 * open, after a yes, lets the store sort whatever it holds at that moment. The store is not held
 * open while the user answers. The list is refreshed after the sort whatever its result. One box
 * then tells the failure, that nothing moved, or the count moved and the kept-copies folder.
 */
#include "app/date_order_command.h"

#include <optional>
#include <vector>

#include "exchange/log_import.h"
#include "log/date_order_moves.h"
#include "log/log_database.h"
#include "log/log_refresh.h"
#include "store/kept_copies.h"
#include "text/gbk_codec.h"
#include "text/number_text.h"

namespace tankora {
namespace {

// 按日期整理
const std::string kSortTitle = "\xb0\xb4\xc8\xd5\xc6\xda\xd5\xfb\xc0\xed";
// 记录已按日期排列，无需整理。
const std::string kAlreadyInOrder =
    "\xbc\xc7\xc2\xbc\xd2\xd1\xb0\xb4\xc8\xd5\xc6\xda\xc5\xc5\xc1\xd0\xa3\xac\xce\xde\xd0\xe8\xd5\xfb\xc0\xed"
    "\xa1\xa3";
// 条记录将按日期移到新的位置。整理前的记录本会先保存为整理前副本。\n要按日期整理吗？
const std::string kAskMoves =
    "\xcc\xf5\xbc\xc7\xc2\xbc\xbd\xab\xb0\xb4\xc8\xd5\xc6\xda\xd2\xc6\xb5\xbd\xd0\xc2\xb5\xc4\xce\xbb\xd6\xc3"
    "\xa1\xa3\xd5\xfb\xc0\xed\xc7\xb0\xb5\xc4\xbc\xc7\xc2\xbc\xb1\xbe\xbb\xe1\xcf\xc8\xb1\xa3\xb4\xe6\xce\xaa"
    "\xd5\xfb\xc0\xed\xc7\xb0\xb8\xb1\xb1\xbe\xa1\xa3\x0a\xd2\xaa\xb0\xb4\xc8\xd5\xc6\xda\xd5\xfb\xc0\xed\xc2"
    "\xf0\xa3\xbf";
// 已按日期整理：
const std::string kSorted = "\xd2\xd1\xb0\xb4\xc8\xd5\xc6\xda\xd5\xfb\xc0\xed\xa3\xba";
//  条记录移到了新的位置。整理前的记录本保存在：
const std::string kSortedMoved =
    "\x20\xcc\xf5\xbc\xc7\xc2\xbc\xd2\xc6\xb5\xbd\xc1\xcb\xd0\xc2\xb5\xc4\xce\xbb\xd6\xc3\xa1\xa3\xd5\xfb\xc0"
    "\xed\xc7\xb0\xb5\xc4\xbc\xc7\xc2\xbc\xb1\xbe\xb1\xa3\xb4\xe6\xd4\xda\xa3\xba";
// 无法读出记录本中的全部记录，没有整理。
const std::string kCannotRead =
    "\xce\xde\xb7\xa8\xb6\xc1\xb3\xf6\xbc\xc7\xc2\xbc\xb1\xbe\xd6\xd0\xb5\xc4\xc8\xab\xb2\xbf\xbc\xc7\xc2\xbc"
    "\xa3\xac\xc3\xbb\xd3\xd0\xd5\xfb\xc0\xed\xa1\xa3";
// 另一个程序正在使用记录本，没有整理。请稍后再试。
const std::string kSortLogBusy =
    "\xc1\xed\xd2\xbb\xb8\xf6\xb3\xcc\xd0\xf2\xd5\xfd\xd4\xda\xca\xb9\xd3\xc3\xbc\xc7\xc2\xbc\xb1\xbe\xa3\xac"
    "\xc3\xbb\xd3\xd0\xd5\xfb\xc0\xed\xa1\xa3\xc7\xeb\xc9\xd4\xba\xf3\xd4\xd9\xca\xd4\xa1\xa3";
// 无法先保存整理前的副本，没有整理。请检查磁盘空间和文件夹权限。
const std::string kSortCopyFailed =
    "\xce\xde\xb7\xa8\xcf\xc8\xb1\xa3\xb4\xe6\xd5\xfb\xc0\xed\xc7\xb0\xb5\xc4\xb8\xb1\xb1\xbe\xa3\xac\xc3\xbb"
    "\xd3\xd0\xd5\xfb\xc0\xed\xa1\xa3\xc7\xeb\xbc\xec\xb2\xe9\xb4\xc5\xc5\xcc\xbf\xd5\xbc\xe4\xba\xcd\xce\xc4"
    "\xbc\xfe\xbc\xd0\xc8\xa8\xcf\xde\xa1\xa3";
// 写入记录本时出错，整理没有完成；下次打开记录本时会自动完成整理。
const std::string kSortWriteStopped =
    "\xd0\xb4\xc8\xeb\xbc\xc7\xc2\xbc\xb1\xbe\xca\xb1\xb3\xf6\xb4\xed\xa3\xac\xd5\xfb\xc0\xed\xc3\xbb\xd3\xd0"
    "\xcd\xea\xb3\xc9\xa3\xbb\xcf\xc2\xb4\xce\xb4\xf2\xbf\xaa\xbc\xc7\xc2\xbc\xb1\xbe\xca\xb1\xbb\xe1\xd7\xd4"
    "\xb6\xaf\xcd\xea\xb3\xc9\xd5\xfb\xc0\xed\xa1\xa3";
// 整理失败，记录本没有改变。
const std::string kSortFailed =
    "\xd5\xfb\xc0\xed\xca\xa7\xb0\xdc\xa3\xac\xbc\xc7\xc2\xbc\xb1\xbe\xc3\xbb\xd3\xd0\xb8\xc4\xb1\xe4\xa1"
    "\xa3";

// Every box here carries kSortTitle and one OK button; the icon defaults to Information, so only
// failures pass Error.
void tell(MessageBoxes& messages, const std::string& text, MessageIcon icon = MessageIcon::Information) {
    messages.showMessage(text, kSortTitle, icon, MessageButtons::Ok);
}

// Maps the store's last failure to the box text: Locked, CopyFailed and ShortWrite have their own
// texts, and every other value falls to kSortFailed.
std::string sortFailureText(StoreFailure failure) {
    switch (failure) {
        case StoreFailure::Locked:
            return kSortLogBusy;
        case StoreFailure::CopyFailed:
            return kSortCopyFailed;
        case StoreFailure::ShortWrite:
            return kSortWriteStopped;
        default:
            return kSortFailed;
    }
}

}  // namespace

// The menu text and the box title are the same bytes.
const std::string kSortByDateCommand = kSortTitle;

void sortLogByDate(const std::string& databasePath, FuelLogStore& store, MessageBoxes& messages,
                   MainWindowView& window) {
    // openLogDatabase is given the message boxes and reports its own failure, so a false return
    // only stops here.
    if (!openLogDatabase(store, databasePath, messages)) return;
    const std::optional<std::vector<FuelRecord>> entries = readLogEntries(store);
    // Closed before any box shows, so the log file is not held while the user reads or answers.
    closeLogDatabase(store, databasePath);
    // tell returns void, so return tell(...) shows the box and leaves in one statement.
    if (!entries) return tell(messages, kCannotRead, MessageIcon::Error);
    // Only the count is used: with three entries out of place the question begins with "3"
    // followed by kAskMoves.
    const std::size_t moving = dateOrderMoves(*entries).size();
    if (moving == 0) return tell(messages, kAlreadyInOrder);
    if (messages.showMessage(numberToText(static_cast<double>(moving)) + kAskMoves, kSortTitle,
                             MessageIcon::Information, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }

    // The log may have changed while the box was up: the store sorts what it holds then.
    if (!openLogDatabase(store, databasePath, messages)) return;
    // The store reports its own count of moved entries, which can differ from moving if the log
    // changed while the box was up.
    std::int32_t moved = 0;
    const bool sorted = store.sortByDate("sort", &moved);
    // Captured right after the sort and before the close, so the text chosen reflects the sort's
    // outcome.
    const StoreFailure failure = store.lastFailure();
    closeLogDatabase(store, databasePath);
    // Refreshed before any outcome box and whether or not the sort succeeded, so the list already
    // shows the log as it now is.
    refreshLog(databasePath, store, window, messages);
    if (!sorted) return tell(messages, sortFailureText(failure), MessageIcon::Error);
    // The sort succeeded but moved nothing, for instance because the log was already put in order
    // while the question was open.
    if (moved == 0) return tell(messages, kAlreadyInOrder);
    // With moved = 4 the text is kSorted, then "4", then kSortedMoved, then the kept-copies folder
    // converted from UTF-8 to GBK.
    tell(messages, kSorted + numberToText(moved) + kSortedMoved + utf8ToGbk(keptCopiesFolder(databasePath)));
}

}  // namespace tankora
