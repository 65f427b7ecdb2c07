// The kept copies of a log as a user chooses among them: what each is, when it was made,
// and what it holds, read without changing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/kept_copies.h"

namespace tankora {

struct KeptCopyInfo {
    std::string path;
    std::string tag;  // "daily", "before-purge", ... (kept_copies.h), or kSyncConflictTag
    // "YYYY-MM-DD HH:MM:SS", local time, from the name; a conflict copy whose tool names
    // only the day has "YYYY-MM-DD".
    std::string time;
    // False when the file does not read as a log; then nothing below is known.
    bool readable = false;
    bool needsRepair = false;  // read as the program's repair would leave it
    std::int32_t entries = 0;
    std::optional<double> lastEntryDate;  // the latest date among the entries
};

// The tag of a sync tool's conflict copy found beside the log (conflict_copies.h).
inline constexpr const char* kSyncConflictTag = "sync-conflict";

// Every file in the log's "backups" folder named as a kept copy of it, and every sync
// tool's conflict copy of it beside it, newest first.
// Each is opened read-only: nothing is written, repaired or copied. Copies that do not
// read as a log are listed as unreadable. Empty when there is no such folder.
std::vector<KeptCopyInfo> listKeptCopies(const std::string& databasePath);

// What the log file at `path` holds, read as listKeptCopies reads each copy (path set,
// tag and time left empty).
KeptCopyInfo describeLogFile(const std::string& path);

// The kind of copy in plain words, GBK: 每日, 删除前, 导入前, 修复前, 恢复前, 同步冲突, ...
std::string keptCopyKindName(const std::string& tag);

}  // namespace tankora
