// The log file, and the folder it lies in, as the window follows them: the toolkit tells when the file, or
// the folder holding it, has changed, so that another program's writes reach the list. Qt-free; the Qt
// implementation is QtWatchedFile, tests use a fake that fires by hand.
#pragma once

#include <functional>
#include <string>

namespace tankora {

class WatchedFile {
public:
    virtual ~WatchedFile() = default;
    // Follows the file at `path` (file-system bytes) and its folder, so that a file replaced
    // by a rename is seen too; replaces what was followed before. `changed` runs on the
    // user-interface thread once a burst of changes has settled, never inside the write
    // that caused it. Returns false when neither the file nor its folder can be watched.
    virtual bool watch(const std::string& path, std::function<void()> changed) = 0;
    // Runs `changed` again after the same settling time, for a reader that found the file
    // busy. Does nothing while nothing is watched.
    virtual void checkAgainLater() = 0;
};

// A folder as the program follows it: the toolkit tells when a name in it appears, goes or
// is renamed, so that files another program leaves beside the log are seen while the window
// is open. Qt-free; the Qt implementation is QtWatchedFolder, tests fire a fake by hand.
class WatchedFolder {
public:
    virtual ~WatchedFolder() = default;
    // Follows the folder at `path` (file-system bytes); replaces what was followed before.
    // `changed` runs on the user-interface thread once a burst of changes has settled,
    // never inside the change. Returns false when the folder cannot be watched.
    virtual bool watch(const std::string& path, std::function<void()> changed) = 0;
};

}  // namespace tankora
