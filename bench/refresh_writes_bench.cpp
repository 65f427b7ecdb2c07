// What a refresh writes, and what its writes cost the save that follows. Per iteration:
// refreshLog into the fake view, the bytes it wrote read from /proc/self/io (wchar: the
// bytes handed to write calls; write_bytes: the page-cache bytes it dirtied, 4 KiB a
// page), then one durable append (open, count, addRecord, close) whose two syncs carry
// whatever the refresh left dirty, beside a bare two-sync append in the same folder.
//   serials:0  the log's serials are its positions: the refresh of every start, add and
//              statistics follow-up; it is to write nothing;
//   serials:1  every serial one off, as after the first entry was deleted: the refresh
//              writes them all (the copy that starts each iteration is synced first).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_log.h"
#include "log/log_refresh.h"
#include "support/fake_toolkit.h"

namespace tankora::bench {
namespace {

struct ProcessIo {
    std::int64_t wchar = 0;
    std::int64_t writeBytes = 0;
};

ProcessIo processIo() {
    std::ifstream io("/proc/self/io");
    ProcessIo result;
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") result.wchar = value;
        if (key == "write_bytes:") result.writeBytes = value;
    }
    return result;
}

// Every serial of the log at `path` set to its position + 1, synced.
void shiftSerials(const std::string& path) {
    FuelLogStore store;
    if (!store.open(path)) throw std::runtime_error("cannot open " + path);
    const std::int32_t n = store.recordCount();
    for (std::int32_t i = 1; i <= n; ++i) {
        if (!store.goTo(i) || !store.writeField(kSerialField, FieldValue::ofInteger(i + 1)))
            throw std::runtime_error("cannot shift the serials of " + path);
    }
    store.close(path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    syncOrThrow(fd, path);
    ::close(fd);
}

void BM_RefreshWrites(benchmark::State& state) {
    const std::int64_t entries = state.range(0);
    const bool shifted = state.range(1) != 0;
    TempFolder folder;
    const std::string grown = folder.file("grown.mdb");
    growLogFile(grown, entries);
    if (shifted) shiftSerials(grown);
    const std::string path = folder.file("car.mdb");
    const std::string bare = folder.file("bare.bin");
    copyLogFile(grown, path);
    FuelLogStore store;
    testing::FakeMainWindow window;
    testing::FakeMessageBoxes messages;
    std::int64_t appended = 0;
    std::vector<double> wchar, dirtied, refreshMs, appendMs, bareMs, ratios;
    for (auto _ : state) {
        state.PauseTiming();
        if (shifted) copyLogFile(grown, path);
        state.ResumeTiming();
        const ProcessIo before = processIo();
        double start = wallSeconds();
        refreshLog(path, store, window, messages);
        refreshMs.push_back(1e3 * (wallSeconds() - start));
        const ProcessIo after = processIo();
        wchar.push_back(static_cast<double>(after.wchar - before.wchar));
        dirtied.push_back(static_cast<double>(after.writeBytes - before.writeBytes));
        const std::int64_t listed = entries + (shifted ? 0 : appended);
        if (window.list.rowCount() != listed)
            throw std::runtime_error("the refresh listed " + std::to_string(window.list.rowCount()) + " of " +
                                     std::to_string(listed));
        // The save after it, beside the bare append, order alternating.
        const bool appendFirst = state.iterations() % 2 == 0;
        double bareSeconds = appendFirst ? 0 : bareTwoSyncAppend(bare);
        const double appendSeconds = timedStoreAppend(store, path);
        if (appendFirst) bareSeconds = bareTwoSyncAppend(bare);
        ++appended;
        appendMs.push_back(1e3 * appendSeconds);
        bareMs.push_back(1e3 * bareSeconds);
        ratios.push_back(appendSeconds / bareSeconds);
    }
    const double fileBytes = static_cast<double>(kLogDataStart + entries * kLogRecordLength);
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["file_bytes"] = fileBytes;
    state.counters["written_bytes"] = median(wchar);
    state.counters["dirtied_bytes"] = median(dirtied);
    state.counters["refresh_ms"] = median(refreshMs);
    state.counters["append_after_ms"] = median(appendMs);
    state.counters["bare_append_ms"] = median(bareMs);
    state.counters["append_ratio"] = median(ratios);
    std::vector<double> syncMs;
    for (double ms : bareMs) syncMs.push_back(ms / 2);
    regimeCounters(state, syncMs, ratios);
}
BENCHMARK(BM_RefreshWrites)
    ->ArgNames({"entries", "serials"})
    ->ArgsProduct({{3000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tankora::bench

BENCHMARK_MAIN();
