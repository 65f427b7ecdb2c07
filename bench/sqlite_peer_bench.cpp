// The log's two everyday jobs done by the store and by SQLite, the store other logbooks
// keep their entries in, each pair in the same iteration, the order alternating:
//   a durable append: the store's open, count, addRecord (two syncs) and close, beside
//     one SQLite transaction inserting one entry with synchronous=FULL, once with the
//     rollback journal and once with the write-ahead log;
//   reading every entry: the store's walk with eight locked field reads per record
//     (the list refresh without its serial write), beside one SELECT of the same eight
//     columns stepped through.
// Wall time for the appends (the wait is the disk), thread CPU time for the reads.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_log.h"
#include "store/fuel_log_store.h"

namespace tankora::bench {
namespace {

enum class Journal { Rollback, WriteAhead };

class Database {
public:
    Database(const std::string& path, Journal journal) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
        exec(journal == Journal::Rollback ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec(
            "CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY, serial INTEGER, date REAL,"
            " odometer REAL, distance REAL, litres REAL, fuel_type TEXT, amount REAL,"
            " full_tank INTEGER, estimate REAL, unit_price REAL)");
        insert_ = prepare(
            "INSERT INTO entries(serial, date, odometer, distance, litres, fuel_type, amount,"
            " full_tank, estimate, unit_price) VALUES(?,?,?,?,?,?,?,?,?,?)");
        select_ = prepare(
            "SELECT serial, date, odometer, litres, fuel_type, amount, full_tank, estimate"
            " FROM entries ORDER BY id");
    }
    ~Database() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }

    // One entry inserted; in its own transaction unless the caller opened one.
    void insert(std::int64_t serial) {
        const double week = static_cast<double>(serial % kEntriesPerYear);
        sqlite3_bind_int64(insert_, 1, serial);
        sqlite3_bind_double(insert_, 2, kFirstDate + 7.0 * static_cast<double>(serial));
        sqlite3_bind_double(insert_, 3, 12000.0 + kKilometresPerWeek * static_cast<double>(serial));
        sqlite3_bind_double(insert_, 4, 0.0);
        sqlite3_bind_double(insert_, 5, 30.0 + week);
        sqlite3_bind_text(insert_, 6, "93", 2, SQLITE_STATIC);
        sqlite3_bind_double(insert_, 7, 150.0 + week);
        sqlite3_bind_int(insert_, 8, 1);
        sqlite3_bind_double(insert_, 9, 0.0);
        sqlite3_bind_double(insert_, 10, 4.5);
        if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(insert_);
    }

    // Every entry's eight fields; the number of entries.
    std::int64_t readAll() {
        std::int64_t n = 0;
        while (sqlite3_step(select_) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(select_, 0));
            for (int column : {1, 2, 3, 5, 7})
                benchmark::DoNotOptimize(sqlite3_column_double(select_, column));
            benchmark::DoNotOptimize(sqlite3_column_text(select_, 4));
            benchmark::DoNotOptimize(sqlite3_column_int(select_, 6));
            ++n;
        }
        sqlite3_reset(select_);
        return n;
    }

private:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return statement;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

// A database of `entries` entries, filled in one transaction (how it was filled does
// not change how it is read or appended to).
void fillDatabase(const std::string& path, Journal journal, std::int64_t entries) {
    Database db(path, journal);
    db.exec("BEGIN");
    for (std::int64_t i = 1; i <= entries; ++i) db.insert(i);
    db.exec("COMMIT");
}

// Opening the database is part of each append, as opening the store is.
double sqliteAppend(const std::string& path, Journal journal, std::int64_t serial) {
    const double start = wallSeconds();
    Database db(path, journal);
    db.insert(serial);
    return wallSeconds() - start;
}

void report(benchmark::State& state, const char* unit, const std::vector<double>& store,
            const std::vector<double>& sqlite, const std::vector<double>& ratios) {
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters[std::string("store_") + unit] = median(store);
    state.counters[std::string("sqlite_") + unit] = median(sqlite);
    state.counters["ratio"] = median(ratios);  // store / SQLite, the median of the pairs
}

void appendPair(benchmark::State& state, Journal journal) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    const std::string database = folder.file("car.sqlite");
    growLogFile(log, state.range(0));
    fillDatabase(database, journal, state.range(0));
    FuelLogStore fuelLog;
    std::vector<double> storeMs, sqliteMs, ratios, syncMs;
    const std::string probe = folder.file("probe.bin");
    std::int64_t serial = state.range(0);
    for (auto _ : state) {
        syncMs.push_back(1e3 * syncProbe(probe));
        const bool storeFirst = (state.iterations() % 2) == 0;
        ++serial;
        double store = 0;
        double sqlite = 0;
        if (storeFirst) store = timedStoreAppend(fuelLog, log);
        sqlite = sqliteAppend(database, journal, serial);
        if (!storeFirst) store = timedStoreAppend(fuelLog, log);
        state.SetIterationTime(store);
        storeMs.push_back(1e3 * store);
        sqliteMs.push_back(1e3 * sqlite);
        ratios.push_back(store / sqlite);
    }
    report(state, "ms", storeMs, sqliteMs, ratios);
    state.counters["sync_ms"] = median(syncMs);
    regimeCounters(state, syncMs, ratios);
}

void BM_AppendBesideRollbackJournal(benchmark::State& state) { appendPair(state, Journal::Rollback); }
void BM_AppendBesideWriteAheadLog(benchmark::State& state) { appendPair(state, Journal::WriteAhead); }
BENCHMARK(BM_AppendBesideRollbackJournal)
    ->ArgName("entries")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendBesideWriteAheadLog)
    ->ArgName("entries")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReadEveryEntry(benchmark::State& state) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    const std::string database = folder.file("car.sqlite");
    growLogFile(log, state.range(0));
    fillDatabase(database, Journal::WriteAhead, state.range(0));
    Database db(database, Journal::WriteAhead);
    std::vector<double> storeUs, sqliteUs, ratios;
    for (auto _ : state) {
        const bool storeFirst = (state.iterations() % 2) == 0;
        double seconds[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const bool runStore = (turn == 0) == storeFirst;
            const double start = threadCpuSeconds();
            const std::int64_t n = runStore ? refreshStorePass(log, false) : db.readAll();
            if (n != state.range(0)) throw std::runtime_error("not every entry was read");
            seconds[runStore ? 0 : 1] = threadCpuSeconds() - start;
        }
        state.SetIterationTime(seconds[0]);
        storeUs.push_back(1e6 * seconds[0] / static_cast<double>(state.range(0)));
        sqliteUs.push_back(1e6 * seconds[1] / static_cast<double>(state.range(0)));
        ratios.push_back(seconds[0] / seconds[1]);
    }
    report(state, "us_per_entry", storeUs, sqliteUs, ratios);
}
BENCHMARK(BM_ReadEveryEntry)
    ->ArgName("entries")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tankora::bench

BENCHMARK_MAIN();
