// What the 备份与恢复 window shows and does, handed to it by the program: the window only
// draws the copies and asks for a restore; listing and restoring stay in the store.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tankora {

struct KeptCopyRow {
    std::string path;                     // file-system bytes
    std::string time;                     // "YYYY-MM-DD HH:MM:SS", local time
    std::string kind;                     // GBK: 每日, 删除前, ...
    std::optional<std::int32_t> entries;  // none: the copy does not read as a log
    bool needsRepair = false;
    std::optional<double> lastEntryDate;  // the latest date among the entries
};

enum class RestoreResult {
    Restored,
    StoppedPartWay,  // the journal stays: the log reads as restored, the next open completes it
    CopyNotALog,
    SameFile,
    LogMissing,
    Locked,
    BackupsNotAFolder,
    CopyNotKept,
    JournalFailed
};

struct RestoreReport {
    RestoreResult result = RestoreResult::Restored;
    std::string beforeRestoreCopy;  // file-system bytes
    // The log reads as the copy now (done, or stopped with its journal in place).
    bool logChanged() const {
        return result == RestoreResult::Restored || result == RestoreResult::StoppedPartWay;
    }
};

struct KeptCopiesSource {
    std::string folder;                                       // where the copies are
    std::function<std::vector<KeptCopyRow>()> list;           // newest first, read-only
    std::function<std::optional<std::int32_t>()> logEntries;  // none: the log does not read
    std::function<RestoreReport(const std::string& copyPath)> restore;
    // Imports the entries of the copy that the log lacks, with the import's preview; none
    // when the program offers no import.
    std::function<void(const std::string& copyPath)> recover;
};

// The kept copies of the log at `databasePath` (file-system bytes), through the store.
KeptCopiesSource keptCopiesOf(const std::string& databasePath);

}  // namespace tankora
