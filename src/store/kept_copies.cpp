#include "store/kept_copies.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "store/byte_order.h"
#include "store/log_file_format.h"
#include "store/name_digits.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDailyTag = "daily";
constexpr std::string_view kBeforeChangeTag = "before-";
constexpr std::string_view kDefaultExtension = ".mdb";
constexpr std::string_view kDefaultReason = "change";
// "YYYYMMDD-HHMMSS-mmm": fixed width, so names of one log sort by the time they were made.
constexpr std::size_t kStampLength = 19;
constexpr std::size_t kDateLength = 8;
// Copies made within one millisecond get "-2" .. "-99" after the reason.
constexpr int kMostCopiesPerStamp = 99;
// A copy is written as "<its name>.tmp-<pid>" and renamed when whole.
constexpr std::string_view kTemporaryTag = ".tmp-";
constexpr std::size_t kPlainCopyBufferBytes = 65536;
constexpr std::size_t kCopyRangeStepBytes = std::size_t{1} << 30;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, reporting the error a delayed write may surface only here.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// "YYYYMMDD-HHMMSS-mmm" as currentStamp writes it: digits where digits go, a real month,
// day and time of day.
bool isStamp(std::string_view stamp) {
    if (stamp.size() != kStampLength || !isDigits(stamp.substr(0, 8)) || stamp[8] != '-' ||
        !isDigits(stamp.substr(9, 6)) || stamp[15] != '-' || !isDigits(stamp.substr(16, 3))) {
        return false;
    }
    const int month = numberOf(stamp.substr(4, 2));
    const int day = numberOf(stamp.substr(6, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && numberOf(stamp.substr(9, 2)) <= 23 &&
           numberOf(stamp.substr(11, 2)) <= 59 && numberOf(stamp.substr(13, 2)) <= 60;
}

bool isReasonWord(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

bool plainCopy(int in, int out) {
    std::vector<char> buffer(kPlainCopyBufferBytes);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(in, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put =
                ::pwrite(out, buffer.data() + done, static_cast<std::size_t>(got - done), offset + done);
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (put == 0) return false;
            done += put;
        }
        offset += got;
    }
}

// copy_file_range shares or copies extents inside the kernel. Some file systems and
// kernels refuse it (across mounts, on FUSE, in some sandboxes): then false, and the
// caller starts over with plain reads.
bool rangeCopy(int in, int out) {
    loff_t inOffset = 0;
    loff_t outOffset = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, &inOffset, out, &outOffset, kCopyRangeStepBytes, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
    }
}

bool copyOpenFiles(int in, int out, CopyMethod method) {
    if (method == CopyMethod::Fastest) {
        if (::ioctl(out, FICLONE, in) == 0) return true;  // a reflink: shared extents, no bytes copied
        if (rangeCopy(in, out)) return true;
        if (::ftruncate(out, 0) != 0) return false;
    }
    return plainCopy(in, out);
}

struct CopyName {
    std::string stamp;  // YYYYMMDD-HHMMSS-mmm
    int sequence = 1;   // the "-N" of copies made within one millisecond
    std::string name;
};

struct LogNaming {
    std::string stem;       // "car"
    std::string extension;  // ".mdb"
};

LogNaming namingOf(const std::string& databasePath) {
    const fs::path path(databasePath);
    LogNaming naming{path.stem().string(), path.extension().string()};
    if (naming.extension.empty()) naming.extension = std::string(kDefaultExtension);
    return naming;
}

std::string tagOf(KeptCopyKind kind, const std::string& reason) {
    if (kind == KeptCopyKind::Daily) return std::string(kDailyTag);
    std::string word;
    for (const char c : reason) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) word += c;
        if (c >= 'A' && c <= 'Z') word += static_cast<char>(c - 'A' + 'a');
    }
    if (word.empty()) word = kDefaultReason;
    return std::string(kBeforeChangeTag) + word;
}

// Reads a name this code made for the log: <stem>-<stamp>-<tag>[-N]<extension>, the tag
// of the given kind. Anything else is not ours and is never removed.
bool parseCopyName(const std::string& name, const LogNaming& naming, KeptCopyKind kind, CopyName& parsed) {
    std::string_view rest(name);
    const std::string prefix = naming.stem + "-";
    if (rest.size() < prefix.size() + kStampLength + naming.extension.size() ||
        rest.substr(0, prefix.size()) != prefix ||
        rest.substr(rest.size() - naming.extension.size()) != naming.extension) {
        return false;
    }
    rest.remove_prefix(prefix.size());
    rest.remove_suffix(naming.extension.size());
    const std::string_view stamp = rest.substr(0, kStampLength);
    if (!isStamp(stamp)) return false;
    rest.remove_prefix(kStampLength);
    if (rest.empty() || rest.front() != '-') return false;
    rest.remove_prefix(1);
    std::string_view tail;
    if (kind == KeptCopyKind::Daily) {
        if (rest.substr(0, kDailyTag.size()) != kDailyTag) return false;
        tail = rest.substr(kDailyTag.size());
    } else {
        if (rest.substr(0, kBeforeChangeTag.size()) != kBeforeChangeTag) return false;
        rest.remove_prefix(kBeforeChangeTag.size());
        const std::size_t dash = rest.find('-');
        const std::string_view word = rest.substr(0, dash);
        if (!isReasonWord(word)) return false;
        tail = dash == std::string_view::npos ? std::string_view{} : rest.substr(dash);
    }
    parsed.sequence = 1;
    if (!tail.empty()) {
        // "-2" .. "-99" exactly: no leading zero, no "-1".
        if (tail.front() != '-' || !isDigits(tail.substr(1)) || tail.size() > 3 || tail[1] == '0')
            return false;
        parsed.sequence = numberOf(tail.substr(1));
        if (parsed.sequence < 2) return false;
    }
    parsed.stamp = std::string(stamp);
    parsed.name = name;
    return true;
}

std::string currentStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) return {};
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    if (length != kStampLength - 4) return {};
    std::string stamp(text, length);
    stamp += '-';
    stamp += static_cast<char>('0' + millis / 100);
    stamp += static_cast<char>('0' + millis / 10 % 10);
    stamp += static_cast<char>('0' + millis % 10);
    return stamp;
}

KeptCopyFailure ensureFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) return KeptCopyFailure::None;
    if (errno != EEXIST) return KeptCopyFailure::Failed;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return KeptCopyFailure::Failed;
    return S_ISDIR(st.st_mode) ? KeptCopyFailure::None : KeptCopyFailure::BackupsNotAFolder;
}

bool syncFolder(const fs::path& folder) {
    FileDescriptor dir(openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && ::fsync(dir.get()) == 0;
}

// Whether the file's header and field table read as a log's: a copy cut short or never
// filled (as a copy stopped by older versions left it) does not.
bool readsAsLog(const fs::path& path) {
    FileDescriptor fd(openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::uint8_t header[kFieldTableOffset];
    if (::pread(fd.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
    const std::int32_t fieldCount = loadInt32(header + kFieldCountOffset);
    return headerAccepted(header) && fieldCount > 0 &&
           st.st_size >= kFieldTableOffset + kFieldEntryLength * std::int64_t{fieldCount};
}

std::vector<CopyName> copiesOf(const fs::path& folder, const LogNaming& naming, KeptCopyKind kind) {
    std::vector<CopyName> copies;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        CopyName parsed;
        if (parseCopyName(it->path().filename().string(), naming, kind, parsed) && readsAsLog(it->path()))
            copies.push_back(parsed);
    }
    std::sort(copies.begin(), copies.end(), [](const CopyName& a, const CopyName& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.sequence < b.sequence;
    });
    return copies;
}

void pruneCopies(const fs::path& folder, const LogNaming& naming, KeptCopyKind kind, const CopyName& made) {
    std::vector<CopyName> copies = copiesOf(folder, naming, kind);
    // The copy just made stays even when a clock set back sorts it among the oldest.
    std::erase_if(copies, [&](const CopyName& c) { return c.name == made.name; });
    // Copies stamped after this one were made while the clock ran ahead, at some time
    // before now: they go first, or ten of them would outlive every real copy.
    std::stable_partition(copies.begin(), copies.end(),
                          [&](const CopyName& c) { return c.stamp > made.stamp; });
    const std::size_t keepOthers = kKeptCopiesPerKind - 1;
    if (copies.size() <= keepOthers) return;
    for (std::size_t i = 0; i < copies.size() - keepOthers; ++i) {
        std::error_code ignored;
        fs::remove(folder / copies[i].name, ignored);
    }
}

// Whether the process that wrote a temporary file is gone (one of another user, which
// cannot be asked, counts as alive).
bool processGone(std::string_view pidDigits) {
    if (!isDigits(pidDigits) || pidDigits.size() > 9) return false;
    const int pid = numberOf(pidDigits);
    if (pid <= 0 || pid == ::getpid()) return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// What a copy stopped part-way left: "<a copy's name>.tmp-<pid>" of a process that is gone.
void removeLeftoverTemporaries(const fs::path& folder, const LogNaming& naming) {
    std::vector<std::string> leftovers;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::size_t tag = name.rfind(kTemporaryTag);
        if (tag == std::string::npos) continue;
        const std::string copyName = name.substr(0, tag);
        CopyName parsed;
        const bool ours = parseCopyName(copyName, naming, KeptCopyKind::Daily, parsed) ||
                          parseCopyName(copyName, naming, KeptCopyKind::BeforeChange, parsed);
        std::error_code typeError;
        if (ours && !it->is_symlink(typeError) && it->is_regular_file(typeError) &&
            processGone(std::string_view(name).substr(tag + kTemporaryTag.size()))) {
            leftovers.push_back(name);
        }
    }
    for (const std::string& name : leftovers) {
        std::error_code ignored;
        fs::remove(folder / name, ignored);
    }
}

// Gives the whole copy its name, never replacing a file that has it already (EEXIST).
bool nameCopy(const fs::path& temporary, const fs::path& target) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a hard link refuses an existing name too.
    if (::link(temporary.c_str(), target.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // Nor hard links: a plain rename, after looking.
    if (::access(target.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}

KeptCopy failedCopy(KeptCopyFailure failure) { return {false, {}, failure}; }

KeptCopy keepCopyOrThrow(const std::string& databasePath, KeptCopyKind kind, const std::string& reason,
                         const KeptCopyHooks& hooks) {
    const fs::path folder = keptCopiesFolder(databasePath);
    if (const KeptCopyFailure failure = ensureFolder(folder); failure != KeptCopyFailure::None)
        return failedCopy(failure);
    const LogNaming naming = namingOf(databasePath);
    const std::string stamp = currentStamp();
    if (stamp.empty()) return failedCopy(KeptCopyFailure::Failed);
    const std::string base = naming.stem + "-" + stamp + "-" + tagOf(kind, reason);
    // Copies of one millisecond, whatever their reasons, are told apart by their sequence.
    int firstSequence = 1;
    for (const CopyName& copy : copiesOf(folder, naming, kind)) {
        if (copy.stamp == stamp) firstSequence = std::max(firstSequence, copy.sequence + 1);
    }
    for (int sequence = firstSequence; sequence <= kMostCopiesPerStamp; ++sequence) {
        std::string name = base;
        if (sequence > 1) {
            name += '-';
            name += std::to_string(sequence);
        }
        name += naming.extension;
        const fs::path target = folder / name;
        if (::access(target.c_str(), F_OK) == 0) continue;
        const fs::path temporary = folder / (name + std::string(kTemporaryTag) + std::to_string(::getpid()));
        if (!copyLogFile(databasePath, temporary.string(), CopyMethod::Fastest)) {
            if (errno == EEXIST) continue;  // this name is being written in this process
            return failedCopy(KeptCopyFailure::Failed);
        }
        auto giveUp = [&](KeptCopyFailure failure) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return failedCopy(failure);
        };
        if (!hooks.evenWhenNotALog && !readsAsLog(temporary)) return giveUp(KeptCopyFailure::NotALog);
        if (hooks.beforeNaming) hooks.beforeNaming(temporary.string());
        // The file was synced by the copy; its folder entry goes to the disk before the name.
        if (!syncFolder(folder)) return giveUp(KeptCopyFailure::Failed);
        if (!nameCopy(temporary, target)) {
            if (errno == EEXIST) {  // made by another process in the meantime
                giveUp(KeptCopyFailure::Failed);
                continue;
            }
            return giveUp(KeptCopyFailure::Failed);
        }
        if (!syncFolder(folder)) {
            std::error_code ignored;
            fs::remove(target, ignored);
            return failedCopy(KeptCopyFailure::Failed);
        }
        CopyName made;
        made.stamp = stamp;
        made.name = name;
        pruneCopies(folder, naming, kind, made);
        removeLeftoverTemporaries(folder, naming);
        return {true, target.string()};
    }
    return failedCopy(KeptCopyFailure::Failed);
}

}  // namespace

bool copyLogFile(const std::string& from, const std::string& to, CopyMethod method) {
    FileDescriptor in(openRetrying(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in.valid()) return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FileDescriptor out(openRetrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (!out.valid()) return false;
    const bool copied = copyOpenFiles(in.get(), out.get(), method) && ::fsync(out.get()) == 0 && out.close();
    if (!copied) {
        const int error = errno;
        ::unlink(to.c_str());
        errno = error == EEXIST ? EIO : error;  // EEXIST means "name taken" to the caller
    }
    return copied;
}

KeptCopy keepByMoving(const std::string& databasePath, const std::string& path) {
    try {
        const fs::path folder = keptCopiesFolder(databasePath);
        if (const KeptCopyFailure failure = ensureFolder(folder); failure != KeptCopyFailure::None)
            return failedCopy(failure);
        const fs::path from(path);
        const std::string stem = from.stem().string();
        const std::string extension = from.extension().string();
        for (int sequence = 1; sequence <= kMostCopiesPerStamp; ++sequence) {
            const std::string name =
                sequence == 1 ? from.filename().string() : stem + "-" + std::to_string(sequence) + extension;
            const fs::path target = folder / name;
            if (!nameCopy(from, target)) {
                if (errno == EEXIST) continue;
                return failedCopy(KeptCopyFailure::Failed);
            }
            // Both entries changed: the copy's new one, and its old one beside the log.
            const bool synced =
                syncFolder(folder) && syncFolder(from.has_parent_path() ? from.parent_path() : ".");
            if (!synced) return {true, target.string(), KeptCopyFailure::Failed};
            return {true, target.string()};
        }
        return failedCopy(KeptCopyFailure::Failed);
    } catch (...) {  // out of memory in a path: not moved
        return failedCopy(KeptCopyFailure::Failed);
    }
}

std::string keptCopiesFolder(const std::string& databasePath) {
    return (fs::path(databasePath).parent_path() / kKeptCopiesFolder).string();
}

KeptCopy keepCopy(const std::string& databasePath, KeptCopyKind kind, const std::string& reason,
                  const KeptCopyHooks& hooks) {
    try {
        return keepCopyOrThrow(databasePath, kind, reason, hooks);
    } catch (...) {  // out of memory in a path or a listing: no copy, and the caller goes on
        return failedCopy(KeptCopyFailure::Failed);
    }
}

std::optional<KeptCopyName> readKeptCopyName(const std::string& fileName, const std::string& databasePath) {
    const LogNaming naming = namingOf(databasePath);
    for (const KeptCopyKind kind : {KeptCopyKind::Daily, KeptCopyKind::BeforeChange}) {
        CopyName parsed;
        if (!parseCopyName(fileName, naming, kind, parsed)) continue;
        // The tag lies between "<stem>-<stamp>-" and the sequence or the extension.
        std::string tag = fileName.substr(naming.stem.size() + 1 + kStampLength + 1);
        tag.resize(tag.size() - naming.extension.size());
        if (parsed.sequence > 1) tag.resize(tag.rfind('-'));
        return KeptCopyName{kind, tag, parsed.stamp, parsed.sequence};
    }
    return std::nullopt;
}

bool fileReadsAsLog(const std::string& path) { return readsAsLog(path); }

bool syncFolderEntries(const std::string& folder) { return syncFolder(folder); }

bool keptCopyMadeToday(const std::string& databasePath, KeptCopyKind kind) {
    try {
        const fs::path folder = keptCopiesFolder(databasePath);
        const std::string today = currentStamp().substr(0, kDateLength);
        if (today.size() != kDateLength) return false;
        const std::vector<CopyName> copies = copiesOf(folder, namingOf(databasePath), kind);
        return std::any_of(copies.begin(), copies.end(),
                           [&](const CopyName& c) { return c.stamp.compare(0, kDateLength, today) == 0; });
    } catch (...) {
        return false;
    }
}

}  // namespace tankora
