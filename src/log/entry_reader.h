// Reading the log's entries: every walk over the records goes through here (the list
// refresh, the statistics, the delete's search, the import and the companion). Records
// are read whole, a run of them under one hold of their locks with one read, so each
// entry is a consistent snapshot; a run that fails is read again record by record, so a
// record held elsewhere fails alone. The caller reads the count where it walks.
#pragma once

#include <cstdint>
#include <vector>

#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora {

// The stored fields a walk reads into its entries, bit k for field k. Fields outside the
// set leave their member zero and are never checked, so each walk stops the program only
// on the fields it uses (a foreign field table, field_reading.h).
using EntryFields = std::uint32_t;
constexpr EntryFields entryField(int fieldNumber) { return EntryFields{1} << fieldNumber; }
// The list: everything but the stored distance and unit price (the estimate is read,
// not shown, so that a log whose field 9 is no number meets the fatal rule).
inline constexpr EntryFields kListFields = entryField(kSerialField) | entryField(kDateField) |
                                           entryField(kOdometerField) | entryField(kLitresField) |
                                           entryField(kFuelTypeField) | entryField(kAmountField) |
                                           entryField(kFullTankField) | entryField(kConsumptionEstimateField);
// What the statistics' figures use (field 9 for the missed-fill mark).
inline constexpr EntryFields kFigureFields =
    entryField(kDateField) | entryField(kOdometerField) | entryField(kLitresField) |
    entryField(kAmountField) | entryField(kFullTankField) | entryField(kConsumptionEstimateField);
inline constexpr EntryFields kSerialFields = entryField(kSerialField);
inline constexpr EntryFields kAllFields =
    kListFields | entryField(kDistanceField) | entryField(kUnitPriceField);

// Whether the walk makes every serial its record's position (the list refresh). A serial
// that is right already is not written, so a refresh of a log in order writes nothing.
enum class Serials { Keep, Renumber };

class EntryReader {
public:
    // Records 1 .. count of an open store, in stored order.
    EntryReader(FuelLogStore& store, std::int32_t count, EntryFields fields, Serials serials = Serials::Keep);

    // The next entry; false after the last. The one failure rule: a record that cannot be
    // read (its lock held elsewhere, past the end, a failed read or serial write) gives an
    // entry of empty values, the walk goes on, and failure() tells the first such record.
    bool next(FuelRecord& entry);
    // The record next() gave last; it is the store's current record when it was read.
    std::int32_t recordNumber() const { return recordNumber_; }

    bool complete() const { return failure_ == StoreFailure::None; }
    StoreFailure failure() const { return failure_; }
    std::int32_t failedRecord() const { return failedRecord_; }

private:
    bool readNextRun();

    FuelLogStore& store_;
    std::int32_t count_;
    EntryFields fields_;
    Serials serials_;
    std::int32_t recordNumber_ = 0;
    RecordSnapshot snapshot_;
    // Records read ahead in one run: run_[k] is record runFirst_ + k. Empty when the run
    // failed; its records are then read one by one.
    std::vector<RecordSnapshot> run_;
    std::vector<FieldWrite> runWrites_;
    std::int32_t runFirst_ = 0;
    std::int32_t runEnd_ = 0;  // one past the last record the current run covers
    bool runRead_ = false;
    StoreFailure failure_ = StoreFailure::None;
    std::int32_t failedRecord_ = 0;
};

struct LogEntries {
    std::vector<FuelRecord> entries;  // one per record, in stored order
    StoreFailure failure = StoreFailure::None;
    std::int32_t failedRecord = 0;  // the first record that could not be read, from 1
    bool complete() const { return failure == StoreFailure::None; }
};

// Every entry of records 1 .. count at once, by the rule above.
LogEntries readAllEntries(FuelLogStore& store, std::int32_t count, EntryFields fields);

}  // namespace tankora
