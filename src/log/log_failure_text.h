// Why the log could not be opened, read or written, in plain words: one text per kind
// of store failure, for the windows and the companion alike. The texts are GBK, as every
// text of the logic; %1 stands for the log, %2 for the folder of its kept copies.
#pragma once

#include <string>
#include <string_view>

#include "store/fuel_log_store.h"
#include "toolkit/toolkit.h"

namespace tankora {

// "失败": nothing (or not all) was done.
inline const std::string kFailureTitle = "\xca\xa7\xb0\xdc";
// "磁盘错误": the change is in the file, but the disk reported an error while it was written.
inline const std::string kDiskErrorTitle = "\xb4\xc5\xc5\xcc\xb4\xed\xce\xf3";

// The words for a failure of the store on the log.
std::string_view logFailureWords(StoreFailure failure);
// As logFailureWords for an open that failed, but a log that is not there says so.
std::string_view logOpenFailureWords(StoreFailure failure, const std::string& logPath);
// An open that repaired the log, whose writes are in the file but whose sync failed.
std::string_view openRepairNotSyncedWords();

// The folder where the kept copies of the log at `logPath` (file-system bytes) are made.
std::string keptCopiesFolderOf(const std::string& logPath);
// The words with the log at `logPath` and its kept copies' folder filled in, as GBK.
std::string logFailureText(std::string_view words, const std::string& logPath);

// Whether the log's path alone tells why an open failed: no file, no access, held by
// another program, or no log at all. Any other failure needs its words told.
bool pathTellsOpenFailure(StoreFailure failure);

// Nothing (or not all) was done: titled 失败.
inline void showFailure(MessageBoxes& messages, const std::string& text) {
    messages.showMessage(text, kFailureTitle, MessageIcon::Information, MessageButtons::Ok);
}
// Done, but the disk reported an error on the way.
inline void showDiskError(MessageBoxes& messages, const std::string& text) {
    messages.showMessage(text, kDiskErrorTitle, MessageIcon::Error, MessageButtons::Ok);
}

}  // namespace tankora
