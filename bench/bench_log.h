// What the log benchmarks share: a temporary folder on the real disk, log files of any
// size grown by appends from records the store itself wrote (marked ones for the purge),
// the refresh's walk through the store, medians, and the clocks the pairs use.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/byte_order.h"
#include "store/fuel_log_store.h"
#include "store/log_file_format.h"
#include "support/temp_folder.h"
#include "text/number_text.h"

namespace tankora::bench {

using testing::TempFolder;
using testing::writeFileBytes;

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One year of weekly refuels, written through the store so that every byte is one the
// program itself would write; larger logs repeat the year with later dates and
// readings.
constexpr int kEntriesPerYear = 52;
constexpr double kFirstDate = 38353.0;  // 2005-01-01
constexpr double kDaysPerYear = 364.0;
constexpr double kKilometresPerWeek = 480.0;

inline std::string storeWrittenYear() {
    TempFolder folder;
    const std::string path = folder.file("car.mdb");
    writeFileBytes(path, emptyLogTemplate());
    FuelLogStore store;
    if (!store.open(path)) throw std::runtime_error("cannot open " + path);
    for (int week = 0; week < kEntriesPerYear; ++week) {
        const double litres = 30.0 + (week * 7 % 23) + 0.37 * (week % 5);
        const double price = 4.5 + 0.01 * (week % 40);
        const bool full = week % 6 != 5;
        std::vector<OptionalFieldValue> values = {
            FieldValue::ofReal(week + 1),
            FieldValue::ofDateTime(kFirstDate + 7.0 * week + 0.35),
            FieldValue::ofReal(12000.0 + kKilometresPerWeek * week + (week % 9) * 13.7),
            FieldValue::ofReal(0.0),
            FieldValue::ofReal(litres),
            FieldValue::ofText(week % 4 == 3 ? "97" : "93"),
            FieldValue::ofReal(roundTo(litres * price, 2)),
            FieldValue::ofLogical(full),
            FieldValue::ofReal(0.0),
            FieldValue::ofReal(price)};
        if (!store.addRecord(values)) throw std::runtime_error("cannot add to " + path);
    }
    store.close(path);
    const std::string bytes = readWholeFile(path);
    return bytes.substr(static_cast<std::size_t>(kLogDataStart));
}

// Record i (from 0) of the benchmark logs: the stored year repeated with later dates
// and readings; marked deleted when markEvery > 0 and i is a multiple of it.
inline void logRecordBytes(std::int64_t i, int markEvery, std::uint8_t* record) {
    static const std::string year = storeWrittenYear();
    const std::int64_t week = i % kEntriesPerYear;
    const std::int64_t years = i / kEntriesPerYear;
    const auto fieldOffset = [](int field) { return kFuelRecordFields[field - 1].offset; };
    std::copy_n(year.data() + week * kLogRecordLength, kLogRecordLength, reinterpret_cast<char*>(record));
    const std::int32_t id = static_cast<std::int32_t>(i + 1);
    const bool marked = markEvery > 0 && i % markEvery == 0;
    storeInt32(record + kRecordIdOffset, marked ? -id : id);
    storeInt32(record + fieldOffset(kSerialField), id);
    const double date = loadDouble(record + fieldOffset(kDateField)) + kDaysPerYear * years;
    storeDouble(record + fieldOffset(kDateField), date);
    const double odometer =
        loadDouble(record + fieldOffset(kOdometerField)) + kKilometresPerWeek * kEntriesPerYear * years;
    storeDouble(record + fieldOffset(kOdometerField), odometer);
}

inline void syncOrThrow(int fd, const std::string& path) {
    if (::fdatasync(fd) != 0) throw std::runtime_error("cannot sync " + path);
}

// A log grown the way the program grows one: the template, then append after append,
// each the record written at the end and then the counts. The program syncs twice per
// append; here the whole file is synced once at the end, so that every benchmark starts
// on clean pages. (A log made by one large write() made every later small pwrite into
// it several times dearer than in a real log.)
inline void growLogFile(const std::string& path, std::int64_t entries, int markEvery = 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    const std::string_view header = emptyLogTemplate();
    bool ok = ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    std::uint8_t record[kLogRecordLength];
    std::uint8_t counts[kCountPairLength];
    for (std::int64_t i = 0; ok && i < entries; ++i) {
        logRecordBytes(i, markEvery, record);
        ok = ::pwrite(fd, record, sizeof record, kLogDataStart + i * kLogRecordLength) ==
             static_cast<ssize_t>(sizeof record);
        storeInt32(counts, static_cast<std::int32_t>(i + 1));
        storeInt32(counts + 4, static_cast<std::int32_t>(i + 2));
        ok = ok &&
             ::pwrite(fd, counts, sizeof counts, kStoredRecordsOffset) == static_cast<ssize_t>(sizeof counts);
    }
    if (!ok) throw std::runtime_error("cannot grow " + path);
    syncOrThrow(fd, path);
    ::close(fd);
}

// A copy of a grown log, in chunks, synced: for benchmarks that change their log and
// start every iteration from the same one.
inline void copyLogFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0) throw std::runtime_error("cannot copy " + from);
    std::vector<char> chunk(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(in, chunk.data(), chunk.size(), at);
        if (got < 0) throw std::runtime_error("cannot read " + from);
        if (got == 0) break;
        if (::pwrite(out, chunk.data(), static_cast<std::size_t>(got), at) != got)
            throw std::runtime_error("cannot write " + to);
        at += got;
    }
    syncOrThrow(out, to);
    ::close(in);
    ::close(out);
}

// The median of a few measurements (the middle one; the mean of the two middle ones).
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The value below which a share `p` (0 to 1) of the measurements lie, the nearest one
// taken: the spread of the pairs is given as the 10th and 90th percentiles.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// The fields the list refresh reads after writing the serial.
constexpr std::array<int, 8> kRefreshReadFields = {
    kSerialField,   kDateField,   kOdometerField, kLitresField,
    kFuelTypeField, kAmountField, kFullTankField, kConsumptionEstimateField};

// The list refresh's walk through the store: runs of records, each under one lock over
// their first bytes with one read, the serial of record i written only where it differs
// from `serial0 + i` (when
// `writeSerials`; the refresh's own walk has serial0 0, so a log in order gets no write);
// the number of records.
[[gnu::noinline]] inline std::int64_t refreshStorePass(const std::string& path, bool writeSerials = true,
                                                       std::int32_t serial0 = 0) {
    FuelLogStore store;
    if (!store.open(path)) throw std::runtime_error("cannot open " + path);
    const std::int32_t n = store.recordCount();
    // In runs, as the entry walk reads: one lock over the run's first bytes, one read.
    std::vector<RecordSnapshot> run;
    std::vector<FieldWrite> serials;
    for (std::int32_t first = 1; first <= n; first += static_cast<std::int32_t>(run.size())) {
        const std::int32_t length = std::max(1, std::min(store.runLength(), n - first + 1));
        run.resize(static_cast<std::size_t>(length));
        serials.clear();
        for (std::int32_t k = 0; writeSerials && k < length; ++k)
            serials.push_back({kSerialField, FieldValue::ofInteger(serial0 + first + k)});
        if (!store.readRecords(first, run, serials)) throw std::runtime_error("a run was not read");
        for (const RecordSnapshot& record : run)
            for (int field : kRefreshReadFields) benchmark::DoNotOptimize(record.field(field));
    }
    store.close(path);
    return n;
}

// CPU time of the calling thread, its system calls included: what the pairs compare,
// so that other work on the machine counts as little as it can.
inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

inline double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The reference for every durable change: a bare append of one record at the end of
// `path` and a sync, then an 8-byte count written and a sync (the store's order); its
// wall time.
inline double bareTwoSyncAppend(const std::string& path) {
    static const std::uint8_t record[kLogRecordLength] = {};
    const double start = wallSeconds();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    bool ok = ::pwrite(fd, record, sizeof record, end) == static_cast<ssize_t>(sizeof record);
    ok = ok && ::fdatasync(fd) == 0;
    std::uint8_t counts[kCountPairLength] = {};
    ok = ok && ::pwrite(fd, counts, sizeof counts, 0) == static_cast<ssize_t>(sizeof counts);
    ok = ok && ::fdatasync(fd) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("bare append failed on " + path);
    return wallSeconds() - start;
}

// The disk's sync time decides every durable-write ratio: a sync takes 0.3 ms at one
// moment and 4 to 10 ms at another on a shared disk. So the pairs are told apart by the
// regime they ran in, read from a reference made of syncs (`syncMs`, per pair): fast when
// one sync took under kFastSyncMs, slow otherwise; each regime's median ratio is given.
inline constexpr double kFastSyncMs = 1.0;

inline void regimeCounters(benchmark::State& state, const std::vector<double>& syncMs,
                           const std::vector<double>& ratios) {
    std::vector<double> fast, slow;
    for (std::size_t i = 0; i < ratios.size() && i < syncMs.size(); ++i)
        (syncMs[i] < kFastSyncMs ? fast : slow).push_back(ratios[i]);
    state.counters["fast_sync_pairs"] = static_cast<double>(fast.size());
    state.counters["fast_sync_ratio"] = median(fast);
    state.counters["slow_sync_pairs"] = static_cast<double>(slow.size());
    state.counters["slow_sync_ratio"] = median(slow);
}

// One sync of a small write to `path`: the regime the pair beside it ran in.
inline double syncProbe(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    const std::uint8_t bytes[8] = {};
    const double start = wallSeconds();
    const bool ok =
        ::pwrite(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes) && ::fdatasync(fd) == 0;
    const double spent = wallSeconds() - start;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot sync " + path);
    return spent;
}

// One durable append as the dialog makes it: open, count, append one entry, close;
// its wall time. The store is the caller's, so a benchmark may keep one across appends.
inline double timedStoreAppend(FuelLogStore& store, const std::string& path) {
    static const std::vector<OptionalFieldValue> entry = {std::nullopt,
                                                          FieldValue::ofDateTime(40000.5),
                                                          FieldValue::ofReal(23456.0),
                                                          FieldValue::ofReal(0.0),
                                                          FieldValue::ofReal(41.27),
                                                          FieldValue::ofText("93"),
                                                          FieldValue::ofReal(300.0),
                                                          FieldValue::ofLogical(true),
                                                          FieldValue::ofReal(0.0),
                                                          FieldValue::ofReal(7.27)};
    const double start = wallSeconds();
    if (!store.open(path)) throw std::runtime_error("cannot open " + path);
    std::vector<OptionalFieldValue> record = entry;
    record[0] = FieldValue::ofReal(store.recordCount() + 1.0);
    if (!store.addRecord(record)) throw std::runtime_error("append failed");
    store.close(path);
    return wallSeconds() - start;
}

}  // namespace tankora::bench
