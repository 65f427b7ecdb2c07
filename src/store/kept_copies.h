// Kept copies of the log: plain copies of car.mdb, as it was, in a "backups" folder
// beside it, which a user can open or put back in place of the log. Made at the first
// start of a day and before any change that removes stored bytes.
#pragma once

#include <string>

namespace tankora {

enum class KeptCopyKind { Daily, BeforeChange };

struct KeptCopy {
    bool made = false;
    std::string path;  // of the copy, when made
};

// The most recent copies of each kind that are kept; older ones are removed.
inline constexpr int kKeptCopiesPerKind = 10;
inline constexpr const char* kKeptCopiesFolder = "backups";

// Copies the log at databasePath, as it is now, into the folder "backups" beside it
// (created when missing), named by date, time and reason:
//   <stem>-YYYYMMDD-HHMMSS-mmm-daily.mdb  or  <stem>-YYYYMMDD-HHMMSS-mmm-before-<reason>.mdb
// (local time). Keeps the 10 most recent of each kind; files of other names are never
// touched. Reflink, then copy_file_range, then plain reads. The copy and its folder
// entry are synced before it counts as made. Never throws; a failure leaves no partial
// copy behind.
KeptCopy keepCopy(const std::string& databasePath, KeptCopyKind kind, const std::string& reason);

// Whether a copy of this kind was already made today (local date) for this log.
bool keptCopyMadeToday(const std::string& databasePath, KeptCopyKind kind);

// The copy itself, exposed so tests can take the plain-read path that file systems
// without reflink or copy_file_range take. Creates `to` (which must not exist); on any
// failure removes it again. False on failure.
enum class CopyMethod { Fastest, PlainRead };
bool copyLogFile(const std::string& from, const std::string& to, CopyMethod method);

}  // namespace tankora
