// The import's preview (decode, CSV, rows, duplicates against the log) and the export, on
// a hand-kept sheet and a log of realistic and extreme sizes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "exchange/log_export.h"
#include "exchange/log_import.h"
#include "text/gbk_codec.h"
#include "text/value_text.h"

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

}  // namespace

BENCHMARK_MAIN();
