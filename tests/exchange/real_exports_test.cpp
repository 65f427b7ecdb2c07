// Exports that users of other logbooks have published, read as they are: each file is
// recognised and every good row comes in; and the full-to-full figures worked out from
// the imported entries agree with the figures the other logbook wrote beside its rows,
// or differ for a reason of that logbook's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "exchange/csv_table.h"
#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/import_text.h"
#include "exchange/import_values.h"
#include "exchange/log_import.h"
#include "exchange_test_support.h"
#include "stats/fuel_statistics.h"

namespace tankora {
namespace {

using testing::exchangeFixture;

std::string realFile(const std::string& name) { return exchangeFixture("real/" + name); }

bool hasLine(const ImportPreview& p, std::string_view text) {
    return std::any_of(p.warnings.begin(), p.warnings.end(),
                       [&](const std::string& w) { return w.find(text) != std::string::npos; });
}

struct RealFile {
    const char* name;
    ImportFormat format;
    int found;
    int toImport;
    int duplicates;
    DistanceUnit distanceUnit;
    VolumeUnit volumeUnit;
    bool unitsFromFile;
    std::vector<std::string_view> notes;  // lines the preview shows beyond the counts
};

TEST(RealExports, EveryFileIsRecognisedAndNoGoodRowIsRejected) {
    using D = DistanceUnit;
    using V = VolumeUnit;
    const std::vector<RealFile> files{
        {"acar_adamjhowell_readme_excerpt.csv",
         ImportFormat::ACar,
         1,
         1,
         0,
         D::Miles,
         V::UsGallons,
         true,
         {kNoteCurrency}},
        {"drivvo_milkway_20191016.csv", ImportFormat::Drivvo, 25, 25, 0, D::Kilometres, V::Litres, true, {}},
        {"fuelio_pignatta_car1-20201211.csv",
         ImportFormat::Fuelio,
         5,
         4,
         0,
         D::Kilometres,
         V::Litres,
         true,
         {kNoteOtherTank, kNoteKilograms, kNoteExcludeDistance}},
        {"fuelio_pignatta_sample-file.csv",
         ImportFormat::Fuelio,
         56,
         56,
         0,
         D::Miles,
         V::UsGallons,
         true,
         {}},
        {"fuelio_pignatta_vehicle-1-sync.csv",
         ImportFormat::Fuelio,
         397,
         349,
         0,
         D::Kilometres,
         V::Litres,
         true,
         {kNoteOtherTank, kNoteKilograms, kNoteExcludeDistance}},
        {"fuelio_santattech_vehicle-1-sync.csv",
         ImportFormat::Fuelio,
         49,
         49,
         0,
         D::Kilometres,
         V::Litres,
         true,
         {}},
        {"fuelio_tigattack_backup_sample.csv", ImportFormat::Fuelio, 1, 1, 0, D::Miles, V::Litres, true, {}},
        {"fuelly_bjherger_fuelups.csv", ImportFormat::FuellyWeb, 45, 45, 0, D::Miles, V::UsGallons, true, {}},
        {"fuelly_corynissen_2013.csv", ImportFormat::FuellyWeb, 34, 34, 0, D::Miles, V::UsGallons, true, {}},
        // Two fill-ups written twice in the file: the second of each is skipped.
        {"fuelly_corynissen_2014.csv", ImportFormat::FuellyWeb, 64, 62, 2, D::Miles, V::UsGallons, true, {}},
        {"lubelogger_gassample.csv", ImportFormat::LubeLogger, 2, 2, 0, D::Kilometres, V::Litres, false, {}},
        {"sheet_robhanssen_2011quest.csv",
         ImportFormat::Spreadsheet,
         356,
         356,
         0,
         D::Miles,
         V::UsGallons,
         true,
         {}},
    };
    for (const RealFile& file : files) {
        SCOPED_TRACE(file.name);
        const ImportPreview p = previewImport(realFile(file.name), {}, {});
        ASSERT_TRUE(p.ok()) << p.failure;
        EXPECT_EQ(p.format, file.format);
        EXPECT_EQ(p.found, file.found);
        EXPECT_TRUE(p.rejected.empty()) << p.rejected.front().line << " " << p.rejected.front().reason;
        EXPECT_EQ(static_cast<int>(p.toImport.size()), file.toImport);
        EXPECT_EQ(p.duplicates, file.duplicates);
        EXPECT_EQ(p.distanceUnit, file.distanceUnit);
        EXPECT_EQ(p.volumeUnit, file.volumeUnit);
        EXPECT_EQ(p.unitsFromFile, file.unitsFromFile);
        for (std::string_view note : file.notes) EXPECT_TRUE(hasLine(p, note)) << note;
        // The file is recognised the same way when the format is asked for by hand.
        ImportSettings forced;
        forced.format = file.format;
        EXPECT_EQ(previewImport(realFile(file.name), forced, {}).toImport.size(), p.toImport.size());
    }
}

TEST(RealExports, AnACarFillUpWithSeparatorsCurrencySignsAndRowUnits) {
    const ImportPreview p = previewImport(realFile("acar_adamjhowell_readme_excerpt.csv"), {}, {});
    ASSERT_EQ(p.toImport.size(), 1u);
    const FuelRecord& r = p.toImport[0];
    EXPECT_EQ(r.date, testing::dateOf(2023, 7, 15, 8, 11));
    EXPECT_EQ(r.odometer, 171268.0);  // 106,421 mi
    EXPECT_EQ(r.litres, 76.09);       // 20.101 gal
    EXPECT_EQ(r.amount, 79.78);       // $79.78
    EXPECT_EQ(r.unitPrice, 1.048);    // $3.969 a gallon
    EXPECT_TRUE(r.fullTank);
    EXPECT_TRUE(hasLine(p, std::string(kNoteCurrency) + "$"));
}

// The bi-fuel car: tank 1 holds CNG in kg, tank 2 petrol in litres. One tank at a time,
// in its own unit, so that the two fuels never share a full-to-full chain.
TEST(RealExports, ABiFuelCarIsImportedOneTankAtATime) {
    const std::string file = realFile("fuelio_pignatta_vehicle-1-sync.csv");
    const ImportPreview cng = previewImport(file, {}, {});
    ASSERT_TRUE(cng.ok());
    ASSERT_EQ(cng.tanks.size(), 2u);
    EXPECT_EQ(cng.tank, 1);
    EXPECT_EQ(cng.tanks[0].rows, 349);
    EXPECT_EQ(cng.tanks[1].rows, 48);
    EXPECT_EQ(cng.otherTankRows, 48);
    EXPECT_TRUE(hasLine(cng, "48 " + std::string(kNoteOtherTank)));
    EXPECT_TRUE(hasLine(cng, "142 " + std::string(kNoteExcludeDistance)));

    ImportSettings second;
    second.tank = 2;
    const ImportPreview petrol = previewImport(file, second, {});
    ASSERT_TRUE(petrol.ok());
    EXPECT_EQ(petrol.tank, 2);
    EXPECT_EQ(petrol.toImport.size(), 48u);
    EXPECT_EQ(petrol.otherTankRows, 349);
    EXPECT_EQ(petrol.volumeUnit, VolumeUnit::Litres);
    EXPECT_FALSE(hasLine(petrol, kNoteKilograms));
    // Full 2 marks a partial fill whose tank level Fuelio reckoned from the gauge: the
    // three such rows come in as not full, and are told.
    EXPECT_TRUE(hasLine(petrol, "3 " + std::string(kNoteLevelReckoned)));
    const auto reckoned = std::find_if(petrol.toImport.begin(), petrol.toImport.end(),
                                       [](const FuelRecord& r) { return r.odometer == 244319.0; });
    ASSERT_NE(reckoned, petrol.toImport.end());
    EXPECT_FALSE(reckoned->fullTank);
    EXPECT_EQ(reckoned->litres, 16.88);

    // A tank the file does not have falls back to the one with the most rows.
    ImportSettings missing;
    missing.tank = 7;
    EXPECT_EQ(previewImport(file, missing, {}).tank, 1);
}

// What the other logbook wrote beside a row, for the interval that row closes.
struct PeerRow {
    double figure = 0.0;  // 0 where the logbook wrote none
    double excludedKm = 0.0;
    bool missed = false;
};

// Why an interval's figure is not the peer's, or that it is.
enum class Match {
    Agrees,
    ExcludedDistance,  // Fuelio leaves out the closing row's distance driven on the other fuel
    MissedFill,        // fills were not logged before the closing row: left out by both
    NoPeerFigure,      // the peer wrote none (its first fill, after a partial, or never)
};

struct PeerFile {
    const char* name;
    const char* figureColumn;  // lower case, as the header has it
    const char* dateColumn;
    const char* excludeColumn;  // "" where the file has none
    const char* missedColumn;
    double (*fromLitresPer100Km)(double);
    std::map<Match, int> expected;
};

double mpg(double litresPer100Km) { return 100.0 * 3.785411784 / (1.609344 * litresPer100Km); }
double kmPerUnit(double litresPer100Km) { return 100.0 / litresPer100Km; }

// The peer's rows by date, read straight from the file.
std::multimap<double, PeerRow> peerRows(const PeerFile& file, const std::string& bytes) {
    const ImportText text = decodeImportFile(bytes);
    const CsvTable table = readCsv(text.gbk, ',');
    std::multimap<double, PeerRow> rows;
    std::vector<std::string> header;
    auto at = [&](const CsvRow& row, std::string_view name) -> std::string_view {
        for (std::size_t i = 0; i < header.size() && i < row.cells.size(); ++i)
            if (header[i] == name) return trimmed(row.cells[i]);
        return {};
    };
    for (const CsvRow& row : table.rows) {
        if (row.cells.empty()) continue;
        const Header lower = splitHeaderOf(row);
        if (std::find(lower.begin(), lower.end(), file.figureColumn) != lower.end()) {
            header = lower;
            continue;
        }
        if (header.empty() || row.cells.size() < header.size() / 2) {
            if (!header.empty()) header.clear();  // the next section
            continue;
        }
        const std::optional<double> date = readDate(at(row, file.dateColumn), DateOrder::MonthFirst);
        if (!date) continue;
        PeerRow peer;
        std::string_view figure = at(row, file.figureColumn);
        figure = figure.substr(0, figure.find(' '));  // "25.158 km/L"
        peer.figure = readNumber(figure, DecimalMark::Point).value_or(0.0);
        if (*file.excludeColumn)
            peer.excludedKm = readNumber(at(row, file.excludeColumn), DecimalMark::Point).value_or(0.0);
        if (*file.missedColumn) peer.missed = readFlag(at(row, file.missedColumn)).value_or(false);
        rows.emplace(*date, peer);
    }
    return rows;
}

bool near(double ours, double peer) { return std::fabs(ours - peer) <= 0.005 * std::fabs(peer) + 0.011; }

TEST(RealExports, FullToFullFiguresAgreeWithThePeersOwnColumns) {
    const std::vector<PeerFile> files{
        // A missed fill-up's interval (73 mpg over 414 miles of two tanks) and one closed
        // after a partial fill-up, for which this export shows 0.
        {"fuelly_bjherger_fuelups.csv",
         "mpg",
         "fuelup_date",
         "",
         "missed_fuelup",
         mpg,
         {{Match::Agrees, 41}, {Match::MissedFill, 1}, {Match::NoPeerFigure, 1}}},
        {"fuelly_corynissen_2013.csv", "mpg", "fuelup_date", "", "missed_fuelup", mpg, {{Match::Agrees, 33}}},
        {"fuelly_corynissen_2014.csv", "mpg", "fuelup_date", "", "missed_fuelup", mpg, {{Match::Agrees, 61}}},
        // km per kg of CNG: Fuelio leaves out the distance driven on petrol.
        {"fuelio_pignatta_vehicle-1-sync.csv",
         "km/l (optional)",
         "data",
         "excludedistance",
         "missed",
         kmPerUnit,
         {{Match::Agrees, 205}, {Match::ExcludedDistance, 137}, {Match::MissedFill, 2}}},
        {"fuelio_pignatta_car1-20201211.csv",
         "km/l (optional)",
         "data",
         "excludedistance",
         "missed",
         kmPerUnit,
         {{Match::Agrees, 2}, {Match::ExcludedDistance, 1}}},
        {"fuelio_pignatta_sample-file.csv",
         "mpg (optional)",
         "data",
         "",
         "missed",
         mpg,
         {{Match::NoPeerFigure, 54}}},
        {"drivvo_milkway_20191016.csv", "fuel efficiency", "date", "", "", kmPerUnit, {{Match::Agrees, 24}}},
    };
    for (const PeerFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string bytes = realFile(file.name);
        const ImportPreview p = previewImport(bytes, {}, {});
        ASSERT_TRUE(p.ok());
        const std::multimap<double, PeerRow> peers = peerRows(file, bytes);
        const FuelStatistics stats = computeFuelStatistics(p.toImport, p.toImport.back().date);
        std::map<Match, int> found;
        for (const FullToFullInterval& interval : stats.intervals) {
            const FuelRecord& last = p.toImport[interval.lastEntry];
            const auto [from, to] = peers.equal_range(last.date);
            if (interval.problem == IntervalProblem::MissedFill) {
                // Left out of the figures, as the peer leaves it: its row says fills were missed.
                ASSERT_NE(from, to) << "no peer row on " << dateToText(last.date);
                EXPECT_TRUE(std::any_of(from, to, [](const auto& row) { return row.second.missed; }))
                    << "left out as 漏记 on " << dateToText(last.date);
                ++found[Match::MissedFill];
                continue;
            }
            if (!interval.valid) continue;
            ASSERT_NE(from, to) << "no peer row on " << dateToText(last.date);
            std::optional<Match> match;
            for (auto it = from; it != to && match != Match::Agrees; ++it) {
                const PeerRow& peer = it->second;
                const double ours = file.fromLitresPer100Km(interval.consumption);
                const double withoutExcluded =
                    file.fromLitresPer100Km(interval.litres / (interval.distance - peer.excludedKm) * 100.0);
                if (near(ours, peer.figure)) {
                    match = Match::Agrees;
                } else if (peer.missed) {
                    match = Match::MissedFill;
                } else if (peer.figure == 0.0) {
                    match = Match::NoPeerFigure;
                } else if (peer.excludedKm > 0 && near(withoutExcluded, peer.figure)) {
                    match = Match::ExcludedDistance;
                }
            }
            ASSERT_TRUE(match.has_value()) << "an interval ending " << dateToText(last.date) << " at "
                                           << last.odometer << ": " << interval.consumption << " L/100 km";
            ++found[*match];
        }
        std::string counts;
        for (const auto& [match, count] : found)
            counts += " " + std::to_string(static_cast<int>(match)) + ":" + std::to_string(count);
        EXPECT_TRUE(found == file.expected) << "intervals by kind:" << counts;
    }
}

}  // namespace
}  // namespace tankora
