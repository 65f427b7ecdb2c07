#include "log/entry_reader.h"

#include <algorithm>

#include "log/field_reading.h"

namespace tankora {
namespace {

// A count from a header changed since the open reserves no more than this up front.
constexpr std::int32_t kMostReservedEntries = 1 << 20;

bool wanted(EntryFields fields, int fieldNumber) { return (fields & entryField(fieldNumber)) != 0; }

// The members in field order, so that a foreign field table stops the program on the
// same field as a field-by-field read would.
FuelRecord entryOf(const RecordSnapshot& record, EntryFields fields) {
    FuelRecord entry;
    if (wanted(fields, kSerialField)) entry.serial = integerMember(record.field(kSerialField));
    if (wanted(fields, kDateField)) entry.date = dateMember(record.field(kDateField));
    if (wanted(fields, kOdometerField)) entry.odometer = realMember(record.field(kOdometerField));
    if (wanted(fields, kDistanceField)) entry.distance = realMember(record.field(kDistanceField));
    if (wanted(fields, kLitresField)) entry.litres = realMember(record.field(kLitresField));
    if (wanted(fields, kFuelTypeField)) entry.fuelType = textMember(record.field(kFuelTypeField));
    if (wanted(fields, kAmountField)) entry.amount = realMember(record.field(kAmountField));
    if (wanted(fields, kFullTankField)) entry.fullTank = logicalMember(record.field(kFullTankField));
    if (wanted(fields, kConsumptionEstimateField))
        entry.consumptionEstimate = realMember(record.field(kConsumptionEstimateField));
    if (wanted(fields, kUnitPriceField)) entry.unitPrice = realMember(record.field(kUnitPriceField));
    return entry;
}

}  // namespace

EntryReader::EntryReader(FuelLogStore& store, std::int32_t count, EntryFields fields, Serials serials)
    : store_(store), count_(std::max<std::int32_t>(0, count)), fields_(fields), serials_(serials) {}

// The run from the next record on, each serial its position when renumbering.
bool EntryReader::readNextRun() {
    const std::int32_t first = recordNumber_;
    const std::int32_t length = std::min(store_.runLength(), count_ - first + 1);
    runFirst_ = first;
    runEnd_ = first + std::max(length, 1);
    if (length < 2) return false;
    run_.resize(static_cast<std::size_t>(length));
    runWrites_.clear();
    if (serials_ == Serials::Renumber) {
        for (std::int32_t k = 0; k < length; ++k)
            runWrites_.push_back({kSerialField, FieldValue::ofInteger(first + k)});
    }
    return store_.readRecords(first, run_, runWrites_);
}

bool EntryReader::next(FuelRecord& entry) {
    if (recordNumber_ >= count_) return false;
    ++recordNumber_;
    if (recordNumber_ >= runEnd_) runRead_ = readNextRun();
    if (runRead_) {
        // The cursor on the record handed out, as a read of it alone would leave it.
        store_.makeCurrent(recordNumber_);
        entry = entryOf(run_[static_cast<std::size_t>(recordNumber_ - runFirst_)], fields_);
        return true;
    }
    FieldWrite serial{kSerialField, FieldValue::ofInteger(recordNumber_)};
    const FieldWrite* write = serials_ == Serials::Renumber ? &serial : nullptr;
    if (store_.readRecord(recordNumber_, snapshot_, write)) {
        entry = entryOf(snapshot_, fields_);
        return true;
    }
    if (failure_ == StoreFailure::None) {
        const StoreFailure why = store_.lastFailure();
        failure_ = why == StoreFailure::None ? StoreFailure::IoError : why;
        failedRecord_ = recordNumber_;
    }
    entry = FuelRecord{};
    return true;
}

LogEntries readAllEntries(FuelLogStore& store, std::int32_t count, EntryFields fields) {
    LogEntries result;
    result.entries.reserve(
        static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, kMostReservedEntries)));
    EntryReader reader(store, count, fields);
    for (FuelRecord entry; reader.next(entry);) result.entries.push_back(std::move(entry));
    result.failure = reader.failure();
    result.failedRecord = reader.failedRecord();
    return result;
}

}  // namespace tankora
