// WatchedFile over QFileSystemWatcher: the file and its folder are watched, and a burst of
// notices (an import of many entries, a rename) is gathered into one call after a short pause.
#pragma once

#include <sys/types.h>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

#include "toolkit/watched_file.h"

namespace tankora {

class QtWatchedFile : public QObject, public WatchedFile {
    Q_OBJECT
public:
    // How long the notices must pause before `changed` runs.
    static constexpr int kSettleMs = 150;
    // A stream of notices that never pauses still gets a call this often.
    static constexpr int kLongestWaitMs = 600;

    explicit QtWatchedFile(QObject* parent = nullptr);

    bool watch(const std::string& path, std::function<void()> changed) override;
    void checkAgainLater() override;

private:
    void noticed();
    // A file replaced by a rename (or removed) leaves the watcher's list: watch it again.
    void rearm();

    QFileSystemWatcher watcher_;
    QTimer settle_;
    QElapsedTimer burst_;  // since the first notice of the burst still waiting
    QString file_;
    QString folder_;
    std::optional<ino_t> watchedInode_;  // of the file the watch is on
    std::function<void()> changed_;
};

// WatchedFolder over QFileSystemWatcher: a burst of notices (a sync tool writing a file
// under a temporary name, then renaming it) gives one call after a short pause. A folder
// removed is no longer followed, even when it is made again.
class QtWatchedFolder : public QObject, public WatchedFolder {
    Q_OBJECT
public:
    explicit QtWatchedFolder(QObject* parent = nullptr);

    bool watch(const std::string& path, std::function<void()> changed) override;

private:
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString folder_;
    std::function<void()> changed_;
};

}  // namespace tankora
