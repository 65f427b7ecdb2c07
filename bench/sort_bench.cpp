// sortByDate on a large log whose last tenth is older history appended after the rest (an
// import of another app's past), beside a plain copy of the same bytes, synced once: the
// sort writes the log twice (the journal, then the log) and syncs each. The heap is
// counted (counted_heap.h): the sort holds the keys and places of every record.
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
#include "store/byte_order.h"
#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora::bench {
namespace {

constexpr std::int64_t kDateOffset = 8;  // of the log's 日期 field in its record

// The last tenth of the records dated before every other one, in their own order.
void appendOlderHistory(const std::string& path, std::int64_t records) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    std::uint8_t date[8];
    for (std::int64_t i = records - records / 10; i < records; ++i) {
        storeDouble(date, 1000.0 + static_cast<double>(i) / 1000.0);
        if (::pwrite(fd, date, sizeof date, kLogDataStart + i * kLogRecordLength + kDateOffset) != 8)
            throw std::runtime_error("cannot date " + path);
    }
    ::close(fd);
}

void plainCopy(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0) throw std::runtime_error("cannot open the copy's files");
    std::vector<char> chunk(static_cast<std::size_t>(kPurgeChunkBytes));
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(in, chunk.data(), chunk.size(), at);
        if (got <= 0) break;
        if (::pwrite(out, chunk.data(), static_cast<std::size_t>(got), at) != got)
            throw std::runtime_error("short write");
        at += got;
    }
    ::fdatasync(out);
    ::close(in);
    ::close(out);
}

void BM_SortOlderHistoryAppended(benchmark::State& state) {
    TempFolder folder;
    const std::string master = folder.file("master.mdb");
    const std::string path = folder.file("car.mdb");
    const std::string copyPath = folder.file("copy.mdb");
    growLogFile(master, state.range(0));
    appendOlderHistory(master, state.range(0));
    std::vector<double> sortMs, copyMs, ratios;
    std::int64_t peakAbove = 0;
    for (auto _ : state) {
        copyLogFile(master, path);
        const std::int64_t before = heapInUse.load();
        heapPeak = before;
        FuelLogStore store;
        if (!store.open(path)) throw std::runtime_error("cannot open " + path);
        const double start = wallSeconds();
        std::int32_t moved = 0;
        const bool sorted = store.sortByDate(nullptr, &moved);
        const double spent = wallSeconds() - start;
        store.close(path);
        peakAbove = std::max(peakAbove, heapPeak.load() - before);
        if (!sorted || moved != state.range(0)) throw std::runtime_error("sort failed");
        state.SetIterationTime(spent);

        std::filesystem::remove(copyPath);
        const double copyStart = wallSeconds();
        plainCopy(path, copyPath);
        const double copySpent = wallSeconds() - copyStart;
        sortMs.push_back(1e3 * spent);
        copyMs.push_back(1e3 * copySpent);
        ratios.push_back(spent / copySpent);
    }
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["sort_ms"] = median(sortMs);
    state.counters["copy_ms"] = median(copyMs);
    state.counters["ratio"] = median(ratios);
    state.counters["peak_heap_bytes"] = static_cast<double>(peakAbove);
}
BENCHMARK(BM_SortOlderHistoryAppended)
    ->ArgName("records")
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tankora::bench

BENCHMARK_MAIN();
