// The list refresh's walk on the record store (runs of records, each run one lock over
// its records' first bytes and one pread, the serial written only where it differs;
// before, one readRecord per record: lock, pread, unlock), beside the floor of the
// walk it replaced: per record one locked serial write, eight locked field reads and one
// locked read of the count (the skip), each lock an F_OFD_SETLK on one byte and each
// read or write one pread/pwrite, with no store logic at all. Both run in every
// iteration on the same file, one after the other, so the ratio sees the same machine
// load; the figures are medians of those pairs (thread CPU time, system calls included).
// "every_serial_written:0": the log's serials are its positions (every refresh but the one after
// a delete or an import in the middle); "every_serial_written:1": each pass asks for
// serials the file does not hold, so every record gets its write.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "bench_log.h"
#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora::bench {
namespace {

int setLock(int fd, short type, off_t start, off_t length) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = start;
    request.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &request);
}

// The same system calls, nothing else: lock, transfer, unlock.
template <typename Transfer>
void lockedTransfer(int fd, off_t lockAt, Transfer transfer) {
    setLock(fd, F_WRLCK, lockAt, 1);
    transfer();
    setLock(fd, F_UNLCK, lockAt, 1);
}

// Not inlined, so that a profile (callgrind) names each pass.
[[gnu::noinline]] std::int64_t floorPass(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    std::array<std::uint8_t, kLogDataStart> head{};
    setLock(fd, F_WRLCK, kWholeFileLockOffset, kWholeFileLockLength);
    benchmark::DoNotOptimize(::pread(fd, head.data(), head.size(), 0));
    setLock(fd, F_UNLCK, kWholeFileLockOffset, kWholeFileLockLength);
    std::uint8_t counts[kCountPairLength];
    lockedTransfer(fd, kStoredRecordsOffset, [&] {
        benchmark::DoNotOptimize(::pread(fd, counts, sizeof counts, kStoredRecordsOffset));
    });
    const std::int32_t n = loadInt32(counts);
    std::uint8_t buffer[kFuelTypeTextWidth];
    for (std::int32_t i = 1; i <= n; ++i) {
        const off_t record = kLogDataStart + static_cast<off_t>(i - 1) * kLogRecordLength;
        std::uint8_t serial[4];
        storeInt32(serial, i);
        lockedTransfer(fd, record, [&] {
            benchmark::DoNotOptimize(
                ::pwrite(fd, serial, sizeof serial, record + kFuelRecordFields[0].offset));
        });
        for (int field : kRefreshReadFields) {
            const LogFieldLayout& layout = kFuelRecordFields[field - 1];
            const auto width = static_cast<std::size_t>(fieldWidthOfType(layout.type, layout.textWidth));
            lockedTransfer(fd, record, [&] {
                benchmark::DoNotOptimize(::pread(fd, buffer, width, record + layout.offset));
            });
        }
        lockedTransfer(fd, kStoredRecordsOffset, [&] {
            benchmark::DoNotOptimize(::pread(fd, counts, sizeof counts, kStoredRecordsOffset));
        });
    }
    ::close(fd);
    return n;
}

void BM_RefreshAccessPattern(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.file("car.mdb");
    growLogFile(path, state.range(0));
    std::vector<double> storeNs;
    std::vector<double> floorNs;
    std::vector<double> ratios;
    std::int64_t records = 0;
    const bool everySerial = state.range(1) != 0;
    std::int32_t storePasses = 0;
    for (auto _ : state) {
        // Alternate which goes first, so neither always finds the caches warmed by the other.
        const bool storeFirst = (state.iterations() % 2) == 0;
        double seconds[2] = {};
        std::int64_t n = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool runStore = (turn == 0) == storeFirst;
            const double start = threadCpuSeconds();
            // Each pass that is to write every serial asks for serials the file holds
            // from neither the last store pass nor the floor (which writes the positions).
            if (runStore && everySerial) ++storePasses;
            n = runStore ? refreshStorePass(path, true, everySerial ? storePasses : 0) : floorPass(path);
            seconds[runStore ? 0 : 1] = threadCpuSeconds() - start;
        }
        records += n;
        state.SetIterationTime(seconds[0]);
        storeNs.push_back(1e9 * seconds[0] / static_cast<double>(n));
        floorNs.push_back(1e9 * seconds[1] / static_cast<double>(n));
        ratios.push_back(seconds[0] / seconds[1]);
    }
    state.SetItemsProcessed(records);
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["store_ns_per_record"] = median(storeNs);
    state.counters["floor_ns_per_record"] = median(floorNs);
    state.counters["ratio"] = median(ratios);  // the median of the pairs' ratios
}
BENCHMARK(BM_RefreshAccessPattern)
    ->ArgNames({"records", "every_serial_written"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tankora::bench

BENCHMARK_MAIN();
