// Another Tankora log (a second car.mdb, a kept copy, a sync tool's conflict copy) as a
// source to import from, recognised from its header bytes. It is read from the bytes
// read from its file, so the file itself is never opened for writing, let alone repaired.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/log_file_format.h"

namespace tankora {

// Whether the bytes start as a log file does (its magic), whatever the file's name.
bool looksLikeLogFile(std::string_view bytes);

struct LogFileEntries {
    std::string failure;  // GBK; not empty when the log cannot be read
    // It needs the repair the program makes when it opens a log; read as that repair
    // would leave it, and told as damaged.
    bool damaged = false;
    std::vector<FuelRecord> entries;  // every entry, in stored order
};

// Every entry of the log whose file holds `bytes`, read as a read-only open reads it. A
// field table other than the log's is refused, never read (its reading would be fatal).
LogFileEntries readLogFileEntries(std::string_view bytes);

// Whether the two paths name one file (the same device and inode); false when either is
// missing.
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace tankora
