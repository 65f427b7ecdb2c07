// Kept copies of the log: plain copies of car.mdb, as it was, in a "backups" folder
// beside it, which a user can open or put back in place of the log. Made at the first
// start of a day and before any change that removes stored bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tankora {

enum class KeptCopyKind { Daily, BeforeChange };

enum class KeptCopyFailure {
    None,
    BackupsNotAFolder,  // something other than a folder has the name "backups"
    NotALog,            // what was copied does not read as a log
    Failed              // any other error: a folder not writable, a full disk
};

struct KeptCopy {
    bool made = false;
    std::string path;  // of the copy, when made
    KeptCopyFailure failure = KeptCopyFailure::None;
};

// Called once in every copy, its bytes written and synced under the temporary name but
// not yet named: tests stop or slow a copy there.
struct KeptCopyHooks {
    std::function<void(const std::string& temporaryPath)> beforeNaming;
    // Keeps a log that does not read as one too (a restore over a damaged log keeps what
    // it replaces); such a copy is never counted or rotated away.
    bool evenWhenNotALog = false;
};

// The most recent copies of each kind that are kept; older ones are removed.
inline constexpr int kKeptCopiesPerKind = 10;
inline constexpr const char* kKeptCopiesFolder = "backups";

// Copies the log at databasePath, as it is now, into the folder "backups" beside it
// (created when missing), named by date, time and reason:
//   <stem>-YYYYMMDD-HHMMSS-mmm-daily.mdb  or  <stem>-YYYYMMDD-HHMMSS-mmm-before-<reason>.mdb
// (local time; "-2" .. "-99" after the reason for more copies within one millisecond).
// Reflink, then copy_file_range, then plain reads, into "<name>.tmp-<pid>"; that file
// and the folder are synced, and only then is it renamed to its name, so a copy stopped
// at any point leaves no file under a copy's name. Never throws.
//
// Then keeps the 10 most recent copies of the kind. Only files named exactly as this
// code names them, and whose header reads as a log, count; nothing else is ever removed.
// Copies stamped later than now (made while the clock was set ahead) count as the
// oldest. Temporary files of copies whose process is gone are removed.
KeptCopy keepCopy(const std::string& databasePath, KeptCopyKind kind, const std::string& reason,
                  const KeptCopyHooks& hooks = {});

// Moves the file at `path` (a sync tool's conflict copy beside the log, merged) into the
// folder "backups" beside the log (created when missing) under its own name, or with "-2"
// .. "-99" before its extension when that name is taken: a file there is never replaced.
// The folder entries are synced; when that fails the copy is made (moved) with the failure
// Failed: moved, but the move is not known to be on the disk. Never throws.
KeptCopy keepByMoving(const std::string& databasePath, const std::string& path);

// The folder the copies of the log at databasePath go to.
std::string keptCopiesFolder(const std::string& databasePath);

// Whether a copy of this kind that reads as a log was already made today (local date).
bool keptCopyMadeToday(const std::string& databasePath, KeptCopyKind kind);

// What a kept copy's file name says, for a name this code makes for the log at
// databasePath; nothing for any other name (temporary files included).
struct KeptCopyName {
    KeptCopyKind kind = KeptCopyKind::Daily;
    std::string tag;    // "daily", "before-purge", "before-import", ...
    std::string stamp;  // YYYYMMDD-HHMMSS-mmm, local time
    int sequence = 1;
};
std::optional<KeptCopyName> readKeptCopyName(const std::string& fileName, const std::string& databasePath);

// Brings a folder's entries (names made, renamed or removed) to stable storage.
[[nodiscard]] bool syncFolderEntries(const std::string& folder);

// Whether the file's header and field table read as a log's.
bool fileReadsAsLog(const std::string& path);

// The copy itself, exposed so tests can take the plain-read path that file systems
// without reflink or copy_file_range take. Creates `to` (which must not exist); on any
// failure removes it again. False on failure.
enum class CopyMethod { Fastest, PlainRead };
[[nodiscard]] bool copyLogFile(const std::string& from, const std::string& to, CopyMethod method);

}  // namespace tankora
