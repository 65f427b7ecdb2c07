// Saving an entry: the store's append (open, count, addRecord with its two syncs,
// close) and the whole OK of the entry dialog through the fake toolkit (checks, append,
// refresh of a small log, summary labels), each beside a bare pwrite of one record and
// fdatasync on a file in the same folder (and the same with the count written and
// synced after it, the store's order), taken in the same iteration. Wall time: what
// the user waits for is the disk. The append runs on logs of 1,000 to 1,000,000 records.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bench_log.h"
#include "entry/entry_commands.h"
#include "entry/entry_mode.h"
#include "store/fuel_log_store.h"
#include "store/log_file_format.h"
#include "support/fake_toolkit.h"

namespace tankora::bench {
namespace {

constexpr std::int64_t kSmallLog = 20;  // the log the dialog's refresh lists

class BareAppender {
public:
    explicit BareAppender(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    }
    ~BareAppender() { ::close(fd_); }
    BareAppender(const BareAppender&) = delete;
    BareAppender& operator=(const BareAppender&) = delete;

    // One record written at the end and synced; the time it took.
    double appendSynced() {
        const double start = wallSeconds();
        if (::pwrite(fd_, record_, sizeof record_, end_) != static_cast<ssize_t>(sizeof record_) ||
            ::fdatasync(fd_) != 0) {
            throw std::runtime_error("bare append failed");
        }
        end_ += static_cast<off_t>(sizeof record_);
        return wallSeconds() - start;
    }

    // The store's order for an append: the record synced, then the count synced.
    double appendThenCountSynced() {
        const double start = wallSeconds();
        appendSynced();
        if (::pwrite(fd_, record_, kCountPairLength, kStoredRecordsOffset) != kCountPairLength ||
            ::fdatasync(fd_) != 0) {
            throw std::runtime_error("bare count write failed");
        }
        return wallSeconds() - start;
    }

private:
    int fd_;
    off_t end_ = 0;
    char record_[kLogRecordLength] = {};
};

struct Bare {
    double oneSync = 0;
    double twoSyncs = 0;
    void measure(BareAppender& appender) {
        oneSync += appender.appendSynced();
        twoSyncs += appender.appendThenCountSynced();
    }
};

void reportPair(benchmark::State& state, double subjectSeconds, const Bare& bare) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters["subject_ms"] = 1e3 * subjectSeconds / iterations;
    state.counters["bare_ms"] = 1e3 * bare.oneSync / iterations;
    state.counters["bare2_ms"] = 1e3 * bare.twoSyncs / iterations;
    state.counters["ratio"] = subjectSeconds / bare.oneSync;
    state.counters["ratio2"] = subjectSeconds / bare.twoSyncs;
}

// The store's append on a log of range(0) records, beside the bare append with two
// syncs: each iteration one pair, the order alternating; medians of the pairs.
void BM_StoreAppend(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.file("car.mdb");
    growLogFile(path, state.range(0));
    BareAppender bare(folder.file("bare.dat"));
    FuelLogStore store;
    std::vector<double> storeMs;
    std::vector<double> bareMs;
    std::vector<double> ratios;
    for (auto _ : state) {
        const bool storeFirst = (state.iterations() % 2) == 0;
        const double bareFirst = storeFirst ? 0 : bare.appendThenCountSynced();
        const double spent = timedStoreAppend(store, path);
        const double bareSpent = storeFirst ? bare.appendThenCountSynced() : bareFirst;
        state.SetIterationTime(spent);
        storeMs.push_back(1e3 * spent);
        bareMs.push_back(1e3 * bareSpent);
        ratios.push_back(spent / bareSpent);
    }
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["store_ms"] = median(storeMs);
    state.counters["bare2_ms"] = median(bareMs);
    state.counters["ratio2"] = median(ratios);
}
BENCHMARK(BM_StoreAppend)
    ->ArgName("records")
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_DialogSave(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.file("car.mdb");
    const std::string smallLog = folder.file("small.mdb");
    growLogFile(smallLog, kSmallLog);
    BareAppender bare(folder.file("bare.dat"));
    EntryMode entryMode;
    FuelLogStore store;
    testing::FakeSettings settings;
    testing::FakeToolkit toolkit;
    testing::FakeMainWindow window;
    EntryContext context{entryMode, path, store, settings, toolkit, window};
    toolkit.script = [](testing::FakeEntryDialog& dialog, EntryDialogEvents& events) {
        dialog.datePicker.setValue(40000.5);
        for (auto& [box, text] :
             {std::pair{EntryBox::Odometer, "23456"}, std::pair{EntryBox::UnitPrice, "7.27"},
              std::pair{EntryBox::Amount, "300"}}) {
            for (testing::FakeEditBox& b : dialog.boxes) b.focused = false;
            dialog.edit(box).type(text);  // the live calculation fills the litres
        }
        events.okClicked(dialog);
    };
    double saveSeconds = 0;
    Bare bareSeconds;
    for (auto _ : state) {
        state.PauseTiming();
        copyLogFile(smallLog, path);  // the same small log every time
        state.ResumeTiming();
        const double start = wallSeconds();
        addEntry(context);
        const double spent = wallSeconds() - start;
        if (window.list.rowCount() != kSmallLog + 1) throw std::runtime_error("the entry was not saved");
        saveSeconds += spent;
        state.SetIterationTime(spent);
        bareSeconds.measure(bare);
    }
    reportPair(state, saveSeconds, bareSeconds);
}
BENCHMARK(BM_DialogSave)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tankora::bench

BENCHMARK_MAIN();
