/*
 * Tests how the store turns FieldValue kinds into record bytes and back. That covers numbers cut
 * into integer fields, fixed-width texts, clamped dates, logical bytes, fields of types the log
 * does not use, and table entries that point outside the record. Further tests check add, modify
 * and delete against counts and record lengths that another writer changed on disk. Most tests
 * check both what readField returns and the raw bytes, read after close with int32At and doubleAt.
 * A refused operation must leave the file byte for byte as before. Field numbers are 1-based, so
 * element k-1 of a value vector goes to field k.
 */
#include <climits>
#include <cmath>
#include <limits>

#include "store/fuel_log_store.h"
#include "store/log_image.h"
#include "text/date_text.h"

namespace tankora {
namespace {

using test::doubleAt;
using test::int32At;

// The values a new entry is saved with: serial as a real, then the dialog's kinds.
std::vector<OptionalFieldValue> entry(double serial, const std::string& fuelType = "93") {
    return {FieldValue::ofReal(serial), FieldValue::ofDateTime(39500.5), FieldValue::ofReal(1234.5),
            FieldValue::ofReal(0.0),    FieldValue::ofReal(40.25),       FieldValue::ofText(fuelType),
            FieldValue::ofReal(200.0),  FieldValue::ofLogical(true),     FieldValue::ofReal(0.0),
            FieldValue::ofReal(4.97)};
}

class StoreFields : public test::LogFileTest {
protected:
    void openWith(const std::string& image) {
        put(image);
        ASSERT_TRUE(store.open(path));
    }
    FuelLogStore store;
};

TEST_F(StoreFields, AppendToTheTemplateTakesIdOneAndRaisesTheCounts) {
    // The template has no records, so the first append takes id 1 and leaves the next id at 2.
    openWith(std::string(emptyLogTemplate()));
    ASSERT_TRUE(store.addRecord(entry(1.0)));
    // position() is 0-based, and the new record, the first, is current.
    EXPECT_EQ(store.position(), 0);
    EXPECT_EQ(store.recordCount(), 1);
    // The serial was passed as the real 1.0 and reads back as an integer.
    EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(1));
    EXPECT_EQ(store.readField(kDateField), FieldValue::ofDateTime(39500.5));
    EXPECT_EQ(store.readField(kFuelTypeField), FieldValue::ofText("93"));
    EXPECT_EQ(store.readField(kFullTankField), FieldValue::ofLogical(true));
    EXPECT_EQ(store.readField(kUnitPriceField), FieldValue::ofReal(4.97));
    store.close(path);
    const std::string after = bytes();
    ASSERT_EQ(after.size(), 836u + 85u);
    EXPECT_EQ(int32At(after, 0x10), 1);
    EXPECT_EQ(int32At(after, 0x14), 2);
    EXPECT_EQ(int32At(after, 836), 1);
    // The text occupies 20 bytes from +40: the two characters, then zero fill.
    EXPECT_EQ(after.substr(836 + 40, 20), std::string("93") + std::string(18, '\0'));
}

TEST_F(StoreFields, NumericKindsCutTowardZeroAndOtherKindsAreRefused) {
    openWith(test::logWithRecords(1));
    // Each add makes its record current. Serial 3.9 is cut to 3, -3.9 to -3, 1e300 saturates at
    // INT_MAX and NaN becomes 0.
    ASSERT_TRUE(store.addRecord(entry(3.9)));
    EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(3));
    ASSERT_TRUE(store.addRecord(entry(-3.9)));
    EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(-3));
    ASSERT_TRUE(store.addRecord(entry(1e300)));
    EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(INT_MAX));
    ASSERT_TRUE(store.addRecord(entry(std::nan(""))));
    EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(0));
    // The other way round, an integer into a real field is widened.
    ASSERT_TRUE(store.writeField(kOdometerField, FieldValue::ofInteger(77)));
    EXPECT_EQ(store.readField(kOdometerField), FieldValue::ofReal(77.0));
    store.close(path);

    // Snapshot of the file, so the end of the test can show that no refused write touched it.
    const std::string before = bytes();
    ASSERT_TRUE(store.open(path));
    ASSERT_TRUE(store.goTo(1));
    struct Mismatch {
        int field;
        FieldValue value;
    };
    const Mismatch mismatches[] = {
        {kDateField, FieldValue::ofReal(39000.0)},   {kDateField, FieldValue::ofInteger(3)},
        {kSerialField, FieldValue::ofText("1")},     {kOdometerField, FieldValue::ofDateTime(1.0)},
        {kFuelTypeField, FieldValue::ofInteger(93)}, {kFullTankField, FieldValue::ofInteger(1)},
        {kAmountField, FieldValue::ofLogical(true)},
    };
    // Each mismatched pair is tried through writeField, addRecord and modifyRecord, with the bad
    // value at index field-1. All three refuse it with KindMismatch.
    for (const Mismatch& m : mismatches) {
        SCOPED_TRACE(m.field);
        EXPECT_FALSE(store.writeField(m.field, m.value));
        EXPECT_EQ(store.lastFailure(), StoreFailure::KindMismatch);
        std::vector<OptionalFieldValue> values = entry(9.0);
        values[m.field - 1] = m.value;
        EXPECT_FALSE(store.addRecord(values));
        EXPECT_FALSE(store.modifyRecord(values));
        EXPECT_EQ(store.lastFailure(), StoreFailure::KindMismatch);
    }
    // One record from the image plus the four added above; no refused add raised the count.
    EXPECT_EQ(store.recordCount(), 5);
    store.close(path);
    EXPECT_EQ(bytes(), before);
}

TEST_F(StoreFields, TextsAreCutAtTheWidthOrEndedByAZeroByte) {
    openWith(std::string(emptyLogTemplate()));
    // Exactly 20 bytes, the text width, so it is kept whole. The same text with one more byte is
    // cut back to these 20.
    const std::string twenty =
        "\xc8\xbc\xd3\xcd"
        "0123456789abcdef";
    // 21 bytes, of which only the first 20 are kept.
    const std::string cutInHalf = std::string(19, 'x') + "\xbc\xd3";
    ASSERT_TRUE(store.addRecord(entry(1, twenty)));
    EXPECT_EQ(store.readField(kFuelTypeField), FieldValue::ofText(twenty));
    ASSERT_TRUE(store.addRecord(entry(2, twenty + "Z")));
    EXPECT_EQ(store.readField(kFuelTypeField), FieldValue::ofText(twenty));
    ASSERT_TRUE(store.addRecord(entry(3, cutInHalf)));
    EXPECT_EQ(store.readField(kFuelTypeField), FieldValue::ofText(cutInHalf.substr(0, 20)));
    // A zero byte inside the value is stored as given, but reading stops at it, so only 9 comes
    // back.
    ASSERT_TRUE(store.addRecord(entry(4, std::string("9\0"
                                                     "7",
                                                     3))));
    EXPECT_EQ(store.readField(kFuelTypeField), FieldValue::ofText("9"));
    ASSERT_TRUE(store.addRecord(entry(5, "")));
    EXPECT_EQ(store.readField(kFuelTypeField), FieldValue::ofText(""));
    store.close(path);
    const std::string after = bytes();
    EXPECT_EQ(after.substr(test::recordAt(0) + 40, 20), twenty);
    // The amount at +60 sits right after the text and still reads 200.0, so the 21-byte value did
    // not run past its 20 bytes.
    EXPECT_EQ(doubleAt(after, test::recordAt(1) + 60), 200.0) << "a long text does not spill";
    // The raw bytes keep the 7 after the zero, followed by zero fill.
    EXPECT_EQ(after.substr(test::recordAt(3) + 40, 5), std::string("9\0"
                                                                   "7\0\0",
                                                                   5));
    // An empty text is stored as 20 zero bytes.
    EXPECT_EQ(after.substr(test::recordAt(4) + 40, 20), std::string(20, '\0'));
}

TEST_F(StoreFields, ModifyKeepsOmittedFieldsAndTextTailsWhileWriteFieldZeroFills) {
    std::string image = test::logWithRecords(2);
    // Record 2's text is filled with 20 non-zero bytes, so the test can see which of them a modify
    // keeps.
    image.replace(test::recordAt(1) + 40, 20, "ABCDEFGHIJKLMNOPQRST");
    openWith(image);
    ASSERT_TRUE(store.goTo(2));
    // Indexes 0 (serial) and 3 (distance) are left out, so modifyRecord must keep their stored
    // values.
    std::vector<OptionalFieldValue> values = entry(99.0, "95");
    values[0].reset();
    values[3].reset();
    ASSERT_TRUE(store.modifyRecord(values));
    // goTo is 1-based and position 0-based, so record 2 is position 1.
    EXPECT_EQ(store.position(), 1);
    EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(2));
    EXPECT_EQ(store.readField(kDistanceField), FieldValue::ofReal(0.0));
    EXPECT_EQ(store.readField(kOdometerField), FieldValue::ofReal(1234.5));
    std::string after = bytes();
    EXPECT_EQ(int32At(after, test::recordAt(1)), 2) << "recordId kept";
    // modify writes the new text and one zero byte after it, and leaves the old tail in place from
    // byte 3 on.
    EXPECT_EQ(after.substr(test::recordAt(1) + 40, 20), std::string("95\0DEFGHIJKLMNOPQRST", 20));

    // writeField, by contrast, zero-fills the whole 20-byte width.
    ASSERT_TRUE(store.writeField(kFuelTypeField, FieldValue::ofText("90")));
    after = bytes();
    EXPECT_EQ(after.substr(test::recordAt(1) + 40, 20), std::string("90") + std::string(18, '\0'));
    // A null value writes the zero of the field's kind: an empty text, or a real 0.0.
    ASSERT_TRUE(store.writeField(kFuelTypeField, std::nullopt));
    EXPECT_EQ(store.readField(kFuelTypeField), FieldValue::ofText(""));
    ASSERT_TRUE(store.writeField(kAmountField, std::nullopt));
    EXPECT_EQ(store.readField(kAmountField), FieldValue::ofReal(0.0));
    // No write changed the file's length.
    EXPECT_EQ(bytes().size(), image.size());
}

TEST_F(StoreFields, DatesAreClampedOnReadWithTheStoredBytesLeftAlone) {
    // Each pair is a stored date and what readField returns. Below -657434 or above 2958465 the
    // date is clamped to that bound, NaN goes to the upper bound and -infinity to the lower.
    // 39615.5 is in range and passes unchanged.
    const std::pair<double, double> cases[] = {
        {-700000.0, -657434.0},
        {3000000.0, 2958465.0},
        {39615.5, 39615.5},
        {std::numeric_limits<double>::quiet_NaN(), 2958465.0},
        {-std::numeric_limits<double>::infinity(), -657434.0},
    };
    std::string image = test::logWithRecords(5);
    // Record i gets case i's double at +8, the date field.
    for (int i = 0; i < 5; ++i) test::putDouble(image, test::recordAt(i) + 8, cases[i].first);
    openWith(image);
    for (const auto& [stored, read] : cases) {
        // skip moves to the next record, so the cases are read in order.
        EXPECT_EQ(store.readField(kDateField), FieldValue::ofDateTime(read)) << stored;
        EXPECT_TRUE(store.skip());
    }
    store.close(path);
    // Clamping happens only on read; the out-of-range doubles, NaN included, are still in the
    // file.
    EXPECT_EQ(bytes(), image);
}

TEST_F(StoreFields, AnyNonzeroLogicalByteIsTrue) {
    std::string image = test::logWithRecords(3);
    // The logical is one byte at +68.
    image[test::recordAt(0) + 68] = 2;
    image[test::recordAt(1) + 68] = 0;
    image[test::recordAt(2) + 68] = '\xff';
    openWith(image);
    for (bool expected : {true, false, true}) {
        EXPECT_EQ(store.readField(kFullTankField), FieldValue::ofLogical(expected));
        EXPECT_TRUE(store.skip());
    }
    ASSERT_TRUE(store.goTo(1));
    ASSERT_TRUE(store.writeField(kFullTankField, FieldValue::ofLogical(true)));
    // Writing true stores 1, not any other nonzero byte.
    EXPECT_EQ(bytes()[test::recordAt(0) + 68], 1);
}

// A record read whole decodes every field as a field-by-field read does: clamped dates,
// any nonzero logical byte, a text without its zero byte, a type the log does not use,
// and the end of the file.
TEST_F(StoreFields, ReadRecordGivesWhatReadFieldGivesForEveryField) {
    // Record 1 gets an out-of-range date, record 2 a 0xff logical, record 3 a 20-byte text with no
    // zero byte and record 4 a NaN date. The distance field's table entry gets type 5, which the
    // log does not use.
    std::string image = test::logWithRecords(4);
    test::putDouble(image, test::recordAt(0) + 8, -700000.0);
    image[test::recordAt(1) + 68] = '\xff';
    image.replace(test::recordAt(2) + 40, 20, std::string(20, 'x'));
    test::putDouble(image, test::recordAt(3) + 8, std::numeric_limits<double>::quiet_NaN());
    test::putInt32(image, kFieldTableOffset + kFieldEntryLength * (kDistanceField - 1) + kEntryTypeOffset, 5);
    openWith(image);
    RecordSnapshot record;
    for (std::int32_t n = 1; n <= 4; ++n) {
        // readRecord takes a 1-based number and makes that record current, so position is n-1
        // afterwards.
        ASSERT_TRUE(store.readRecord(n, record)) << n;
        EXPECT_EQ(store.position(), n - 1);
        ASSERT_TRUE(store.goTo(n));
        // Every field of the snapshot must equal the field-by-field read of the same record.
        for (int k = 1; k <= kLogFieldCount; ++k)
            EXPECT_EQ(record.field(k), store.readField(k)) << n << "/" << k;
    }
    ASSERT_TRUE(store.readRecord(3, record));
    EXPECT_EQ(record.field(kFuelTypeField), FieldValue::ofText(std::string(20, 'x')));
    EXPECT_FALSE(store.readRecord(5, record)) << "past the last record";
    EXPECT_EQ(store.lastFailure(), StoreFailure::OutOfFile);
    // 0 is below the 1-based range, so it fails as a bad position rather than as out of file.
    EXPECT_FALSE(store.readRecord(0, record));
    EXPECT_EQ(store.lastFailure(), StoreFailure::BadPosition);
    // The write is checked as writeField checks it, before anything is touched.
    const FieldWrite text{kSerialField, FieldValue::ofText("1")};
    EXPECT_FALSE(store.readRecord(1, record, &text));
    EXPECT_EQ(store.lastFailure(), StoreFailure::KindMismatch);
    const FieldWrite eleven{11, FieldValue::ofInteger(1)};
    // Field 11 is past the table. The write is refused with a false return, where readField(11)
    // would end the program, and the file stays as it was.
    EXPECT_FALSE(store.readRecord(1, record, &eleven));
    store.close(path);
    EXPECT_EQ(bytes(), image);
}

TEST_F(StoreFields, ValuesPairWithFieldsInOrderAndMissingOnesStayZero) {
    openWith(std::string(emptyLogTemplate()));
    // An eleventh value has no field to go to and is dropped.
    std::vector<OptionalFieldValue> eleven = entry(1.0);
    eleven.push_back(FieldValue::ofInteger(5));
    ASSERT_TRUE(store.addRecord(eleven));
    // With only two values given, fields 3 to 10 get zeros, the text included.
    ASSERT_TRUE(store.addRecord({FieldValue::ofInteger(2), FieldValue::ofDateTime(40000.0)}));
    EXPECT_EQ(store.readField(kOdometerField), FieldValue::ofReal(0.0));
    EXPECT_EQ(store.readField(kFuelTypeField), FieldValue::ofText(""));
    store.close(path);
    const std::string after = bytes();
    EXPECT_EQ(after.size(), 836u + 170u);
    // Bytes 16 to 84 of the second record, everything after the 8-byte date at +8, are zero.
    EXPECT_EQ(after.substr(test::recordAt(1) + 16, 69), std::string(69, '\0'));
}

TEST_F(StoreFields, DeleteMarksOnceAndKeepsTheRecordReadable) {
    openWith(test::logWithRecords(3));
    ASSERT_TRUE(store.goTo(2));
    // A second delete of an already dead record also returns true.
    EXPECT_TRUE(store.deleteRecord());
    EXPECT_TRUE(store.deleteRecord());
    EXPECT_EQ(store.position(), 1);
    EXPECT_EQ(store.recordCount(), 3);
    EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(2));
    // The mark is only the negated id; the count and the fields are kept.
    EXPECT_EQ(int32At(bytes(), test::recordAt(1)), -2);
    ASSERT_TRUE(store.goTo(3));
    // goTo(3) then skip leaves position 3, one past the last record, where a delete fails with
    // OutOfFile.
    ASSERT_TRUE(store.skip());
    EXPECT_FALSE(store.deleteRecord());
    EXPECT_EQ(store.lastFailure(), StoreFailure::OutOfFile);
}

TEST_F(StoreFields, WriteFieldOfAFieldTheFileLacksFailsWithoutWriting) {
    openWith(test::logWithRecords(1));
    // Field numbers 0 and 11 make writeField return false, not end the program.
    EXPECT_FALSE(store.writeField(0, FieldValue::ofInteger(1)));
    EXPECT_FALSE(store.writeField(11, FieldValue::ofInteger(1)));
    store.close(path);
    EXPECT_EQ(bytes(), test::logWithRecords(1));
}

// A log whose first field is of `type`, the others as usual.
std::string logWithFirstFieldType(std::int32_t type) {
    std::string image = test::logWithRecords(1);
    // The type is 20 bytes into the first 72-byte table entry, which starts at 116.
    test::putInt32(image, 116 + 20, type);
    return image;
}

TEST_F(StoreFields, FieldsOfTypesTheLogDoesNotUseAreOpaque) {
    for (std::int32_t type : {1, 2, 4, 5, 9, 11, 12}) {
        SCOPED_TRACE(type);
        const std::string image = logWithFirstFieldType(type);
        openWith(image);
        // A field of such a type reads as a default FieldValue, and KindMismatch is recorded.
        EXPECT_EQ(store.readField(1), FieldValue{});
        EXPECT_EQ(store.lastFailure(), StoreFailure::KindMismatch);
        EXPECT_EQ(store.readField(kDateField), FieldValue::ofDateTime(39001.0))
            << "other fields read as usual";
        EXPECT_FALSE(store.writeField(1, FieldValue::ofInteger(1)));
        // Such a field cannot be written, not even with a null value. A modify or add that leaves
        // it out still works on the other fields.
        EXPECT_FALSE(store.writeField(1, std::nullopt));
        EXPECT_FALSE(store.modifyRecord({FieldValue::ofInteger(1)}));
        EXPECT_TRUE(store.modifyRecord({std::nullopt, FieldValue::ofDateTime(5.0)}));
        EXPECT_TRUE(store.addRecord({std::nullopt, FieldValue::ofDateTime(6.0)}));
        store.close(path);
        const std::string after = bytes();
        // The first field, at +4, kept its bytes through the modify, and the appended record holds
        // zero there.
        EXPECT_EQ(after.substr(test::recordAt(0) + 4, 4), image.substr(test::recordAt(0) + 4, 4));
        EXPECT_EQ(int32At(after, test::recordAt(1) + 4), 0);
    }
}

TEST_F(StoreFields, FieldsLyingOutsideTheRecordFailAloneAndNeverSpill) {
    std::string image = test::logWithRecords(2);
    test::putInt32(image, 116 + 72 * 9 + 24, 80);       // 单价: 8 bytes from 80 in an 85-byte record
    test::putInt32(image, 116 + 72 * 2 + 24, INT_MAX);  // 里程表读数 far away
    test::putInt32(image, 116 + 72 * 5 + 28, INT_MAX);  // 燃油类型 2^31-1 bytes wide
    openWith(image);
    // Each of the three bad fields reads as a zero value of its kind with FieldOutsideRecord, and
    // every write that includes it fails.
    for (int field : {kUnitPriceField, kOdometerField, kFuelTypeField}) {
        SCOPED_TRACE(field);
        const FieldValue value = store.readField(field);
        EXPECT_EQ(store.lastFailure(), StoreFailure::FieldOutsideRecord);
        EXPECT_TRUE(value == FieldValue::ofReal(0.0) || value == FieldValue::ofText(""));
        // Ten empty values with only the bad field set, so nothing else can make these writes
        // fail.
        std::vector<OptionalFieldValue> values(10);
        values[field - 1] = value;
        EXPECT_FALSE(store.writeField(field, value));
        EXPECT_FALSE(store.modifyRecord(values));
        EXPECT_FALSE(store.addRecord(values));
    }
    // A field with a sound entry still reads and writes; the expected image differs only in the
    // amount at +60.
    EXPECT_EQ(store.readField(kAmountField), FieldValue::ofReal(151.0));
    EXPECT_TRUE(store.writeField(kAmountField, FieldValue::ofReal(1.5)));
    store.close(path);
    std::string expected = image;
    test::putDouble(expected, test::recordAt(0) + 60, 1.5);
    EXPECT_EQ(bytes(), expected);
}

TEST_F(StoreFields, RecordsTooShortForTheirIdCannotBeAddedOrMarked) {
    std::string image(emptyLogTemplate());
    // A hand-built log with 2-byte records (0x18) and one field (0x70), of type 7 at record offset
    // 1. The table is cut to that single entry, two 2-byte records follow, and the count at 16 is
    // set to 2.
    test::putInt32(image, 0x18, 2);
    test::putInt32(image, 0x70, 1);
    test::putInt32(image, 116 + 20, 7);
    test::putInt32(image, 116 + 24, 1);
    image.resize(116 + 72);
    image += std::string("\x01\x01\x00\x00", 4);
    test::putInt32(image, 0x10, 2);
    openWith(image);
    EXPECT_EQ(store.recordCount(), 2);
    // The first record's byte at offset 1 is 1, which reads as logical true.
    EXPECT_EQ(store.readField(1), FieldValue::ofLogical(true));
    // A 2-byte record has no room for the 4-byte id, so both an append and a delete mark are
    // refused. A purge returns true and leaves the bytes as they were.
    EXPECT_FALSE(store.addRecord({FieldValue::ofLogical(true)}));
    EXPECT_FALSE(store.deleteRecord());
    EXPECT_TRUE(store.purgeDeleted());
    store.close(path);
    EXPECT_EQ(bytes(), image);
}

TEST_F(StoreFields, HugeCountsAndLengthsWrittenAfterOpenFailWithoutOverflowOrAllocation) {
    std::string image(emptyLogTemplate());
    // With zero records, the record length of INT_MAX still lets the open through.
    test::putInt32(image, 0x18, INT_MAX);
    openWith(image);
    // Another process now claims 2^31-1 records of 2^31-1 bytes.
    std::string claimed = bytes();
    // Count at 16 set to INT_MAX and next id at 20 set to 5, written behind the open store's back.
    test::putInt32(claimed, 0x10, INT_MAX);
    test::putInt32(claimed, 0x14, 5);
    put(claimed);
    // The count is read from the file on each call, so the store sees the new claim.
    EXPECT_EQ(store.recordCount(), INT_MAX);
    ASSERT_TRUE(store.goTo(INT_MAX));
    // The last claimed record lies far past the end of the file, so reads give 0 with OutOfFile
    // and each write is refused.
    EXPECT_EQ(store.position(), INT_MAX - 1);
    EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(0));
    EXPECT_EQ(store.lastFailure(), StoreFailure::OutOfFile);
    EXPECT_FALSE(store.writeField(kSerialField, FieldValue::ofInteger(1)));
    EXPECT_FALSE(store.modifyRecord({std::nullopt, FieldValue::ofDateTime(1.0)}));
    EXPECT_FALSE(store.deleteRecord());
    // skip may go one past the last record, but no further.
    EXPECT_TRUE(store.skip());
    EXPECT_EQ(store.position(), INT_MAX);
    EXPECT_FALSE(store.skip());
    // The count is already INT_MAX and cannot be raised, so an append fails with CountLimit.
    EXPECT_FALSE(store.addRecord({}));
    EXPECT_EQ(store.lastFailure(), StoreFailure::CountLimit);
    EXPECT_FALSE(store.purgeDeleted());
    store.close(path);
    EXPECT_EQ(bytes(), claimed);
}

TEST_F(StoreFields, AppendRefusesToLeaveAHoleWhenTheCountWasRaisedPastTheRecords) {
    openWith(test::logWithRecords(3));
    std::string claimed = bytes();
    // The count now claims a million records while only three are on disk.
    test::putInt32(claimed, 0x10, 1000000);
    put(claimed);
    // An append would go to slot 1000001, far past the end of the file, so it is refused with
    // OutOfFile and nothing is written.
    EXPECT_FALSE(store.addRecord(entry(4.0)));
    EXPECT_EQ(store.lastFailure(), StoreFailure::OutOfFile);
    store.close(path);
    EXPECT_EQ(bytes(), claimed);
}

TEST_F(StoreFields, ModifyOfAHugeRecordInAShortFileFailsBeforeReading) {
    std::string image(emptyLogTemplate());
    test::putInt32(image, 0x18, INT_MAX);
    image += std::string(100, '\x07');
    openWith(image);  // the open cuts the 100 bytes: no whole record
    std::string claimed = bytes() + std::string(100, '\x07');
    // One record of INT_MAX bytes is claimed over a 100-byte tail. A modify must read the whole
    // record and fails with ShortRead.
    test::putInt32(claimed, 0x10, 1);
    put(claimed);
    EXPECT_FALSE(store.modifyRecord({std::nullopt, FieldValue::ofDateTime(1.0)}));
    EXPECT_EQ(store.lastFailure(), StoreFailure::ShortRead);
    EXPECT_FALSE(store.purgeDeleted());
    // A single field is still read from the 8 bytes at +8 and clamped like any date.
    EXPECT_EQ(store.readField(kDateField),
              FieldValue::ofDateTime(clampDate(test::doubleAt(claimed, 836 + 8))));
    store.close(path);
    EXPECT_EQ(bytes(), claimed);
}

}  // namespace
}  // namespace tankora
