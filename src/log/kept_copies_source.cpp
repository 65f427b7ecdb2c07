/*
 * Builds the callbacks the backup window uses for the log at one path. Each lambda captures the
 * path by value and calls the store afresh on every use. Listing maps each kept copy to a row, the
 * log's entry count comes from describing the log file, and a restore's outcome is folded into the
 * window's smaller set of results. recover is not set here.
 */
#include "log/kept_copies_source.h"

#include "store/kept_copies.h"
#include "store/kept_copy_list.h"
#include "store/log_restore.h"

namespace tankora {
namespace {

// A file that does not read gives no count at all, whatever its entries member holds.
std::optional<std::int32_t> entriesOf(const KeptCopyInfo& file) {
    return file.readable ? std::optional<std::int32_t>(file.entries) : std::nullopt;
}

RestoreResult resultOf(const RestoreOutcome& outcome) {
    switch (outcome.failure) {
        case RestoreFailure::None:
            return RestoreResult::Restored;
        case RestoreFailure::WriteFailed:
            return RestoreResult::StoppedPartWay;
        case RestoreFailure::CopyNotALog:
            return RestoreResult::CopyNotALog;
        case RestoreFailure::SameFile:
            return RestoreResult::SameFile;
        case RestoreFailure::LogMissing:
            return RestoreResult::LogMissing;
        case RestoreFailure::Locked:
            return RestoreResult::Locked;
        case RestoreFailure::CopyNotKept:
            // Only this failure splits in two, by the copy failure: a backups path that is not a
            // folder gets its own result.
            return outcome.copyFailure == KeptCopyFailure::BackupsNotAFolder
                       ? RestoreResult::BackupsNotAFolder
                       : RestoreResult::CopyNotKept;
        case RestoreFailure::JournalFailed:
            return RestoreResult::JournalFailed;
    }
    // Reached only for a failure value outside the listed cases, which is then reported as a
    // journal failure.
    return RestoreResult::JournalFailed;
}

}  // namespace

KeptCopiesSource keptCopiesOf(const std::string& databasePath) {
    KeptCopiesSource source;
    source.folder = keptCopiesFolder(databasePath);
    source.list = [databasePath] {
        std::vector<KeptCopyRow> rows;
        for (const KeptCopyInfo& copy : listKeptCopies(databasePath)) {
            rows.push_back({copy.path, copy.time, keptCopyKindName(copy.tag), entriesOf(copy),
                            copy.needsRepair, copy.lastEntryDate});
        }
        return rows;
    };
    source.logEntries = [databasePath] { return entriesOf(describeLogFile(databasePath)); };
    source.restore = [databasePath](const std::string& copyPath) {
        const RestoreOutcome outcome = restoreKeptCopy(databasePath, copyPath);
        // The before-restore copy's path is passed on as the store gave it, whatever the result.
        return RestoreReport{resultOf(outcome), outcome.beforeRestoreCopy};
    };
    return source;
}

}  // namespace tankora
