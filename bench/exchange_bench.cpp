// The import's preview (decode, CSV, rows, duplicates against the log) and the export, on
// a hand-kept sheet and a log of realistic and extreme sizes; and the preview of the worst
// files within the import's limits (16 MiB, a million cells), each beside a bare libcsv
// parse of the same bytes in the same iteration.
#include <benchmark/benchmark.h>
#include <csv.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_log.h"
#include "exchange/csv_table.h"
#include "exchange/log_export.h"
#include "exchange/log_import.h"
#include "text/date_text.h"
#include "text/gbk_codec.h"
#include "text/number_text.h"

namespace {

using namespace tankora;

// A sheet of `rows` fills, one every three days, in UTF-8 with Chinese headers.
std::string sheet(int rows) {
    std::string text = "日期,里程表读数,加油量,金额,单价,燃油类型,加满\n";
    for (int i = 0; i < rows; ++i) {
        const double date = 30000.0 + i * 3 + 0.25;
        const DateTimeFields f = dateTimeFields(date);
        text += numberToText(f.year) + "-" + numberToText(f.month) + "-" + numberToText(f.day) + " 06:00," +
                numberToText(1000.0 + i * 450.5) + ",40.12,325,8.1," + (i % 2 ? "95" : "92") + ",是\n";
    }
    return text;
}

std::vector<FuelRecord> logOf(int entries) {
    std::vector<FuelRecord> log;
    for (int i = 0; i < entries; ++i) {
        FuelRecord r;
        r.serial = i + 1;
        r.date = 20000.0 + i * 3;
        r.odometer = 500.0 + i * 450;
        r.litres = 40.12;
        r.fuelType = "95";
        r.amount = 325;
        r.unitPrice = 8.1;
        log.push_back(r);
    }
    return log;
}

void previewOfASheet(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string file = sheet(rows);
    const std::vector<FuelRecord> log = logOf(rows);
    for (auto _ : state) {
        const ImportPreview preview = previewImport(file, {}, log);
        benchmark::DoNotOptimize(preview.toImport.size());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(previewOfASheet)->Arg(1'000)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void exportOfALog(benchmark::State& state) {
    const std::vector<FuelRecord> log = logOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(exportLog(log).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(exportOfALog)->Arg(1'000)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- worst files

constexpr std::size_t kKiB = 1024;
constexpr std::string_view kSheet = "date,odometer,litres,amount,fuel type\n";

// Repeats `piece` after `head` until the text would pass `bytes`, then adds `tail`.
std::string filled(std::string head, std::string_view piece, std::size_t bytes, std::string_view tail = {},
                   std::size_t most = SIZE_MAX) {
    const std::size_t room = bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0;
    const std::size_t count = std::min(room / piece.size(), most);
    head.reserve(head.size() + count * piece.size() + tail.size());
    for (std::size_t i = 0; i < count; ++i) head += piece;
    head += tail;
    return head;
}

// Each builds a file of at most `bytes` bytes and a million cells.
const std::map<std::string, std::function<std::string(std::size_t)>> kWorstFiles = {
    // one header cell of "()" pairs: the bracketed words of a header are dropped
    {"header_brackets",
     [](std::size_t bytes) {
         return filled("date,odometer,litres,amount,fuel", "()", bytes, "\n2024-01-10,4000,30,240,95\n");
     }},
    // a header of a million short cells, each tried for every column's words
    {"header_cells",
     [](std::size_t bytes) {
         return filled("date,odometer,litres,amount", ",xy", bytes, "\n2024-01-10,4000,30,240\n",
                       kMaxCsvCells - 8);
     }},
    // 199,000 fills in one minute, none a duplicate of another (0.6 km apart)
    {"one_minute",
     [](std::size_t bytes) {
         std::string text(kSheet);
         for (int i = 0; i < 199'000 && text.size() + 40 < bytes; ++i)
             text += "2024-01-01 08:00," + numberToText(10000.0 + i * 0.6) + ",30,240,95\n";
         return text;
     }},
    // a quote on the second line that no line closes: every line is tried as a row of its
    // own, then read again as a row that opens a quote of its own
    {"unclosed_quotes",
     [](std::size_t bytes) {
         return filled(std::string(kSheet) + "2024-01-10,4000,30,240,\"95\n", ",,,,\"xxxxxxxxxxxxxx\n", bytes,
                       {}, kMaxCsvCells - 20);
     }},
    // one quoted cell over every line of the file
    {"quoted_lines",
     [](std::size_t bytes) {
         return filled(std::string(kSheet) + "2024-01-10,4000,30,240,\"", "9\n", bytes, "5\"\n");
     }},
    // the odometer one number of sixteen million digits
    {"long_number",
     [](std::size_t bytes) {
         return filled(std::string(kSheet) + "2024-01-10,", "7", bytes, ",30,240,95\n");
     }},
    // one cell of sixteen megabytes, quoted
    {"long_cell",
     [](std::size_t bytes) {
         return filled(std::string(kSheet) + "2024-01-10,4000,30,240,\"", "x", bytes, "\"\n");
     }},
    // UTF-8 that GBK cannot hold: every character is replaced one by one
    {"unmappable_text",
     [](std::size_t bytes) {
         return filled(std::string(kSheet) + "2024-01-10,4000,30,240,", "\xf0\x9f\x98\x80", bytes, "\n");
     }},
    // 199,000 rows rejected, each with the text of its bad cell
    {"rejected_rows",
     [](std::size_t bytes) {
         return filled(std::string(kSheet), "2024-01-10,4000,3O.5 litres of fuel,240,95\n", bytes, {},
                       199'000);
     }},
    // blank lines between the header and the one row
    {"blank_lines",
     [](std::size_t bytes) {
         return filled(std::string(kSheet), "\n", bytes, "2024-01-10,4000,30,240,95\n");
     }},
};

void countCell(void*, std::size_t, void* count) { ++*static_cast<std::size_t*>(count); }
void countRow(int, void*) {}

// The floor: libcsv alone over the same bytes, as the import sets it up, cells counted.
std::size_t bareCsvParse(std::string_view text) {
    csv_parser parser{};
    if (csv_init(&parser, CSV_APPEND_NULL) != 0) return 0;
    std::size_t cells = 0;
    csv_parse(&parser, text.data(), text.size(), countCell, countRow, &cells);
    csv_fini(&parser, countCell, countRow, &cells);
    csv_free(&parser);
    return cells;
}

// Preview and bare parse of one worst file, in the same iteration, their order turning;
// thread processor time. The ratio is the median of the iterations' ratios.
void previewOfAWorstFile(benchmark::State& state, const std::string& name) {
    const std::string file = kWorstFiles.at(name)(static_cast<std::size_t>(state.range(0)) * kKiB);
    std::vector<double> previews, bares, ratios;
    bool previewFirst = true;
    std::size_t found = 0;
    for (auto _ : state) {
        double preview = 0, bare = 0;
        auto runPreview = [&] {
            const double start = bench::threadCpuSeconds();
            const ImportPreview p = previewImport(file, {}, {});
            preview = bench::threadCpuSeconds() - start;
            found = static_cast<std::size_t>(p.found);
            if (!p.ok()) state.SkipWithError("the preview failed");
        };
        auto runBare = [&] {
            const double start = bench::threadCpuSeconds();
            benchmark::DoNotOptimize(bareCsvParse(file));
            bare = bench::threadCpuSeconds() - start;
        };
        if (previewFirst) {
            runPreview();
            runBare();
        } else {
            runBare();
            runPreview();
        }
        previewFirst = !previewFirst;
        previews.push_back(preview);
        bares.push_back(bare);
        ratios.push_back(preview / std::max(bare, 1e-9));
    }
    state.counters["MiB"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
    state.counters["found"] = static_cast<double>(found);
    state.counters["preview_ms"] = bench::median(previews) * 1e3;
    state.counters["csv_ms"] = bench::median(bares) * 1e3;
    state.counters["ratio"] = bench::median(ratios);
}

const bool kWorstRegistered = [] {
    for (const auto& [name, build] : kWorstFiles) {
        benchmark::RegisterBenchmark(("worst:" + name).c_str(), previewOfAWorstFile, name)
            ->Arg(64)
            ->Arg(16 * 1024)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
