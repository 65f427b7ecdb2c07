#include "store/log_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "store/log_file_format.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kPieceBytes = 65536;
constexpr std::int64_t kLockPatienceMs = 2000;
constexpr std::int64_t kLockPauseMs = 20;
constexpr const char* kJournalTag = "-restoring";
constexpr const char* kTemporaryTag = ".tmp";

std::string fullPathOf(const std::string& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The whole file's lock, tried again for a while as the store's open does.
bool lockWholeFile(LogFile& file) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const LockResult result = file.lock(kWholeFileLockOffset, kWholeFileLockLength);
        if (result == LockResult::Granted) return true;
        if (result == LockResult::Failed) return false;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kLockPatienceMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPauseMs));
    }
}

// Writes the journal's bytes over the log, sets its length and syncs.
bool writeJournalInto(LogFile& log, const std::string& journalPath) {
    const int fd = ::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    std::vector<char> piece(static_cast<std::size_t>(kPieceBytes));
    std::int64_t offset = 0;
    bool written = true;
    for (;;) {
        const ssize_t got = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) written = false;
        if (got <= 0) break;
        if (!log.writeAt(offset, piece.data(), static_cast<std::size_t>(got))) {
            written = false;
            break;
        }
        offset += got;
    }
    ::close(fd);
    return written && log.setLength(offset) && log.sync();
}

// The journal's work done: it goes, and its going reaches the disk.
bool removeJournal(const std::string& journalPath) {
    if (::unlink(journalPath.c_str()) != 0 && errno != ENOENT) return false;
    return syncFolderEntries(fs::path(journalPath).parent_path().string());
}

RestoreOutcome failed(RestoreFailure failure) {
    RestoreOutcome outcome;
    outcome.failure = failure;
    return outcome;
}

RestoreOutcome restoreOrThrow(const std::string& databasePath, const std::string& copyPath,
                              LogFileOpener& opener, const RestoreHooks& hooks) {
    const std::string logPath = fullPathOf(databasePath);
    if (!fileReadsAsLog(copyPath)) return failed(RestoreFailure::CopyNotALog);
    std::unique_ptr<LogFile> log = opener.open(logPath);
    if (!log) return failed(RestoreFailure::LogMissing);
    struct stat copyStat {};
    if (::stat(copyPath.c_str(), &copyStat) == 0 &&
        FileIdentity{static_cast<std::uint64_t>(copyStat.st_dev),
                     static_cast<std::uint64_t>(copyStat.st_ino)} == log->identity()) {
        return failed(RestoreFailure::SameFile);
    }
    // Held to the end; closing the file releases it.
    if (!lockWholeFile(*log)) return failed(RestoreFailure::Locked);
    // A restore stopped earlier is completed first, so that what is kept below is whole.
    if (!completePendingRestore(*log, logPath)) return failed(RestoreFailure::WriteFailed);

    const std::string journal = restoreJournalPath(logPath);
    const std::string temporary = journal + kTemporaryTag;
    const fs::path folder = fs::path(journal).parent_path();
    std::error_code ignored;
    fs::create_directory(folder, ignored);
    fs::remove(temporary, ignored);  // what a restore stopped before naming its journal left
    // The copy is taken before the log is kept: keeping may rotate the chosen copy away.
    if (!copyLogFile(copyPath, temporary, CopyMethod::Fastest) || !fileReadsAsLog(temporary)) {
        fs::remove(temporary, ignored);
        return failed(RestoreFailure::JournalFailed);
    }
    KeptCopyHooks keepDamaged;
    keepDamaged.evenWhenNotALog = true;  // a damaged log is what a restore is most often for
    const KeptCopy kept = keepCopy(logPath, KeptCopyKind::BeforeChange, "restore", keepDamaged);
    if (!kept.made) {
        fs::remove(temporary, ignored);
        RestoreOutcome outcome = failed(RestoreFailure::CopyNotKept);
        outcome.copyFailure = kept.failure;
        return outcome;
    }
    RestoreOutcome outcome;
    outcome.beforeRestoreCopy = kept.path;
    if (hooks.beforeJournalNamed) hooks.beforeJournalNamed();
    // Named, and the name on the disk, before the first byte of the log changes.
    if (::rename(temporary.c_str(), journal.c_str()) != 0 || !syncFolderEntries(folder.string())) {
        fs::remove(temporary, ignored);
        fs::remove(journal, ignored);
        outcome.failure = RestoreFailure::JournalFailed;
        return outcome;
    }
    if (!writeJournalInto(*log, journal) || !removeJournal(journal))
        outcome.failure = RestoreFailure::WriteFailed;
    return outcome;
}

}  // namespace

std::string restoreJournalPath(const std::string& databasePath) {
    const fs::path log(databasePath);
    std::string extension = log.extension().string();
    if (extension.empty()) extension = ".mdb";
    return (fs::path(keptCopiesFolder(databasePath)) / (log.stem().string() + kJournalTag + extension))
        .string();
}

bool restorePending(const std::string& databasePath) {
    try {
        return exists(restoreJournalPath(databasePath));
    } catch (...) {
        return false;
    }
}

bool completePendingRestore(LogFile& log, const std::string& databasePath) {
    try {
        const std::string journal = restoreJournalPath(databasePath);
        if (!exists(journal)) return true;
        return writeJournalInto(log, journal) && removeJournal(journal);
    } catch (...) {
        return false;
    }
}

RestoreOutcome restoreKeptCopy(const std::string& databasePath, const std::string& copyPath,
                               std::shared_ptr<LogFileOpener> opener, const RestoreHooks& hooks) {
    try {
        return restoreOrThrow(databasePath, copyPath, *opener, hooks);
    } catch (...) {  // out of memory in a path: nothing written yet, or the journal completes it
        return failed(RestoreFailure::WriteFailed);
    }
}

}  // namespace tankora
