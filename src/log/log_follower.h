// Keeps the main list in step with the log file while the window is open: a change made by
// another program (the companion's import, a second window, a sync tool replacing the file
// by a rename) refreshes the list and the summary figures; the program's own changes, which
// their commands have refreshed already, refresh nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "store/fuel_log_store.h"
#include "toolkit/toolkit.h"
#include "toolkit/watched_file.h"

namespace tankora {

// The file's identity and state as stat() gives them; nanoseconds count, since two writes
// within one second must differ. `exists` is false when the file cannot be looked at.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp fileStampOf(const std::string& path);

class LogFollower {
public:
    // A refresh that finds the log busy (another program holds it, or one of our own
    // commands has it open) is tried again this many times before the next notice.
    static constexpr int kBusyRetries = 40;

    LogFollower(FuelLogStore& store, WatchedFile& watchedFile);

    // Starts following the log at databasePath for the window, whose list shows the file
    // as it is now. False when the file can be watched neither directly nor through its
    // folder: the list then changes only through the program's own commands.
    bool follow(const std::string& databasePath, MainWindowView& window);

    // Runs one of the program's own commands. A change of the file while it ran is taken
    // as the command's own, which the command refreshed: its notices refresh nothing.
    void runOwnCommand(const std::function<void()>& command);

    // The refreshes that notices of other programs' changes have caused so far.
    int refreshCount() const { return refreshes_; }

private:
    void fileChanged();
    void remember(const FileStamp& stamp);

    FuelLogStore& store_;
    WatchedFile& watchedFile_;
    std::string databasePath_;
    MainWindowView* window_ = nullptr;
    FileStamp shown_;  // the file as the list last showed it
    int busyRetries_ = 0;
    int refreshes_ = 0;
};

}  // namespace tankora
