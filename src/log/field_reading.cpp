/*
 * Converts stored field values into FuelRecord members, checking each value's kind first and
 * ending the program through fatalError when it does not fit. The member conversions serve callers
 * that already hold a FieldValue, and the readField wrappers read from the store's current record.
 * fieldValuesOf goes the other way, from an entry back to its ten values in field order.
 */
#include "log/field_reading.h"

#include "store/fatal_error.h"
#include "text/number_text.h"

namespace tankora {
namespace {

constexpr int kNotNumericCode = 2;
// 未得到所需要的数值型数据
const std::string kNotNumericMessage =
    "\xce\xb4\xb5\xc3\xb5\xbd\xcb\xf9\xd0\xe8\xd2\xaa\xb5\xc4\xca\xfd\xd6\xb5\xd0\xcd\xca\xfd\xbe\xdd";
constexpr int kTypeMismatchCode = 5;
// 数据或数组类型不匹配
const std::string kTypeMismatchMessage =
    "\xca\xfd\xbe\xdd\xbb\xf2\xca\xfd\xd7\xe9\xc0\xe0\xd0\xcd\xb2\xbb\xc6\xa5\xc5\xe4";

// Integer and real both pass. Any other kind stops the program with the first error text, built
// with its code by runtimeErrorText.
void requireNumeric(const FieldValue& value) {
    if (!value.isNumeric()) fatalError(runtimeErrorText(kNotNumericMessage, kNotNumericCode));
}

// Only the exact kind passes, so a date field holding a plain real, for example, stops the program
// with the second error text.
void requireKind(const FieldValue& value, FieldKind kind) {
    if (value.kind != kind) fatalError(runtimeErrorText(kTypeMismatchMessage, kTypeMismatchCode));
}

}  // namespace

std::int32_t integerMember(const FieldValue& value) {
    requireNumeric(value);
    // A real is cut toward zero through truncateToInteger, so 12.9 gives 12 and -12.9 gives -12.
    return value.kind == FieldKind::Integer ? value.integer : truncateToInteger(value.real);
}

double realMember(const FieldValue& value) {
    requireNumeric(value);
    return value.kind == FieldKind::Integer ? static_cast<double>(value.integer) : value.real;
}

double dateMember(const FieldValue& value) {
    requireKind(value, FieldKind::DateTime);
    // The date is handed on as the real number it is stored in, unchanged.
    return value.real;
}

std::string textMember(const FieldValue& value) {
    requireKind(value, FieldKind::Text);
    return value.text;
}

bool logicalMember(const FieldValue& value) {
    requireKind(value, FieldKind::Logical);
    return value.logical;
}

std::int32_t readIntegerField(FuelLogStore& store, int fieldNumber) {
    return integerMember(store.readField(fieldNumber));
}
double readRealField(FuelLogStore& store, int fieldNumber) {
    return realMember(store.readField(fieldNumber));
}
double readDateField(FuelLogStore& store, int fieldNumber) {
    return dateMember(store.readField(fieldNumber));
}
std::string readTextField(FuelLogStore& store, int fieldNumber) {
    return textMember(store.readField(fieldNumber));
}
bool readLogicalField(FuelLogStore& store, int fieldNumber) {
    return logicalMember(store.readField(fieldNumber));
}

// Fields are read one at a time in field order from the store's current record, so the first field
// of the wrong kind is the one that stops the program.
FuelRecord readFuelRecord(FuelLogStore& store) {
    FuelRecord record;
    record.serial = readIntegerField(store, kSerialField);
    record.date = readDateField(store, kDateField);
    record.odometer = readRealField(store, kOdometerField);
    record.distance = readRealField(store, kDistanceField);
    record.litres = readRealField(store, kLitresField);
    record.fuelType = readTextField(store, kFuelTypeField);
    record.amount = readRealField(store, kAmountField);
    record.fullTank = readLogicalField(store, kFullTankField);
    record.consumptionEstimate = readRealField(store, kConsumptionEstimateField);
    record.unitPrice = readRealField(store, kUnitPriceField);
    return record;
}

// No member is checked here. The list always holds exactly ten values, in the order readFuelRecord
// reads them.
std::vector<OptionalFieldValue> fieldValuesOf(const FuelRecord& entry) {
    return {FieldValue::ofInteger(entry.serial),
            FieldValue::ofDateTime(entry.date),
            FieldValue::ofReal(entry.odometer),
            FieldValue::ofReal(entry.distance),
            FieldValue::ofReal(entry.litres),
            FieldValue::ofText(entry.fuelType),
            FieldValue::ofReal(entry.amount),
            FieldValue::ofLogical(entry.fullTank),
            FieldValue::ofReal(entry.consumptionEstimate),
            FieldValue::ofReal(entry.unitPrice)};
}

}  // namespace tankora
