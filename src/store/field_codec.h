// The field codec: how a value of the log becomes the bytes of its field and back, by
// the field's type code. Used by the record store only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "store/field_value.h"

namespace tankora {

// One entry of the field table as the store reads it at open; width in bytes.
struct FieldDescriptor {
    std::int32_t type = 0;
    std::int32_t offset = 0;
    std::int32_t textWidth = 0;
    std::int64_t width = 0;
};

// Kinds of the type codes the log uses; the others (1, 2, 4, 5, 9, 11, 12) have none
// and their bytes stay opaque.
std::optional<FieldKind> kindOfType(std::int32_t type);
// A value of the kind with nothing in it.
FieldValue emptyValueOf(FieldKind kind);
// Whether the field takes the value: its own kind, or any number into a numeric field.
bool accepts(const FieldDescriptor& field, const FieldValue& value);
// The bytes a value occupies from the start of its field: a number's full width, a
// text's bytes with one zero byte unless cut at textWidth.
std::string encodeValue(const FieldDescriptor& field, const FieldValue& value);
// A field's `width` bytes read as a value of the kind (a date-time clamped, a text up
// to its first zero byte).
FieldValue decodeValue(FieldKind kind, const std::uint8_t* bytes, std::size_t width);
// Field `field` of a record held whole in memory, decoded as readField decodes it: a
// type the log does not use gives the integer 0, a field outside the record its kind's
// empty value.
FieldValue decodeFieldOfRecord(const FieldDescriptor& field, const std::uint8_t* record,
                               std::int64_t recordLength);

}  // namespace tankora
