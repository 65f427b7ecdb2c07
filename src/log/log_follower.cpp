#include "log/log_follower.h"

#include <sys/stat.h>

#include <algorithm>

#include "log/log_refresh.h"

namespace tankora {
namespace {

// A refresh that could not open the log would show the path in a box at every notice;
// while following, a busy log is simply tried again a little later.
class BusyLogNotice : public MessageBoxes {
public:
    MessageAnswer showMessage(const std::string&, const std::string&, MessageIcon, MessageButtons) override {
        busy = true;
        return MessageAnswer::Ok;
    }
    bool busy = false;
};

}  // namespace

FileStamp fileStampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return FileStamp{};
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
    return stamp;
}

LogFollower::LogFollower(FuelLogStore& store, WatchedFile& watchedFile)
    : store_(store), watchedFile_(watchedFile) {}

bool LogFollower::follow(const std::string& databasePath, MainWindowView& window) {
    databasePath_ = databasePath;
    window_ = &window;
    remember(fileStampOf(databasePath_));
    busyRetries_ = 0;
    return watchedFile_.watch(databasePath_, [this] { fileChanged(); });
}

void LogFollower::runOwnCommand(const std::function<void()>& command) {
    const FileStamp before = fileStampOf(databasePath_);
    command();
    const FileStamp after = fileStampOf(databasePath_);
    // Unchanged: a change of another program still waiting for its notice must not be
    // taken for shown.
    if (after != before) remember(after);
}

void LogFollower::remember(const FileStamp& stamp) { shown_ = stamp; }

void LogFollower::fileChanged() {
    if (window_ == nullptr) return;
    const FileStamp now = fileStampOf(databasePath_);
    // Our own writes, and a folder notice about another file, leave the stamp as shown. A
    // log that is gone for now comes back with a notice of its folder.
    if (now == shown_ || !now.exists) {
        busyRetries_ = 0;
        return;
    }
    ListControl& list = window_->logList();
    const int selectedRow = list.selectedRow();
    BusyLogNotice notice;
    refreshLog(databasePath_, store_, *window_, notice);
    if (notice.busy) {
        if (busyRetries_++ < kBusyRetries) watchedFile_.checkAgainLater();
        return;
    }
    busyRetries_ = 0;
    ++refreshes_;
    // A refresh writes only serials that were wrong; what it wrote is ours and shown. Two
    // windows therefore never answer each other: a refresh of a log in order writes nothing.
    remember(fileStampOf(databasePath_));
    // The user's place in the list stays where it was, within the rows there are now.
    if (selectedRow >= 0) list.selectRow(std::min(selectedRow, list.rowCount() - 1));
}

}  // namespace tankora
