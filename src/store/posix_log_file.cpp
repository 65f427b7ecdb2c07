#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "store/log_file.h"

namespace tankora {
namespace {

bool validRange(std::int64_t offset, std::size_t size) {
    return offset >= 0 &&
           size <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - offset);
}

// Keeps the length the file was last seen to have (the open's fstat, its own reads,
// writes and length changes), so that a write inside it (the list refresh's serial, once
// per record) asks the kernel nothing more; a place beyond it asks. Another process
// shortens the file only under the whole-file lock (a purge, an open's cut), so between
// two of our operations; a short read then lowers the known length, and bytes a write
// may still place past the new end lie past the header's count, where appends write
// over them and the next open cuts them.
class PosixLogFile final : public LogFile {
public:
    PosixLogFile(int fd, FileIdentity identity, std::int64_t length)
        : fd_(fd), identity_(identity), knownLength_(length) {}
    ~PosixLogFile() override { ::close(fd_); }
    PosixLogFile(const PosixLogFile&) = delete;
    PosixLogFile& operator=(const PosixLogFile&) = delete;

    std::int64_t readAt(std::int64_t offset, void* buffer, std::size_t size) override {
        if (!validRange(offset, size)) return -1;
        auto* bytes = static_cast<char*>(buffer);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (n == 0) break;  // end of file
            done += static_cast<std::size_t>(n);
        }
        const std::int64_t reached = offset + static_cast<std::int64_t>(done);
        if (done < size) {
            knownLength_ = reached;  // the end, as of this read
        } else if (reached > knownLength_) {
            knownLength_ = reached;
        }
        return static_cast<std::int64_t>(done);
    }

    bool writeAt(std::int64_t offset, const void* data, std::size_t size) override {
        if (!validRange(offset, size)) return false;
        const auto* bytes = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (n == 0) return false;  // no progress: give up rather than spin
            done += static_cast<std::size_t>(n);
        }
        knownLength_ = std::max<std::int64_t>(knownLength_, offset + static_cast<std::int64_t>(size));
        return true;
    }

    InsideWrite writeInside(std::int64_t offset, const void* data, std::size_t size) override {
        if (!validRange(offset, size)) return InsideWrite::Outside;
        const auto end = offset + static_cast<std::int64_t>(size);
        const auto outside = [&] { return offset >= knownLength_ || end > knownLength_; };
        // Past the known length, the file may have grown since (another process's append).
        if (outside() && length() < 0) return InsideWrite::Failed;
        if (outside()) return InsideWrite::Outside;
        return writeAt(offset, data, size) ? InsideWrite::Written : InsideWrite::Failed;
    }

    std::int64_t length() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return -1;
        knownLength_ = static_cast<std::int64_t>(st.st_size);
        return knownLength_;
    }

    bool setLength(std::int64_t newLength) override {
        if (newLength < 0) return false;
        while (::ftruncate(fd_, static_cast<off_t>(newLength)) != 0) {
            if (errno != EINTR) return false;
        }
        knownLength_ = newLength;
        return true;
    }

    // Never retried: after a failed fdatasync the kernel may have dropped the pages, and
    // a second call can succeed without the data having reached the disk.
    bool sync() override { return ::fdatasync(fd_) == 0; }

    LockResult lock(std::int64_t offset, std::int64_t length) override {
        if (setLock(F_WRLCK, offset, length) == 0) return LockResult::Granted;
        switch (errno) {
            case EAGAIN:
            case EACCES:
                return LockResult::Refused;
            case ENOLCK:
            case EINVAL:
            case EOPNOTSUPP:
            case ENOSYS:
                return LockResult::Granted;  // the file system has no range locks
            default:
                return LockResult::Failed;
        }
    }

    void unlock(std::int64_t offset, std::int64_t length) override { setLock(F_UNLCK, offset, length); }

    FileIdentity identity() const override { return identity_; }

private:
    int setLock(short type, std::int64_t offset, std::int64_t length) {
        struct flock request {};
        request.l_type = type;
        request.l_whence = SEEK_SET;
        request.l_start = static_cast<off_t>(offset);
        request.l_len = static_cast<off_t>(length);
        request.l_pid = 0;  // required for open file description locks
        int result;
        do {
            result = ::fcntl(fd_, F_OFD_SETLK, &request);
        } while (result != 0 && errno == EINTR);
        return result;
    }

    int fd_;
    FileIdentity identity_;
    std::int64_t knownLength_;
};

class PosixLogFileOpener final : public LogFileOpener {
public:
    std::unique_ptr<LogFile> open(const std::string& path) override {
        int fd;
        do {
            // Non-blocking: a device or FIFO at the path must not hold the open up.
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // no devices, FIFOs or sockets
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixLogFile>(
            fd, FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            static_cast<std::int64_t>(st.st_size));
    }
};

}  // namespace

std::shared_ptr<LogFileOpener> posixLogFileOpener() { return std::make_shared<PosixLogFileOpener>(); }

}  // namespace tankora
