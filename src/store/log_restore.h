// Putting a kept copy back as the log. The copy's bytes are written into car.mdb itself,
// in place, so the file keeps its inode and other processes' locks on it keep their
// meaning. A journal makes the change whole: a full copy of the bytes to restore, named
// only once synced, beside the kept copies. While it exists the log counts as restored:
// the next open that writes completes the restore from it, and a read-only open reads it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "store/kept_copies.h"
#include "store/log_file.h"

namespace tankora {

enum class RestoreFailure {
    None,
    CopyNotALog,    // the chosen file does not read as a log
    SameFile,       // the chosen file is the log itself
    LogMissing,     // no log to restore into
    Locked,         // another process holds the log
    CopyNotKept,    // the log could not be kept first as a before-restore copy
    JournalFailed,  // the journal could not be written: nothing changed
    WriteFailed     // writing the log failed part-way: the journal stays, and the next
                    // open completes the restore
};

struct RestoreOutcome {
    RestoreFailure failure = RestoreFailure::None;
    std::string beforeRestoreCopy;                        // the log as it was, kept first
    KeptCopyFailure copyFailure = KeptCopyFailure::None;  // with CopyNotKept
    bool done() const { return failure == RestoreFailure::None; }
};

// Called once the journal is written and synced under its temporary name, before it is
// named: tests stop a restore there.
struct RestoreHooks {
    std::function<void()> beforeJournalNamed;
};

// Makes the file at copyPath the log at databasePath: keeps the log as a before-restore
// copy (also when it no longer reads as a log), writes the journal, then the copy's bytes into the log under
// the whole-file lock (waited for up to 2 s), sets its length, syncs, and removes the journal. Never throws.
[[nodiscard]] RestoreOutcome restoreKeptCopy(const std::string& databasePath, const std::string& copyPath,
                                             std::shared_ptr<LogFileOpener> opener = posixLogFileOpener(),
                                             const RestoreHooks& hooks = {});

// The journal of a restore into the log at databasePath (whether or not one exists).
std::string restoreJournalPath(const std::string& databasePath);
// Whether a restore into that log was stopped and is still to be completed.
bool restorePending(const std::string& databasePath);
// Completes a stopped restore into `log`, the open file of databasePath, whose whole-file
// lock the caller holds: the journal's bytes written in, synced, the journal removed.
// True when there was nothing to complete or it is complete now.
[[nodiscard]] bool completePendingRestore(LogFile& log, const std::string& databasePath);

}  // namespace tankora
