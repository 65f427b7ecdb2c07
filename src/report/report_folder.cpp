#include "report/report_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tankora {
namespace {

constexpr mode_t kPrivateMode = 0700;

// True when path names a folder of this user's own, not through a link; its mode is
// then made 0700, whatever it was.
bool isOwnFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool own = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (own && (info.st_mode & 07777) != kPrivateMode) own = ::fchmod(fd, kPrivateMode) == 0;
    ::close(fd);
    return own;
}

std::string folderStem(const std::string& tempFolder) {
    return tempFolder + "tankora-" + std::to_string(::geteuid());
}

}  // namespace

std::string usualReportFolder(const std::string& tempFolder) { return folderStem(tempFolder) + "/"; }

std::string privateReportFolder(const std::string& tempFolder) {
    const std::string usual = folderStem(tempFolder);
    if (::mkdir(usual.c_str(), kPrivateMode) == 0 || errno == EEXIST) {
        if (isOwnFolder(usual)) return usual + "/";
    }
    // Someone else holds the name (in a shared /tmp any account can take it first).
    std::string fresh = usual + "-XXXXXX";
    if (::mkdtemp(fresh.data()) == nullptr) return {};
    return fresh + "/";
}

}  // namespace tankora
