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

bool EntryReader::next(FuelRecord& entry) {
    if (recordNumber_ >= count_) return false;
    ++recordNumber_;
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
