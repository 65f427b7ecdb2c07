// The conflict copies sync tools leave beside the log, offered to the user one box each:
// 是 merges the copy through the import's preview and, once merged, moves it into the
// kept copies; 否 leaves it where it is until the next start. Looked for at start and
// whenever the log's folder changes.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "app/exchange_commands.h"
#include "toolkit/toolkit.h"
#include "toolkit/watched_file.h"

namespace tankora {

// "同步冲突", in the title of every box about a conflict copy.
inline const std::string kSyncConflictTitle = "\xcd\xac\xb2\xbd\xb3\xe5\xcd\xbb";

class ConflictCopyOffers {
public:
    // Merges the copy at the path (file-system bytes) into the log: the import's preview,
    // as a file dropped on the window.
    using Merge = std::function<ImportEnd(const std::string& copyPath)>;

    ConflictCopyOffers(MessageBoxes& messages, WatchedFolder& folder, Merge merge);

    // Offers the copies beside the log at databasePath now, then whenever its folder
    // changes. False when the folder cannot be watched: copies are then offered at start only.
    bool start(const std::string& databasePath);

    // Offers every copy beside the log not offered yet in this run. A copy is offered once
    // per run: declined, cancelled or failed, it is asked about again at the next start.
    // Called while its own box or merge is open, it only looks again once that is over.
    void offerNewCopies();

private:
    void offer(const std::string& path, const std::string& fileName, const std::string& toolName);
    void moveIntoKeptCopies(const std::string& path);

    MessageBoxes& messages_;
    WatchedFolder& folder_;
    Merge merge_;
    std::string databasePath_;
    std::set<std::string> offered_;  // file names, in this run
    bool offering_ = false;
    bool lookAgain_ = false;
};

}  // namespace tankora
