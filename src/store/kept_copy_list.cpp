#include "store/kept_copy_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <tuple>

#include "store/byte_order.h"
#include "store/conflict_copies.h"
#include "store/field_value.h"
#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;

struct KindName {
    std::string_view tag;
    std::string_view name;
};

// A cut at open and a repair at open are both the program mending the log.
constexpr KindName kKindNames[] = {
    {"daily", "\xc3\xbf\xc8\xd5"},                                             // 每日
    {"before-purge", "\xc9\xbe\xb3\xfd\xc7\xb0"},                              // 删除前
    {"before-import", "\xb5\xbc\xc8\xeb\xc7\xb0"},                             // 导入前
    {"before-repair", "\xd0\xde\xb8\xb4\xc7\xb0"},                             // 修复前
    {"before-cut", "\xd0\xde\xb8\xb4\xc7\xb0"},                                // 修复前
    {"before-sort", "\xd5\xfb\xc0\xed\xc7\xb0"},                               // 整理前
    {"before-restore", "\xbb\xd6\xb8\xb4\xc7\xb0"},                            // 恢复前
    {"before-merge", "\xba\xcf\xb2\xa2\xc7\xb0"},                              // 合并前
    {std::string_view(kSyncConflictTag), "\xcd\xac\xb2\xbd\xb3\xe5\xcd\xbb"},  // 同步冲突
};
constexpr std::string_view kOtherChangeName = "\xb8\xc4\xb6\xaf\xc7\xb0";  // 改动前

// "YYYYMMDD-HHMMSS-mmm" as "YYYY-MM-DD HH:MM:SS".
std::string timeOfStamp(const std::string& stamp) {
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
           stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

// A field the file lacks is fatal to read: a copy with fewer fields than the date's
// number counts as no log.
bool hasDateField(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::uint8_t bytes[4];
    file.seekg(kFieldCountOffset);
    if (!file.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
    return loadInt32(bytes) >= kDateField;
}

// Opens the copy for reading only and counts its entries; false when it is no log.
bool readCopy(KeptCopyInfo& info) {
    if (!fileReadsAsLog(info.path) || !hasDateField(info.path)) return false;
    FuelLogStore store;
    if (!store.open(info.path, OpenMode::ReadOnly)) return false;
    info.needsRepair = store.needsRepair();
    const std::int32_t count = store.recordCount();
    bool read = store.lastFailure() == StoreFailure::None;
    // A cursor that cannot move would read one record twice: the copy then counts as unread.
    if (read && count > 0) read = store.goTo(1);
    for (std::int32_t i = 0; i < count && read; ++i) {
        const FieldValue date = store.readField(kDateField);
        read = store.lastFailure() == StoreFailure::None;
        if (read && (!info.lastEntryDate || date.real > *info.lastEntryDate)) info.lastEntryDate = date.real;
        read = read && store.skip();
    }
    store.close(info.path);
    if (!read) {
        info.lastEntryDate.reset();
        return false;
    }
    info.entries = count;
    return true;
}

}  // namespace

std::vector<KeptCopyInfo> listKeptCopies(const std::string& databasePath) {
    struct Found {
        KeptCopyName name;
        KeptCopyInfo info;
    };
    std::vector<Found> found;
    std::error_code error;
    for (fs::directory_iterator it(keptCopiesFolder(databasePath), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (it->is_symlink(typeError) || !it->is_regular_file(typeError)) continue;
        const std::optional<KeptCopyName> name =
            readKeptCopyName(it->path().filename().string(), databasePath);
        if (!name) continue;
        Found copy{*name, {}};
        copy.info.path = it->path().string();
        copy.info.tag = name->tag;
        copy.info.time = timeOfStamp(name->stamp);
        found.push_back(std::move(copy));
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.name.stamp, a.name.sequence, a.info.path) >
               std::tie(b.name.stamp, b.name.sequence, b.info.path);
    });
    std::vector<KeptCopyInfo> copies;
    copies.reserve(found.size());
    for (Found& copy : found) {
        copy.info.readable = readCopy(copy.info);
        copies.push_back(std::move(copy.info));
    }
    for (const ConflictCopy& conflict : findConflictCopies(databasePath)) {
        KeptCopyInfo info;
        info.path = conflict.path;
        info.tag = kSyncConflictTag;
        info.time = conflict.name.time;
        info.readable = readCopy(info);
        copies.push_back(std::move(info));
    }
    // The times are texts of one fixed order; copies within one second keep their order.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const KeptCopyInfo& a, const KeptCopyInfo& b) { return a.time > b.time; });
    return copies;
}

KeptCopyInfo describeLogFile(const std::string& path) {
    KeptCopyInfo info;
    info.path = path;
    info.readable = readCopy(info);
    return info;
}

std::string keptCopyKindName(const std::string& tag) {
    for (const KindName& kind : kKindNames) {
        if (kind.tag == tag) return std::string(kind.name);
    }
    return std::string(kOtherChangeName);
}

}  // namespace tankora
