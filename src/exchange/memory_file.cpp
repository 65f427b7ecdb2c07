/*
 * Gives the workbook readers a file they can open by path while its bytes stay in memory. create
 * tries memfd_create first and falls back to a temporary file that is unlinked at once, then
 * checks that the descriptor is reachable through /proc/self/fd, the path every later open uses.
 * MemoryFile is move-only and owns the descriptor, closing it once. write replaces the whole
 * content, and read returns it whole up to a size limit.
 */
#include "exchange/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace tankora {
namespace {

// Where memfd is missing, an unlinked file in the temporary folder does the same: it is
// gone from the folder before anything is written to it.
int unlinkedTemporaryFile() {
    std::error_code error;
    // mkostemp replaces the six X's with a unique name; when the temporary folder cannot be found,
    // /tmp is used instead.
    std::string name = (std::filesystem::temp_directory_path(error) / "tankora-XXXXXX").string();
    if (error) name = "/tmp/tankora-XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    // Unlinked right after creation, so the name is gone from the folder and only the descriptor
    // keeps the file.
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

}  // namespace

std::optional<MemoryFile> MemoryFile::create() {
    int fd = memfd_create("tankora-sheet", MFD_CLOEXEC);
    if (fd < 0) fd = unlinkedTemporaryFile();
    if (fd < 0) return std::nullopt;
    MemoryFile file(fd);
    struct stat status {};
    // The file is only useful through its /proc path, so a system without one yields nothing;
    // returning here closes the descriptor.
    if (stat(file.path_.c_str(), &status) != 0) return std::nullopt;  // no /proc to reach it by
    return file;
}

MemoryFile::MemoryFile(int fd) : fd_(fd), path_("/proc/self/fd/" + std::to_string(fd)) {}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept {
    if (this != &other) {
        // The descriptor already held is closed before another is taken, so it is not leaked.
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

MemoryFile::~MemoryFile() {
    if (fd_ >= 0) close(fd_);
}

bool MemoryFile::write(std::string_view bytes) {
    // Truncating first keeps no tail of longer old content; pwrite at explicit offsets does not
    // depend on the file position.
    if (ftruncate(fd_, 0) != 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is a failure too, so the loop cannot spin forever.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> MemoryFile::read(std::size_t maxBytes) const {
    struct stat status {};
    // The size is checked before allocating, so an oversized file costs no memory.
    if (fstat(fd_, &status) != 0 || status.st_size < 0 ||
        static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // End of file before the size fstat reported (the file shrank) also gives nothing.
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace tankora
