// A log that needs the open-time repair, read without repairing it: the file as that
// repair would leave it. The count reads as the records kept, the data area skips the
// records the repair would remove and ends after the last record kept. Nothing can be
// written through it: writes, length changes and syncs fail.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "store/log_file.h"

namespace tankora {

class RepairedLogView final : public LogFile {
public:
    // Over the first `physicalRecords` records of `inner`, leaving out `removed` (record
    // indices in the file, ascending, each below physicalRecords). Borrows `inner`.
    RepairedLogView(LogFile& inner, std::int64_t dataStart, std::int64_t recordLength,
                    std::int64_t physicalRecords, std::vector<std::int64_t> removed);
    // The same, owning the file.
    RepairedLogView(std::unique_ptr<LogFile> inner, std::int64_t dataStart, std::int64_t recordLength,
                    std::int64_t physicalRecords, std::vector<std::int64_t> removed);

    std::int64_t records() const { return physicalRecords_ - static_cast<std::int64_t>(removed_.size()); }
    // Where record `index` of the view lies in the file.
    std::int64_t physicalIndex(std::int64_t index) const;

    std::int64_t readAt(std::int64_t offset, void* buffer, std::size_t size) override;
    bool writeAt(std::int64_t, const void*, std::size_t) override { return false; }
    std::int64_t length() override { return dataStart_ + records() * recordLength_; }
    bool setLength(std::int64_t) override { return false; }
    bool sync() override { return false; }
    // A record's byte is locked where the record lies in the file; other ranges as given.
    LockResult lock(std::int64_t offset, std::int64_t length) override;
    void unlock(std::int64_t offset, std::int64_t length) override;
    FileIdentity identity() const override { return inner_->identity(); }

private:
    std::int64_t physicalOffset(std::int64_t offset, std::int64_t length) const;

    std::unique_ptr<LogFile> owned_;
    LogFile* inner_;
    std::int64_t dataStart_;
    std::int64_t recordLength_;
    std::int64_t physicalRecords_;
    std::vector<std::int64_t> removed_;
};

}  // namespace tankora
