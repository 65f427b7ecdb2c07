/*
 * Maps the log's field type codes to value kinds and turns values into a field's stored bytes and
 * back. kindOfType is the gate: accepts and decodeFieldOfRecord give nothing usable for a code
 * without a kind. encodeValue switches on the raw code instead, so it returns no bytes for such a
 * code.
 */
#include "store/field_codec.h"

#include <algorithm>

#include "store/byte_order.h"
#include "store/log_file_format.h"
#include "text/date_text.h"
#include "text/number_text.h"

namespace tankora {

std::optional<FieldKind> kindOfType(std::int32_t type) {
    switch (type) {
        case kIntegerFieldType:
            return FieldKind::Integer;
        case kRealFieldType:
            return FieldKind::Real;
        case kDateTimeFieldType:
            return FieldKind::DateTime;
        case kTextFieldType:
            return FieldKind::Text;
        case kLogicalFieldType:
            return FieldKind::Logical;
        default:
            return std::nullopt;
    }
}

FieldValue emptyValueOf(FieldKind kind) {
    FieldValue value;
    value.kind = kind;
    return value;
}

bool accepts(const FieldDescriptor& field, const FieldValue& value) {
    const std::optional<FieldKind> kind = kindOfType(field.type);
    if (!kind) return false;
    const bool fieldNumeric = *kind == FieldKind::Integer || *kind == FieldKind::Real;
    // A numeric field takes any numeric value, so a Real given to an Integer field passes here and
    // is truncated by encodeValue.
    return (fieldNumeric && value.isNumeric()) || value.kind == *kind;
}

std::string encodeValue(const FieldDescriptor& field, const FieldValue& value) {
    std::string bytes;
    switch (field.type) {
        case kIntegerFieldType: {
            const std::int32_t v =
                value.kind == FieldKind::Integer ? value.integer : truncateToInteger(value.real);
            bytes.resize(4);
            storeInt32(reinterpret_cast<std::uint8_t*>(bytes.data()), v);
            break;
        }
        case kRealFieldType:
        // A date-time is stored as the same 8-byte double as a real.
        case kDateTimeFieldType: {
            const double v =
                value.kind == FieldKind::Integer ? static_cast<double>(value.integer) : value.real;
            bytes.resize(8);
            storeDouble(reinterpret_cast<std::uint8_t*>(bytes.data()), v);
            break;
        }
        case kLogicalFieldType:
            bytes.assign(1, value.logical ? '\x01' : '\x00');
            break;
        case kTextFieldType: {
            const auto width = static_cast<std::size_t>(field.textWidth);
            bytes = value.text.substr(0, width);
            // With textWidth 10, "abc" gives the four bytes "abc\0". A 10-byte text gives all 10
            // bytes with no terminator.
            if (bytes.size() < width) bytes.push_back('\0');
            break;
        }
        default:
            // A code without a kind yields an empty string.
            break;
    }
    return bytes;
}

// width is used only for Text; the caller must hand at least 4, 8 or 1 readable bytes for the
// number, date-time and logical kinds.
FieldValue decodeValue(FieldKind kind, const std::uint8_t* bytes, std::size_t width) {
    switch (kind) {
        case FieldKind::Integer:
            return FieldValue::ofInteger(loadInt32(bytes));
        case FieldKind::Real:
            return FieldValue::ofReal(loadDouble(bytes));
        case FieldKind::DateTime:
            return FieldValue::ofDateTime(clampDate(loadDouble(bytes)));
        case FieldKind::Logical:
            return FieldValue::ofLogical(bytes[0] != 0);
        case FieldKind::Text: {
            // A text that fills its width with no zero byte is read whole.
            const auto* end = std::find(bytes, bytes + width, std::uint8_t{0});
            return FieldValue::ofText(std::string(reinterpret_cast<const char*>(bytes), end - bytes));
        }
    }
    return FieldValue{};
}

FieldValue decodeFieldOfRecord(const FieldDescriptor& field, const std::uint8_t* record,
                               std::int64_t recordLength) {
    const std::optional<FieldKind> kind = kindOfType(field.type);
    if (!kind) return FieldValue{};
    // The sum is taken in 64 bits so that a large offset plus width cannot overflow. For example,
    // offset 80 with width 8 in an 85-byte record ends at 88, past 85, and gives the empty value.
    if (static_cast<std::int64_t>(field.offset) + field.width > recordLength) return emptyValueOf(*kind);
    return decodeValue(*kind, record + field.offset, static_cast<std::size_t>(field.width));
}

}  // namespace tankora
