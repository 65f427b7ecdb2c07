// Another program holding part of a file: a write lock on an open file description of
// its own, which conflicts with every other description's locks, even in this process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace tankora::testing {

// Opens the file and locks [offset, offset + length) without waiting; the descriptor to
// close when done, or -1 when the file could not be opened or the range was held.
inline int holdFileLock(const std::string& path, off_t offset, off_t length) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = offset;
    request.l_len = length;
    if (::fcntl(fd, F_OFD_SETLK, &request) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace tankora::testing
