// Conflict copies that sync tools leave beside a synced log when two devices changed it
// at once: each tool names its copy after the log, in its own pattern. They are found by
// name only, beside the log; what they hold is read by whoever merges or lists them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tankora {

enum class SyncTool { Syncthing, Nextcloud, Dropbox, Seafile };

struct ConflictCopyName {
    SyncTool tool = SyncTool::Syncthing;
    // When the tool found the conflict, as its name says: "YYYY-MM-DD HH:MM:SS", or
    // "YYYY-MM-DD" for a tool that names only the day (Dropbox).
    std::string time;
};

// What a file name says when it is a sync tool's conflict copy of the log named
// `logFileName` ("car.mdb"), in one of these patterns (stem "car", extension ".mdb"):
//   Syncthing          car.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.mdb
//   Nextcloud/ownCloud car (conflicted copy [USER ]YYYY-MM-DD HHMMSS).mdb
//   Dropbox            car (NAME's conflicted copy YYYY-MM-DD).mdb
//   Seafile            car (SFConflict EMAIL YYYY-MM-DD-HH-MM-SS).mdb
// Nothing for any other name: another stem or extension, a date that is no calendar
// date, a time out of range, a missing part.
std::optional<ConflictCopyName> readConflictCopyName(std::string_view fileName, std::string_view logFileName);

struct ConflictCopy {
    std::string path;      // file-system bytes
    std::string fileName;  // the name alone
    ConflictCopyName name;
};

// The conflict copies of the log at `databasePath` in its folder, by file name. Only
// regular files count: folders, symbolic links and special files with such a name are
// not copies a sync tool made. Empty when the folder cannot be read. Never throws.
std::vector<ConflictCopy> findConflictCopies(const std::string& databasePath);

// The tool's name as users know it ("Syncthing", "Nextcloud/ownCloud", ...).
std::string_view syncToolName(SyncTool tool);

}  // namespace tankora
