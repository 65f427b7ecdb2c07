// The formats behind the registry, each with the cases its files bring: sections, fuel
// slots, units on every row, currency signs, line ends and date forms, header words that
// name the units, and our own export's columns that are not stored.
#include <gtest/gtest.h>

#include <set>

#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/log_import.h"
#include "exchange_test_support.h"

namespace tankora {
namespace {

using testing::dateOf;
using testing::exchangeFixture;
using testing::gbk;

ImportSource source(const std::string& bytes, std::optional<ImportFormat> format = std::nullopt) {
    return readImportSource(bytes, format);
}

bool hasLine(const ImportPreview& p, std::string_view text) {
    return std::any_of(p.warnings.begin(), p.warnings.end(),
                       [&](const std::string& w) { return w.find(text) != std::string::npos; });
}

TEST(SourceFormats, EachFormatHasAWordOfItsOwnAndANameInThePreview) {
    std::set<std::string_view> words;
    for (ImportFormat format : importFormats()) {
        EXPECT_FALSE(formatName(format).empty());
        EXPECT_TRUE(words.insert(formatWord(format)).second) << formatWord(format);
        EXPECT_EQ(formatOfWord(formatWord(format)), format);
    }
    EXPECT_EQ(formatOfWord("xls"), std::nullopt);
}

TEST(SourceFormats, XiaoxiongPaidAmountPumpPriceFlagsAndDiscount) {
    const ImportPreview p = previewImport(exchangeFixture("xiaoxiong.csv"), {}, {});
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.format, ImportFormat::Xiaoxiong);
    EXPECT_TRUE(p.unitsFromFile);
    ASSERT_EQ(p.rejected.size(), 1u);
    EXPECT_EQ(p.rejected[0].line, 5);
    EXPECT_EQ(p.rejected[0].reason, std::string(kBadOdometer) + gbk("（一万三）"));
    ASSERT_EQ(p.toImport.size(), 3u);
    const FuelRecord& first = p.toImport[0];
    EXPECT_EQ(first.date, dateOf(2024, 3, 1, 8, 30));
    EXPECT_EQ(first.odometer, 12000);
    EXPECT_EQ(first.litres, 40);
    EXPECT_EQ(first.amount, 285);     // 实付金额, not the pump's 300
    EXPECT_EQ(first.unitPrice, 7.5);  // 机显单价
    EXPECT_EQ(first.fuelType, "92");
    EXPECT_TRUE(first.fullTank);
    EXPECT_FALSE(p.toImport[2].fullTank);  // 加满 否
    EXPECT_EQ(p.toImport[2].fuelType, "95");
    EXPECT_EQ(p.missedFills, 1);  // 漏记 是
    EXPECT_TRUE(hasLine(p, "1 " + std::string(kNoteWarningLight)));
    EXPECT_TRUE(hasLine(p, std::string(kNoteDiscount) + "27.6" + std::string(kYuan)));
}

TEST(SourceFormats, DrivvoEveryFilledFuelSlotIsAnEntryAndOtherSectionsAreNot) {
    const ImportSource s = source(exchangeFixture("drivvo_two_fuels.csv"));
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.format, ImportFormat::Drivvo);
    const std::vector<SourceEntry>& e = s.rows.entries;
    ASSERT_EQ(e.size(), 4u);
    // The first row filled two fuels at one stop: two entries of one date and odometer.
    EXPECT_EQ(e[0].odometer, 20500);
    EXPECT_EQ(e[0].volume, 20);
    EXPECT_EQ(e[0].total, 116);
    EXPECT_FALSE(e[0].full);
    EXPECT_EQ(e[0].fuelType, "Gasoline");
    EXPECT_EQ(e[1].date, e[0].date);
    EXPECT_EQ(e[1].odometer, 20500);
    EXPECT_EQ(e[1].total, 80);
    EXPECT_EQ(e[1].unitPrice, 4);
    EXPECT_TRUE(e[1].full);
    EXPECT_EQ(e[1].fuelType, "Ethanol");
    EXPECT_EQ(e[2].odometer, 20000);
    // The third slot, whose header a stray quote joins to the second's flag.
    EXPECT_EQ(e[3].odometer, 20000);
    EXPECT_EQ(e[3].volume, 10);
    EXPECT_EQ(e[3].fuelType, "Diesel");
    EXPECT_FALSE(e[3].full);
    // A row with no fuel filled is refused; the expense after it is not a row at all.
    ASSERT_EQ(s.rows.rejected.size(), 1u);
    EXPECT_EQ(s.rows.rejected[0].line, 5);
    EXPECT_EQ(s.rows.rejected[0].reason, kMissingLitres);
}

TEST(SourceFormats, ACarDayFirstDatesCurrencyPrefixesAndARowInOtherUnits) {
    const ImportPreview p = previewImport(exchangeFixture("acar_day_first.csv"), {}, {});
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.format, ImportFormat::ACar);
    EXPECT_EQ(p.distanceUnit, DistanceUnit::Kilometres);
    EXPECT_EQ(p.volumeUnit, VolumeUnit::Litres);
    ASSERT_EQ(p.toImport.size(), 2u);
    EXPECT_EQ(p.toImport[0].date, dateOf(2023, 7, 15, 8, 11));
    EXPECT_EQ(p.toImport[0].odometer, 1234);
    EXPECT_EQ(p.toImport[0].amount, 237.29);
    EXPECT_EQ(p.toImport[0].unitPrice, 5.859);
    EXPECT_FALSE(p.toImport[0].fullTank);  // Partial Fill-Up? Yes
    EXPECT_TRUE(p.toImport[1].fullTank);
    EXPECT_EQ(p.missedFills, 1);  // Previously Missed Fill-Ups? Yes
    ASSERT_EQ(p.rejected.size(), 1u);
    EXPECT_EQ(p.rejected[0].line, 9);
    EXPECT_EQ(p.rejected[0].reason,
              std::string(kBadUnit) + std::string(kOpenBracket) + "mi" + std::string(kCloseBracket));
    EXPECT_TRUE(hasLine(p, std::string(kNoteCurrency) + "R$"));
}

TEST(SourceFormats, FuellyDateFormsUnderEveryLineEnd) {
    struct DateForm {
        const char* text;
        double date;
    };
    const std::vector<DateForm> dates{
        {"2014-07-07", dateOf(2014, 7, 7)},
        {"2013-03-11 3:14 PM", dateOf(2013, 3, 11, 15, 14)},
        {"2013-03-15 12:02 AM", dateOf(2013, 3, 15, 0, 2)},
        {"3/14/14", dateOf(2014, 3, 14)},
        {"12/23/99", dateOf(1999, 12, 23)},
        {"3/14/2014", dateOf(2014, 3, 14)},
    };
    for (const char* end : {"\n", "\r\n", "\r"}) {
        for (const DateForm& date : dates) {
            SCOPED_TRACE(std::string(date.text) + (end[0] == '\n' ? " LF" : end[1] ? " CRLF" : " CR"));
            // A bad row on line 2, a quoted cell over two lines, and a bad row after it:
            // the lines are counted alike whatever ends them.
            const std::string file = std::string("car_name, odometer, gallons, fuelup_date, notes") + end +
                                     "car,ten,5," + date.text + ",x" + end + "car,100,5," + date.text +
                                     ",\"two" + end + "lines\"" + end + "car,200,," + date.text + ",x" + end;
            const ImportPreview p = previewImport(file, {}, {});
            ASSERT_TRUE(p.ok());
            ASSERT_EQ(p.toImport.size(), 1u);
            EXPECT_EQ(p.toImport[0].date, date.date);
            ASSERT_EQ(p.rejected.size(), 2u);
            EXPECT_EQ(p.rejected[0].line, 2);
            EXPECT_EQ(p.rejected[1].line, 5);
            EXPECT_EQ(p.rejected[1].reason, kMissingLitres);
        }
    }
}

TEST(SourceFormats, HeaderWordsLeaveOutWhatStandsInBrackets) {
    struct Case {
        std::string cell;
        std::string words;
    };
    const std::vector<Case> cases{
        {" Odo (KM) ", "odo"},
        {gbk("加油量（升）"), gbk("加油量")},
        {"price [eur] per (l) unit", "price  per  unit"},
        {"odo (km", "odo"},               // a bracket that never closes runs to the end
        {"((x)) y", ") y"},               // a bracket closes at the first closing one
        {"a(b[c)d]e", "ad]e"},            // round brackets first, then square ones
        {"a[b(c]d)e", "a"},               // the round ones took the square one's end: it runs to the end
        {gbk("量（升)份）"), gbk("量")},  // each kind closes only its own
        {"()()()()fuel()()", "fuel"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(headerWords(c.cell), c.words);
    }
}

TEST(SourceFormats, HandKeptSheetHeaderWordsNameTheUnits) {
    struct Sheet {
        const char* header;
        std::optional<DistanceUnit> distance;
        std::optional<VolumeUnit> volume;
    };
    const std::vector<Sheet> sheets{
        {"date,odometer,miles,gallons,price", DistanceUnit::Miles, VolumeUnit::UsGallons},
        {"日期,里程表读数（英里）,加油量（加仑）,单价", DistanceUnit::Miles, VolumeUnit::UsGallons},
        {"date,odometer,litres,price", std::nullopt, std::nullopt},
        {"date,odo,gallons,price", std::nullopt, VolumeUnit::UsGallons},
        {"日期,里程,加仑,单价", std::nullopt, VolumeUnit::UsGallons},
        // The words in any case, with blanks around the cell.
        {"date,Odometer (MILES), GALLONS ,price", DistanceUnit::Miles, VolumeUnit::UsGallons},
        // GBK bytes: "miles" begun on a character's second byte is no word; a second
        // "m" after it starts one.
        {"date,odometer,litres,price,\x81miles", std::nullopt, std::nullopt},
        {"date,odometer,litres,price,\x81mmiles", DistanceUnit::Miles, std::nullopt},
        {"date,odometer,litres,price,\x81MILES", std::nullopt, std::nullopt},
        {"date,odometer,litres (\xd3\xa2\xc0\xef),price", DistanceUnit::Miles, std::nullopt},  // 英里
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.header);
        const std::string file = std::string(sheet.header) + "\n2012-09-27,9671,16.19,3.35\n";
        const ImportSource s = source(file);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.format, ImportFormat::Spreadsheet);
        EXPECT_EQ(s.rows.distanceUnit, sheet.distance);
        EXPECT_EQ(s.rows.volumeUnit, sheet.volume);
    }
    // US gallons unless the user says UK ones: 16.19 UK gallons at 3.35 a gallon.
    ImportSettings uk;
    uk.volumeUnit = VolumeUnit::UkGallons;
    const ImportPreview p =
        previewImport("date,odometer,gallons,price\n2012-09-27,9671,16.19,3.35\n", uk, {});
    ASSERT_EQ(p.toImport.size(), 1u);
    EXPECT_EQ(p.toImport[0].litres, 73.6);
    EXPECT_EQ(p.toImport[0].amount, 54.24);
    EXPECT_EQ(p.toImport[0].unitPrice, 0.737);
}

TEST(SourceFormats, FuelioLogTableAloneAndItsFuelUnits) {
    struct Table {
        const char* fuelHeader;
        VolumeUnit volume;
        std::string_view note;
    };
    const std::vector<Table> tables{
        {"Fuel (litres)", VolumeUnit::Litres, {}},        {"Fuel (us gallons)", VolumeUnit::UsGallons, {}},
        {"Fuel (uk gallons)", VolumeUnit::UkGallons, {}}, {"kg", VolumeUnit::Litres, kNoteKilograms},
        {"m3", VolumeUnit::Litres, kNoteCubicMetres},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.fuelHeader);
        const std::string file = std::string("Data,Odo (km),") + table.fuelHeader +
                                 ",Full,Price (optional)\n2024-08-24 19:02,8543,11,1,115.3\n";
        const ImportPreview p = previewImport(file, {}, {});
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.format, ImportFormat::Fuelio);
        EXPECT_EQ(p.volumeUnit, table.volume);
        EXPECT_EQ(p.toImport.size(), 1u);
        EXPECT_EQ(table.note.empty(), !hasLine(p, kNoteKilograms) && !hasLine(p, kNoteCubicMetres));
        if (!table.note.empty()) {
            EXPECT_TRUE(hasLine(p, table.note));
        }
    }
}

// Full values other than 0 and 1: 2 is a partial fill with the level reckoned; none is
// refused.
TEST(SourceFormats, FuelioFullKinds) {
    const std::string file =
        "Data,Odo (km),Fuel (litres),Full\n2024-01-01,100,10,0\n2024-01-02,200,10,1\n2024-01-03,300,10,2\n"
        "2024-01-04,400,10,3\n2024-01-05,500,10,\n";
    const ImportSource s = source(file);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(s.rows.rejected.empty());
    std::vector<bool> full;
    for (const SourceEntry& e : s.rows.entries) full.push_back(e.full);
    EXPECT_EQ(full, (std::vector<bool>{false, true, false, false, true}));
    EXPECT_TRUE(s.rows.entries[2].levelReckoned);
    EXPECT_FALSE(s.rows.entries[3].levelReckoned);
}

TEST(SourceFormats, SpritmonitorNamesItsCurrency) {
    const ImportPreview p = previewImport(exchangeFixture("spritmonitor.csv"), {}, {});
    EXPECT_TRUE(hasLine(p, std::string(kNoteCurrency) + "EUR"));
}

// Our own export's 行使里程 and 油耗估计 hold what the list shows, not stored values; its
// 漏记 column is read where there is one.
TEST(SourceFormats, OwnExportIgnoresListValuesAndReadsTheMissedMark) {
    std::string header;
    for (std::string_view name :
         {kSerialHeader, kDateHeader, kOdometerHeader, kDistanceHeader, kLitresHeader, kFuelTypeHeader,
          kAmountHeader, kFullTankHeader, kEstimateHeader, kUnitPriceHeader, kMissedHeader})
        header += (header.empty() ? "" : ",") + std::string(name);
    const std::string file = header + "\n1,2024-03-01 08:00:00,1000,0,40,92,300," + std::string(kYes) +
                             ",,7.5,\n2,2024-03-09 08:00:00,1500,500,35,92,262.5," + std::string(kYes) +
                             ",7.00,7.5," + std::string(kYes) + "\n";
    const ImportSource s = source(file);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.format, ImportFormat::TankoraExport);
    EXPECT_TRUE(s.rows.rejected.empty());
    ASSERT_EQ(s.rows.entries.size(), 2u);
    EXPECT_FALSE(s.rows.entries[0].missedBefore);
    EXPECT_TRUE(s.rows.entries[1].missedBefore);
    const ImportPreview p = previewImport(file, {}, {});
    ASSERT_EQ(p.toImport.size(), 2u);
    EXPECT_EQ(p.toImport[1].distance, 0.0);
    EXPECT_EQ(p.toImport[1].litres, 35);
}

}  // namespace
}  // namespace tankora
