// purgeDeleted on a large log with every other record marked, beside a plain copy of the
// same bytes (read in chunks of the same size, written to a second file, synced once).
// The heap is counted (counted_heap.h): the peak above the level before the open is what
// open, purge and close held at once. Open alone: open_bench.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "bench_log.h"
#include "counted_heap.h"
#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora::bench {
namespace {

constexpr std::int64_t kChunkBytes = kPurgeChunkBytes / kLogRecordLength * kLogRecordLength;

// Copies the file chunk by chunk into `target`, then syncs the copy once, as the purge
// syncs what it wrote.
void plainCopy(const std::string& source, const std::string& target, std::vector<char>& chunk) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0) throw std::runtime_error("cannot open the copy's files");
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(in, chunk.data(), chunk.size(), at);
        if (got <= 0) break;
        if (::pwrite(out, chunk.data(), static_cast<std::size_t>(got), at) != got) {
            throw std::runtime_error("short write");
        }
        at += got;
    }
    ::fdatasync(out);
    ::close(in);
    ::close(out);
}

// Each iteration starts from a copy of the same grown log (the purge changes it); the
// store's time and heap run from before its open to after its close, since a purge is
// never run without them.
void BM_PurgeEveryOtherMarked(benchmark::State& state) {
    TempFolder folder;
    const std::string master = folder.file("master.mdb");
    const std::string path = folder.file("car.mdb");
    const std::string copyPath = folder.file("copy.mdb");
    growLogFile(master, state.range(0), 2);
    std::vector<char> chunk(static_cast<std::size_t>(kChunkBytes));
    std::vector<double> storeMs, purgeMs, copyMs, ratios;
    std::int64_t peakAbove = 0;
    for (auto _ : state) {
        copyLogFile(master, path);
        const std::int64_t before = heapInUse.load();
        heapPeak = before;
        double start = wallSeconds();
        FuelLogStore store;
        if (!store.open(path)) throw std::runtime_error("cannot open " + path);
        const double purgeStart = wallSeconds();
        const bool purged = store.purgeDeleted();
        const double purgeSpent = wallSeconds() - purgeStart;
        const bool halved = store.recordCount() == state.range(0) / 2;
        store.close(path);
        const double spent = wallSeconds() - start;
        peakAbove = std::max(peakAbove, heapPeak.load() - before);
        if (!purged || !halved) throw std::runtime_error("purge failed");
        state.SetIterationTime(spent);

        copyLogFile(master, path);
        std::filesystem::remove(copyPath);
        start = wallSeconds();
        plainCopy(path, copyPath, chunk);
        const double copySpent = wallSeconds() - start;
        storeMs.push_back(1e3 * spent);
        purgeMs.push_back(1e3 * purgeSpent);
        copyMs.push_back(1e3 * copySpent);
        ratios.push_back(spent / copySpent);
    }
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["open_purge_close_ms"] = median(storeMs);
    state.counters["purge_alone_ms"] = median(purgeMs);
    state.counters["copy_ms"] = median(copyMs);
    state.counters["ratio"] = median(ratios);
    state.counters["peak_heap_bytes"] = static_cast<double>(peakAbove);
    state.counters["heap_limit_bytes"] = static_cast<double>(kPurgeChunkBytes + 65536);
}
BENCHMARK(BM_PurgeEveryOtherMarked)
    ->ArgName("records")
    ->Arg(1000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tankora::bench

BENCHMARK_MAIN();
