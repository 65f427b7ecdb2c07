/*
 * Builds at compile time the bytes of an empty log (header plus one field-table entry per
 * FuelRecord field, no records) and hands them out as a view. It also checks whether a header read
 * from a file is one the store accepts.
 */
#include "store/log_file_format.h"

#include <cstring>

#include "store/byte_order.h"

namespace tankora {
namespace {

// The array starts zeroed, so reserved bytes and the padding after each name stay zero. Field f's
// entry starts at kFieldTableOffset + f * 72; for example, field 3 (f = 2) starts at 116 + 144 =
// 260.
constexpr std::array<std::uint8_t, kTemplateLength> buildTemplate() {
    std::array<std::uint8_t, kTemplateLength> bytes{};
    for (std::size_t i = 0; i < kLogMagic.size(); ++i) {
        bytes[kMagicOffset + i] = static_cast<std::uint8_t>(kLogMagic[i]);
    }
    storeInt32(&bytes[kFormatVersionOffset], kFormatVersion);
    for (std::size_t i = 0; i < kTemplateCreatedAt.size(); ++i)
        bytes[kCreatedAtOffset + i] = kTemplateCreatedAt[i];
    // An empty log holds no records, and its next id starts at 1, which headerAccepted requires.
    storeInt32(&bytes[kStoredRecordsOffset], 0);
    storeInt32(&bytes[kNextRecordIdOffset], kFirstRecordId);
    storeInt32(&bytes[kRecordLengthOffset], kLogRecordLength);
    storeInt32(&bytes[kFieldCountOffset], kLogFieldCount);
    for (std::size_t f = 0; f < kFuelRecordFields.size(); ++f) {
        const LogFieldLayout& field = kFuelRecordFields[f];
        const std::size_t entry = kFieldTableOffset + f * kFieldEntryLength;
        for (std::size_t i = 0; i < field.name.size(); ++i) {
            bytes[entry + kEntryNameOffset + i] = static_cast<std::uint8_t>(field.name[i]);
        }
        storeInt32(&bytes[entry + kEntryTypeOffset], field.type);
        storeInt32(&bytes[entry + kEntryFieldOffsetOffset], field.offset);
        storeInt32(&bytes[entry + kEntryTextWidthOffset], field.textWidth);
    }
    return bytes;
}

constexpr std::array<std::uint8_t, kTemplateLength> kTemplate = buildTemplate();

}  // namespace

bool headerAccepted(const std::uint8_t* header) {
    // The version test has only an upper bound, so older versions pass; the tests short-circuit
    // left to right.
    return std::memcmp(header + kMagicOffset, kLogMagic.data(), kLogMagic.size()) == 0 &&
           loadInt32(header + kRecordLengthOffset) > 0 && loadInt32(header + kStoredRecordsOffset) >= 0 &&
           loadInt32(header + kNextRecordIdOffset) >= 1 &&
           loadInt32(header + kFormatVersionOffset) <= kFormatVersion;
}

std::string_view emptyLogTemplate() {
    // The view points into a static array, so it stays valid for the whole program.
    return {reinterpret_cast<const char*>(kTemplate.data()), kTemplate.size()};
}

}  // namespace tankora
