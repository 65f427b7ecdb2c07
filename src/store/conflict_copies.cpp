/*
 * Finds files beside the log that are named the way file-sync tools name conflicting copies, and
 * reads the tool and moment from each name. findConflictCopies lists the log's folder and passes
 * each name to readConflictCopyName. It keeps only regular files and sorts them by name.
 * readConflictCopyName strips the log's stem and extension, then hands the middle to readSyncthing
 * or, when it is bracketed, to readBracketed. Every date and time is checked through momentText,
 * so a name whose digits are no real moment is not taken as a copy.
 */
#include "store/conflict_copies.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "store/name_digits.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSyncthingTag = ".sync-conflict-";
constexpr std::string_view kNextcloudTag = "conflicted copy ";
// The two tags differ only in the apostrophe; the second one is written as UTF-8 bytes.
constexpr std::string_view kDropboxTags[] = {"'s conflicted copy ", "\xe2\x80\x99s conflicted copy "};
constexpr std::string_view kSeafileTag = "SFConflict ";
// Syncthing names the device by the first seven characters of its ID, in base32.
constexpr std::size_t kShortDeviceIdLength = 7;

// Gregorian rule: 1900 is not a leap year, 2000 and 2024 are.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, and momentText checks that before calling.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Digit groups of a date and a time as found in a name; texts only once they are valid.
struct Moment {
    std::string_view year, month, day, hour, minute, second;
};

// "YYYY-MM-DD HH:MM:SS" (or the date alone when the name gives no time of day), or
// nothing when the digits are no calendar date or no time of day.
std::optional<std::string> momentText(const Moment& m, bool withTime) {
    // The shape is checked first: four, two and two digits. Groups of the wrong length fail before
    // any number is read.
    const bool shapes = m.year.size() == 4 && m.month.size() == 2 && m.day.size() == 2 && isDigits(m.year) &&
                        isDigits(m.month) && isDigits(m.day);
    if (!shapes) return std::nullopt;
    const int year = numberOf(m.year);
    const int month = numberOf(m.month);
    const int day = numberOf(m.day);
    // Uses the real length of each month, so 2023-02-29 is rejected while 2024-02-29 passes.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    std::string text = std::string(m.year) + "-" + std::string(m.month) + "-" + std::string(m.day);
    if (!withTime) return text;
    // With a time, each of hour, minute and second must be exactly two digits. A date-only name
    // passes withTime false and leaves them empty.
    for (const std::string_view part : {m.hour, m.minute, m.second}) {
        if (part.size() != 2 || !isDigits(part)) return std::nullopt;
    }
    if (numberOf(m.hour) > 23 || numberOf(m.minute) > 59 || numberOf(m.second) > 59) return std::nullopt;
    return text + " " + std::string(m.hour) + ":" + std::string(m.minute) + ":" + std::string(m.second);
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool isShortDeviceId(std::string_view id) {
    // Seven characters from the base32 alphabet, A-Z and 2-7. Lowercase letters and the digits 0,
    // 1, 8 and 9 fail.
    return id.size() == kShortDeviceIdLength && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7');
           });
}

// "YYYYMMDD-HHMMSS-DEVICE", what follows ".sync-conflict-".
std::optional<ConflictCopyName> readSyncthing(std::string_view rest) {
    // The exact length is 8+1+6+1+7 = 23, with dashes at 8 and 15. "20250105-143000-ABCDEFG"
    // splits into the date at 0-7, the time at 9-14 and the id at 16-22.
    if (rest.size() != 8 + 1 + 6 + 1 + kShortDeviceIdLength || rest[8] != '-' || rest[15] != '-')
        return std::nullopt;
    if (!isShortDeviceId(rest.substr(16))) return std::nullopt;
    const Moment moment{rest.substr(0, 4), rest.substr(4, 2),  rest.substr(6, 2),
                        rest.substr(9, 2), rest.substr(11, 2), rest.substr(13, 2)};
    const std::optional<std::string> time = momentText(moment, true);
    if (!time) return std::nullopt;
    return ConflictCopyName{SyncTool::Syncthing, *time};
}

// The text between "<stem> (" and ")<extension>" for the three tools that name their copy so.
std::optional<ConflictCopyName> readBracketed(std::string_view inner) {
    // Nextcloud/ownCloud: "conflicted copy [USER ]YYYY-MM-DD HHMMSS".
    constexpr std::size_t kNextcloudStampLength = 17;
    if (startsWith(inner, kNextcloudTag) && inner.size() >= kNextcloudTag.size() + kNextcloudStampLength) {
        // The stamp is the last 17 characters, "YYYY-MM-DD HHMMSS", and whatever lies between the
        // tag and the stamp is the user part.
        const std::string_view user =
            inner.substr(kNextcloudTag.size(), inner.size() - kNextcloudTag.size() - kNextcloudStampLength);
        const std::string_view stamp = inner.substr(inner.size() - kNextcloudStampLength);
        // A user part must end in the space before the stamp, hold more than that space, and not
        // start with a space. An empty one means no user.
        const bool userFits = user.empty() || (user.size() > 1 && user.back() == ' ' && user.front() != ' ');
        if (userFits && stamp[4] == '-' && stamp[7] == '-' && stamp[10] == ' ') {
            const Moment moment{stamp.substr(0, 4),  stamp.substr(5, 2),  stamp.substr(8, 2),
                                stamp.substr(11, 2), stamp.substr(13, 2), stamp.substr(15, 2)};
            if (const std::optional<std::string> time = momentText(moment, true))
                return ConflictCopyName{SyncTool::Nextcloud, *time};
        }
        // Once this tag matches, a bad stamp ends the search instead of trying the other forms.
        return std::nullopt;
    }
    // Seafile: "SFConflict EMAIL YYYY-MM-DD-HH-MM-SS", the address without spaces.
    constexpr std::size_t kSeafileStampLength = 19;
    if (startsWith(inner, kSeafileTag)) {
        // Needs the tag, at least one address character, a separating space and the 19-character
        // stamp.
        if (inner.size() < kSeafileTag.size() + 2 + kSeafileStampLength) return std::nullopt;
        const std::string_view email =
            inner.substr(kSeafileTag.size(), inner.size() - kSeafileTag.size() - kSeafileStampLength - 1);
        const std::string_view stamp = inner.substr(inner.size() - kSeafileStampLength);
        // The character before the stamp must be the separating space, and the address itself may
        // hold no space.
        if (email.find(' ') != std::string_view::npos || inner[inner.size() - kSeafileStampLength - 1] != ' ')
            return std::nullopt;
        // Dashes sit at 4, 7, 10, 13 and 16 of "YYYY-MM-DD-HH-MM-SS".
        for (const std::size_t dash : {4, 7, 10, 13, 16}) {
            if (stamp[dash] != '-') return std::nullopt;
        }
        const Moment moment{stamp.substr(0, 4),  stamp.substr(5, 2),  stamp.substr(8, 2),
                            stamp.substr(11, 2), stamp.substr(14, 2), stamp.substr(17, 2)};
        if (const std::optional<std::string> time = momentText(moment, true))
            return ConflictCopyName{SyncTool::Seafile, *time};
        return std::nullopt;
    }
    // Dropbox: "NAME's conflicted copy YYYY-MM-DD", the name being a person's or a device's.
    constexpr std::size_t kDateLength = 10;
    for (const std::string_view tag : kDropboxTags) {
        // rfind takes the last occurrence of the tag. The tag may not open the text, since a name
        // must precede it, and exactly ten date characters must follow it.
        const std::size_t at = inner.rfind(tag);
        if (at == std::string_view::npos || at == 0 || inner.size() != at + tag.size() + kDateLength)
            continue;
        // A name part holding a bracket is refused outright rather than tried with the other tag.
        if (inner.substr(0, at).find_first_of("()") != std::string_view::npos) return std::nullopt;
        const std::string_view date = inner.substr(at + tag.size());
        if (date[4] != '-' || date[7] != '-') return std::nullopt;
        const Moment moment{date.substr(0, 4), date.substr(5, 2), date.substr(8, 2), {}, {}, {}};
        if (const std::optional<std::string> time = momentText(moment, false))
            return ConflictCopyName{SyncTool::Dropbox, *time};
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConflictCopyName> readConflictCopyName(std::string_view fileName,
                                                     std::string_view logFileName) {
    // Only the log's stem and extension matter: for "fuel.log", a copy must start with "fuel", end
    // with ".log" and hold something in between.
    const fs::path log{std::string(logFileName)};
    const std::string stem = log.stem().string();
    const std::string extension = log.extension().string();
    if (stem.empty() || !startsWith(fileName, stem) || !endsWith(fileName, extension) ||
        fileName.size() <= stem.size() + extension.size()) {
        return std::nullopt;
    }
    std::string_view rest = fileName.substr(stem.size(), fileName.size() - stem.size() - extension.size());
    if (startsWith(rest, kSyncthingTag)) return readSyncthing(rest.substr(kSyncthingTag.size()));
    // Drops the leading " (" and trailing ")" to leave the inner text.
    if (startsWith(rest, " (") && endsWith(rest, ")")) return readBracketed(rest.substr(2, rest.size() - 3));
    return std::nullopt;
}

std::vector<ConflictCopy> findConflictCopies(const std::string& databasePath) {
    std::vector<ConflictCopy> copies;
    try {
        const fs::path log(databasePath);
        const std::string logFileName = log.filename().string();
        // A bare file name has no parent path, so the current folder is listed.
        const fs::path folder = log.has_parent_path() ? log.parent_path() : fs::path(".");
        std::error_code error;
        // The error_code forms keep a failed open or step from throwing. An error just ends the
        // loop, keeping the copies found so far.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string fileName = it->path().filename().string();
            const std::optional<ConflictCopyName> name = readConflictCopyName(fileName, logFileName);
            if (!name) continue;
            // lstat: a link named like a copy points elsewhere, and merging or moving it
            // would reach a file the sync tool never made.
            struct stat info {};
            if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            // Named as the log is: beside a log given by its bare name, by the bare name too.
            copies.push_back({(log.parent_path() / fileName).string(), fileName, *name});
        }
        // Sorted by file name so the result does not depend on the listing order.
        std::sort(copies.begin(), copies.end(),
                  [](const ConflictCopy& a, const ConflictCopy& b) { return a.fileName < b.fileName; });
    } catch (...) {  // out of memory in a listing: no copies found this time
        copies.clear();
    }
    return copies;
}

std::string_view syncToolName(SyncTool tool) {
    switch (tool) {
        case SyncTool::Syncthing:
            return "Syncthing";
        case SyncTool::Nextcloud:
            return "Nextcloud/ownCloud";
        case SyncTool::Dropbox:
            return "Dropbox";
        case SyncTool::Seafile:
            return "Seafile";
    }
    // A value outside the enum gives an empty name.
    return "";
}

}  // namespace tankora
