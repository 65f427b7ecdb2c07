// Reading one field of the current record into a member of FuelRecord. A value of a
// kind the member cannot take comes only from a foreign field table; it ends the
// program through fatalError with the runtime-error text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora {

// A value read into a member. Numeric members take an integer or a real (a real into an
// integer is cut toward zero); the others take only their own kind.
std::int32_t integerMember(const FieldValue& value);
double realMember(const FieldValue& value);
double dateMember(const FieldValue& value);
std::string textMember(const FieldValue& value);
bool logicalMember(const FieldValue& value);

// Field k of the current record read into a member, as above.
std::int32_t readIntegerField(FuelLogStore& store, int fieldNumber);
double readRealField(FuelLogStore& store, int fieldNumber);
double readDateField(FuelLogStore& store, int fieldNumber);
std::string readTextField(FuelLogStore& store, int fieldNumber);
bool readLogicalField(FuelLogStore& store, int fieldNumber);

// All ten fields of the current record, in field order.
FuelRecord readFuelRecord(FuelLogStore& store);

// The other way: an entry's ten values as a record stores them, in field order.
std::vector<OptionalFieldValue> fieldValuesOf(const FuelRecord& entry);

}  // namespace tankora
