// The records put in date order, under the whole-file lock: the plan read from the
// records as they stand, then written through the journal of log_reorder.h.
#include <cstring>

#include "store/fuel_log_store_impl.h"
#include "store/log_file_format.h"

namespace tankora {
namespace {

double numberOfField(const FieldValue& value) {
    return value.kind == FieldKind::Integer ? static_cast<double>(value.integer) : value.real;
}

bool holdsNumbers(const FieldDescriptor& field) {
    const std::optional<FieldKind> kind = kindOfType(field.type);
    return kind && *kind != FieldKind::Text && *kind != FieldKind::Logical;
}

}  // namespace

// The date order of the records as they stand, read under the whole-file lock.
std::optional<DateOrderPlan> FuelLogStore::Impl::planOrder() {
    const std::optional<CountPair> counts = readCounts();
    if (!counts) return std::nullopt;
    const std::int64_t fileLength = file->length();
    if (fileLength < 0) return fail(StoreFailure::IoError), std::nullopt;
    if (fileLength < recordStart(counts->storedRecords)) return fail(StoreFailure::ShortRead), std::nullopt;
    const FieldDescriptor& date = fields[kDateField - 1];
    const FieldDescriptor& odometer = fields[kOdometerField - 1];
    DateOrderPlan plan = planDateOrder(
        {*file, dataStart, recordLength}, counts->storedRecords, [&](const std::uint8_t* record) {
            return DateOrderKey{numberOfField(decodeFieldOfRecord(date, record, recordLength)),
                                numberOfField(decodeFieldOfRecord(odometer, record, recordLength))};
        });
    if (plan.readFailed) return fail(StoreFailure::ShortRead), std::nullopt;
    return plan;
}

bool FuelLogStore::Impl::sortRecordsByDate(const char* keptCopyReason, std::int32_t& moved) {
    if (fields.size() < static_cast<std::size_t>(kOdometerField) || !holdsNumbers(fields[kDateField - 1]) ||
        !holdsNumbers(fields[kOdometerField - 1]) || recordLength < kRecordIdLength) {
        return fail(StoreFailure::BadFieldTable);
    }
    std::optional<DateOrderPlan> plan = planOrder();
    if (!plan) return false;
    if (plan->moved == 0) return true;
    if (keptCopyReason != nullptr && !keepCopy(fullPath, KeptCopyKind::BeforeChange, keptCopyReason).made)
        return fail(StoreFailure::CopyFailed);
    // Marked records go first, so that every record moved is an entry and the ids can
    // ascend in file order again.
    if (plan->anyMarked) {
        if (!dropMarkedRecords()) return false;
        plan = planOrder();
        if (!plan) return false;
        if (plan->moved == 0) return true;
    }
    const FieldDescriptor& serialField = fields[kSerialField - 1];
    const bool serialWritable = holdsNumbers(serialField) && fitsRecord(serialField);
    const auto setSerial = [&](std::uint8_t* record, std::int32_t serial) {
        if (!serialWritable) return;
        const std::string bytes = encodeValue(serialField, FieldValue::ofInteger(serial));
        std::memcpy(record + serialField.offset, bytes.data(), bytes.size());
    };
    switch (writeInDateOrder(*file, fullPath, {*file, dataStart, recordLength}, *plan, setSerial)) {
        case ReorderFailure::None:
            moved = plan->moved;
            return true;
        case ReorderFailure::ReadFailed:
            return fail(StoreFailure::ShortRead);
        case ReorderFailure::JournalFailed:
            return fail(StoreFailure::IoError);
        case ReorderFailure::WriteFailed:
            break;
    }
    return fail(StoreFailure::ShortWrite);
}

}  // namespace tankora
