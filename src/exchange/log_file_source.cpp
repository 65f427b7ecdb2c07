#include "exchange/log_file_source.h"

#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "exchange/merge_texts.h"
#include "log/entry_reader.h"
#include "store/byte_order.h"
#include "store/fuel_log_store.h"
#include "store/log_file.h"

namespace tankora {
namespace {

// A path no file can have (/dev/null is no folder), so that nothing beside it, such as a
// restore's journal, is ever looked for on the disk.
const std::string kInMemoryPath = "/dev/null/import-source.mdb";

// The bytes read from the source, as a file the store reads: nothing can be written.
class BytesLogFile final : public LogFile {
public:
    explicit BytesLogFile(std::string_view bytes) : bytes_(bytes) {
        static std::atomic<std::uint64_t> next{1};
        identity_ = {~std::uint64_t{0}, next++};  // never a real file's, never another source's
    }
    std::int64_t readAt(std::int64_t offset, void* buffer, std::size_t size) override {
        if (offset < 0) return -1;
        if (static_cast<std::uint64_t>(offset) >= bytes_.size()) return 0;
        const std::size_t n = std::min(size, bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, bytes_.data() + offset, n);
        return static_cast<std::int64_t>(n);
    }
    bool writeAt(std::int64_t, const void*, std::size_t) override { return false; }
    std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
    bool setLength(std::int64_t) override { return false; }
    bool sync() override { return false; }
    LockResult lock(std::int64_t, std::int64_t) override { return LockResult::Granted; }
    void unlock(std::int64_t, std::int64_t) override {}
    FileIdentity identity() const override { return identity_; }

private:
    std::string_view bytes_;
    FileIdentity identity_;
};

class BytesOpener final : public LogFileOpener {
public:
    explicit BytesOpener(std::string_view bytes) : bytes_(bytes) {}
    std::unique_ptr<LogFile> open(const std::string&) override { return nullptr; }
    std::unique_ptr<LogFile> openForReading(const std::string& path) override {
        if (path != kInMemoryPath) return nullptr;
        return std::make_unique<BytesLogFile>(bytes_);
    }

private:
    std::string_view bytes_;
};

// The first ten fields of the table have the log's types: only then can every entry be
// read without meeting a kind its member cannot take.
bool hasLogFields(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() < static_cast<std::size_t>(kFieldTableOffset)) return false;
    if (loadInt32(data + kFieldCountOffset) < kLogFieldCount) return false;
    if (bytes.size() < static_cast<std::size_t>(kFieldTableOffset + kFieldEntryLength * kLogFieldCount))
        return false;
    for (int i = 0; i < kLogFieldCount; ++i) {
        const std::uint8_t* entry = data + kFieldTableOffset + kFieldEntryLength * i;
        if (loadInt32(entry + kEntryTypeOffset) != kFuelRecordFields[static_cast<std::size_t>(i)].type)
            return false;
    }
    return true;
}

}  // namespace

bool looksLikeLogFile(std::string_view bytes) { return bytes.substr(0, kLogMagic.size()) == kLogMagic; }

LogFileEntries readLogFileEntries(std::string_view bytes) {
    LogFileEntries result;
    FuelLogStore store(std::make_shared<BytesOpener>(bytes));
    if (!store.open(kInMemoryPath, OpenMode::ReadOnly)) {
        result.failure =
            store.lastFailure() == StoreFailure::NewerVersion ? kLogNewerVersion : kLogUnreadable;
        return result;
    }
    if (!hasLogFields(bytes)) {
        store.close(kInMemoryPath);
        result.failure = kLogFieldsUnknown;
        return result;
    }
    result.damaged = store.needsRepair();
    const std::int32_t count = store.recordCount();
    LogEntries read = readAllEntries(store, count, kAllFields);
    store.close(kInMemoryPath);
    if (!read.complete()) {
        result.failure = kLogUnreadable;
        return result;
    }
    result.entries = std::move(read.entries);
    return result;
}

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace tankora
