// open on a large healthy log, beside one sequential read of the same data area in chunks
// of the purge's size: open streams the records once to check that ids ascend, and its
// heap must stay within one purge chunk plus 64 KiB whatever the log's size (counted_heap.h).
// The logs grow as the program grows one (bench_log.h); the sparse case is a log whose count claims
// 20,000,000 records that are present but never written (zeros).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include "bench_log.h"
#include "counted_heap.h"
#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora::bench {
namespace {

constexpr std::int64_t kChunkBytes = kPurgeChunkBytes / kLogRecordLength * kLogRecordLength;
constexpr std::int64_t kSparseRecords = 20000000;

void makeSparseLog(const std::string& path, std::int64_t records) {
    std::string header(emptyLogTemplate());
    storeInt32(reinterpret_cast<std::uint8_t*>(header.data()) + kStoredRecordsOffset,
               static_cast<std::int32_t>(records));
    writeFileBytes(path, header);
    if (::truncate(path.c_str(), kLogDataStart + records * kLogRecordLength) != 0)
        throw std::runtime_error("cannot extend " + path);
}

// The data area read once, front to back, in purge-sized chunks.
void readDataArea(const std::string& path, std::vector<char>& chunk) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    for (off_t at = kLogDataStart;;) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
        if (got <= 0) break;
        benchmark::DoNotOptimize(chunk.data());
        at += got;
    }
    ::close(fd);
}

void BM_OpenHealthyLog(benchmark::State& state) {
    static std::map<std::int64_t, std::string> logs;  // one log per size, grown once per process
    static TempFolder folder;
    const std::int64_t records = state.range(0);
    const bool sparse = state.range(1) != 0;
    std::string& path = logs[records * 2 + sparse];
    if (path.empty()) {
        path = folder.file((sparse ? "sparse-" : "car-") + std::to_string(records) + ".mdb");
        if (sparse) {
            makeSparseLog(path, records);
        } else {
            growLogFile(path, records);
        }
    }
    std::vector<char> chunk(static_cast<std::size_t>(kChunkBytes));
    readDataArea(path, chunk);  // both start from a cached file
    double openSeconds = 0;
    double readSeconds = 0;
    std::int64_t peakAbove = 0;
    for (auto _ : state) {
        FuelLogStore store;
        const std::int64_t before = heapInUse.load();
        heapPeak = before;
        double start = wallSeconds();
        const bool opened = store.open(path);
        const double spent = wallSeconds() - start;
        peakAbove = std::max(peakAbove, heapPeak.load() - before);
        if (!opened || store.recordCount() != records) throw std::runtime_error("open failed");
        store.close(path);
        openSeconds += spent;
        state.SetIterationTime(spent);

        start = wallSeconds();
        readDataArea(path, chunk);
        readSeconds += wallSeconds() - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["open_ms"] = 1e3 * openSeconds / iterations;
    state.counters["read_ms"] = 1e3 * readSeconds / iterations;
    state.counters["ratio"] = openSeconds / readSeconds;
    state.counters["peak_heap_bytes"] = static_cast<double>(peakAbove);
    state.counters["heap_limit_bytes"] = static_cast<double>(kPurgeChunkBytes + 65536);
}
BENCHMARK(BM_OpenHealthyLog)
    ->ArgNames({"records", "sparse"})
    ->Args({1000, 0})
    ->Args({1000000, 0})
    ->Args({kSparseRecords, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tankora::bench

BENCHMARK_MAIN();
