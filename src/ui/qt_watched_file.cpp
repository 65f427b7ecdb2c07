/*
 * Watches one file and its folder and turns a burst of change notices into one callback, given
 * after the notices have stopped for the settle time. Each notice restarts a single-shot settle
 * timer, and an elapsed timer bounds how long a burst that keeps going can delay the callback.
 * Before every callback the watches are renewed: the file's watch follows its inode, so a file
 * replaced under the same path is watched again. QtWatchedFolder does the same for a folder, with
 * no bound on the delay. Calling watch again drops the earlier paths and any pending callback.
 */
#include "ui/qt_watched_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <utility>

#include "ui/gbk_qt.h"

namespace tankora {
namespace {

// Uses the file name in the local encoding; nullopt when stat fails, for example when the file
// does not exist.
std::optional<ino_t> inodeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return info.st_ino;
}

}  // namespace

QtWatchedFile::QtWatchedFile(QObject* parent) : QObject(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        // Ends the burst, and renews the watches before calling back, so changes made while the
        // callback reads the file are noticed.
        burst_.invalidate();
        rearm();
        if (changed_) changed_();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { noticed(); });
    // The folder's watch still reports a file that was deleted, created or renamed into place
    // after its own watch was lost.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { noticed(); });
}

bool QtWatchedFile::watch(const std::string& path, std::function<void()> changed) {
    // Drops the earlier paths and any pending callback, so a burst on the old file never calls the
    // new callback.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    settle_.stop();
    burst_.invalidate();
    file_ = pathToQString(path);
    folder_ = QFileInfo(file_).absolutePath();
    changed_ = std::move(changed);
    const bool folderWatched = watcher_.addPath(folder_);
    const bool fileWatched = watcher_.addPath(file_);
    // Left empty when the file could not be watched, so rearm adds it once it exists.
    watchedInode_ = fileWatched ? inodeOf(file_) : std::nullopt;
    // True if either watch took: a file not yet created counts as watched when its folder is.
    return folderWatched || fileWatched;
}

void QtWatchedFile::checkAgainLater() {
    // Leaves a running timer alone, so the pending callback is not put off.
    if (changed_ && !settle_.isActive()) settle_.start(kSettleMs);
}

void QtWatchedFile::noticed() {
    rearm();
    if (!burst_.isValid()) burst_.start();
    // Restarted by every notice, so a burst gives one call; a burst that goes on is not
    // put off past the longest wait.
    const qint64 waited = burst_.elapsed();
    // Once a burst has lasted the longest wait minus one settle time, the callback is due at once
    // instead of a full settle time later, so it comes no later than about the longest wait after
    // the first notice.
    if (waited >= kLongestWaitMs - kSettleMs) {
        if (!settle_.isActive()) settle_.start(0);
        return;
    }
    settle_.start(kSettleMs);
}

void QtWatchedFile::rearm() {
    if (file_.isEmpty()) return;
    // The watch holds the inode: a file replaced by a rename while something still has the
    // old one open keeps the old watch, so the inode decides, not the watcher's list.
    const std::optional<ino_t> inode = inodeOf(file_);
    const bool watched = watcher_.files().contains(file_);
    // A watch on a replaced file is dropped; if re-adding fails, the old inode is kept, so the
    // next rearm tries again.
    if (watched && inode != watchedInode_) watcher_.removePath(file_);
    if ((!watched || inode != watchedInode_) && inode && watcher_.addPath(file_)) watchedInode_ = inode;
    // Brings back the folder's watch once the folder exists again.
    if (!watcher_.directories().contains(folder_) && QFileInfo::exists(folder_)) watcher_.addPath(folder_);
}

QtWatchedFolder::QtWatchedFolder(QObject* parent) : QObject(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(QtWatchedFile::kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (changed_) changed_();
    });
    // Every notice restarts the timer, so a burst gives one call, however long it lasts.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
}

bool QtWatchedFolder::watch(const std::string& path, std::function<void()> changed) {
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    settle_.stop();
    // absoluteFilePath, not absolutePath, because the path names the folder itself.
    folder_ = QFileInfo(pathToQString(path)).absoluteFilePath();
    changed_ = std::move(changed);
    return watcher_.addPath(folder_);
}

}  // namespace tankora
