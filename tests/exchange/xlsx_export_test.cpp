// The export as an .xlsx workbook: the CSV's columns, numbers and dates as a spreadsheet
// stores them, and every value the import reads back bit for bit.
#include "exchange/xlsx_export.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <clocale>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "exchange/exchange_test_support.h"
#include "exchange/log_export.h"
#include "exchange/log_import.h"
#include "exchange/spreadsheet_file.h"

namespace tankora {
namespace {

using testing::dateOf;
using testing::gbk;

FuelRecord entry(double date, double odometer, double litres, double amount, double unitPrice,
                 std::string fuelType, bool full) {
    FuelRecord r;
    r.date = date;
    r.odometer = odometer;
    r.litres = litres;
    r.amount = amount;
    r.unitPrice = unitPrice;
    r.fuelType = std::move(fuelType);
    r.fullTank = full;
    return r;
}

// Values that a 15- or 16-digit text, a date rounded to the second, or a text cell would
// change.
std::vector<FuelRecord> awkwardLog() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<FuelRecord> log{
        entry(dateOf(2024, 3, 7, 23, 59, 59) + 0.4 / 86400, 123456.7, 40.33, 0.1 + 0.2, 100.0 / 7,
              gbk("92号"), true),
        entry(dateOf(2024, 3, 7) - 0.05 / 86400, 987654321.12345678, 1.0 / 3, 2.0 / 3, 7.4285714285714288,
              gbk("0号柴油"), false),
        entry(dateOf(2024, 12, 31, 23, 59), 9007199254740993.0, 5e-324, 1e22, 1.7976931348623157e308,
              gbk("乙醇汽油E10乙醇汽油E"), true),      // a fuel type of the field's whole 20 bytes
        entry(30.5, -0.0, 0.1, 2.5, 0, "=1+1", true),  // before 1900-03-01: a date no sheet shows
        entry(-1.25, 12.5, 12.5, 12.5, 12.5, "'quoted", false),
        entry(3000000.0, 1, 1, 1, 1, "-", true),  // past 9999-12-31
        entry(dateOf(2024, 1, 1, 0, 0, 9), inf, -inf, nan, -nan, "", false),
    };
    for (std::size_t i = 0; i < log.size(); ++i) log[i].serial = static_cast<std::int32_t>(i + 1);
    log[0].distance = 1.0 / 3;
    log[0].consumptionEstimate = 8.123456789012345;
    log[1].consumptionEstimate = -1;
    return log;
}

// The sheet part of a workbook, as the file holds it.
std::optional<std::string> sheetXmlOf(const std::string& workbook) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(workbook.data(), workbook.size(), 0, &error);
    zip_error_fini(&error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, nullptr) : nullptr;
    if (!zip) {
        if (source) zip_source_free(source);
        return std::nullopt;
    }
    std::optional<std::string> xml;
    if (zip_file_t* file = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0)) {
        xml.emplace();
        char chunk[1 << 16];
        for (zip_int64_t n; (n = zip_fread(file, chunk, sizeof chunk)) > 0;)
            xml->append(chunk, static_cast<std::size_t>(n));
        zip_fclose(file);
    }
    zip_discard(zip);
    return xml;
}

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

void expectSameBits(const FuelRecord& got, const FuelRecord& want, std::size_t index) {
    EXPECT_EQ(bitsOf(got.date), bitsOf(want.date)) << "date of " << index;
    EXPECT_EQ(bitsOf(got.odometer), bitsOf(want.odometer)) << "odometer of " << index;
    EXPECT_EQ(bitsOf(got.litres), bitsOf(want.litres)) << "litres of " << index;
    EXPECT_EQ(bitsOf(got.amount), bitsOf(want.amount)) << "amount of " << index;
    EXPECT_EQ(bitsOf(got.unitPrice), bitsOf(want.unitPrice)) << "unit price of " << index;
    EXPECT_EQ(got.fuelType, want.fuelType) << "fuel type of " << index;
    EXPECT_EQ(got.fullTank, want.fullTank) << "full of " << index;
}

TEST(XlsxExport, RoundTripGivesBackEveryStoredValueBitForBit) {
    const std::vector<FuelRecord> log = awkwardLog();
    const std::optional<std::string> workbook = exportLogXlsx(log);
    ASSERT_TRUE(workbook);
    EXPECT_EQ(workbookKind(*workbook), WorkbookKind::Xlsx);
    const ImportPreview preview = previewImport(*workbook, {}, {});
    ASSERT_TRUE(preview.ok()) << gbkToUtf8(preview.failure);
    EXPECT_EQ(preview.format, ImportFormat::TankoraExport);
    // The last entry's infinities and NaNs go out as texts and are refused coming in, on
    // its own line; every other value comes back.
    const std::size_t kept = log.size() - 1;
    ASSERT_EQ(preview.rejected.size(), 1u);
    EXPECT_EQ(preview.rejected[0].line, static_cast<int>(log.size()) + 1);
    ASSERT_EQ(preview.toImport.size(), kept);
    for (std::size_t i = 0; i < kept; ++i) expectSameBits(preview.toImport[i], log[i], i);
    EXPECT_TRUE(hasMissedFillMark(preview.toImport[1]));  // the 漏记 column comes back

    // Whatever the import takes from the CSV, it takes from the workbook alike.
    const ImportPreview fromCsv = previewImport(exportLog(log), {}, {});
    ASSERT_EQ(fromCsv.toImport.size(), kept);
    for (std::size_t i = 0; i < kept; ++i) {
        expectSameBits(preview.toImport[i], fromCsv.toImport[i], i);
        EXPECT_EQ(bitsOf(preview.toImport[i].distance), bitsOf(fromCsv.toImport[i].distance)) << i;
        EXPECT_EQ(bitsOf(preview.toImport[i].consumptionEstimate),
                  bitsOf(fromCsv.toImport[i].consumptionEstimate))
            << i;
    }
}

// The sheet a user opens: the CSV's header, numbers as numbers with all their digits
// (the writer alone would keep 16), dates as dates where a sheet can show them.
TEST(XlsxExport, SheetHoldsTheCsvColumnsAsNumbersAndDates) {
    const std::vector<FuelRecord> log = awkwardLog();
    const WorkbookRows book = readWorkbook(exportLogXlsx(log).value());
    ASSERT_TRUE(book.ok()) << gbkToUtf8(book.failure);
    ASSERT_EQ(book.rows.size(), log.size() + 1);
    std::vector<std::string> header;
    for (const std::string& name : exportHeader()) header.push_back(gbkToUtf8(name));
    EXPECT_EQ(book.rows[0].cells, header);
    const struct {
        std::size_t row, column;
        std::string text;
    } cells[] = {
        {1, 0, "1"},  // the serial, read as the number it is
        {1, 1, "2024-03-07 23:59:59"},
        {1, 6, "0.30000000000000004"},
        {1, 9, "14.285714285714286"},
        {1, 5, "92号"},
        {1, 7, "是"},
        {2, 1, "2024-03-07"},
        {2, 2, "987654321.1234568"},
        {3, 2, "9007199254740992"},
        {3, 4, "5e-324"},
        {3, 9, "1.7976931348623157e+308"},
        {4, 1, "1900-01-29 12:00:00"},  // a text: no sheet shows this day right
        {4, 5, "'=1+1"},
        {5, 1, "1899-12-29 06:00:00"},
        {6, 1, "9999-12-31 00:00:00"},
        {7, 2, "inf"},
        {7, 6, "nan"},
    };
    for (const auto& c : cells) {
        ASSERT_LT(c.column, book.rows[c.row].cells.size()) << c.row;
        EXPECT_EQ(book.rows[c.row].cells[c.column], c.text) << "row " << c.row << " column " << c.column;
    }
}

// The writer prints margins and widths with printf: a decimal comma would break the file.
TEST(XlsxExport, IgnoresTheProcessLocale) {
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }
    const std::optional<std::string> workbook = exportLogXlsx(awkwardLog());
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(workbook) << chosen;
    const std::optional<std::string> margins = sheetXmlOf(*workbook);
    ASSERT_TRUE(margins) << chosen;
    EXPECT_NE(margins->find(R"(<pageMargins left="0.7")"), std::string::npos) << chosen;
    EXPECT_NE(margins->find(R"(width="20.7109375")"), std::string::npos) << chosen;
}

TEST(XlsxExport, TheFileNameChoosesTheKind) {
    const struct {
        const char* name;
        bool xlsx;
    } cases[] = {
        {"fuel.xlsx", true}, {"/tmp/a b/FUEL.XLSX", true}, {".xlsx", true}, {"fuel.csv", false},
        {"fuel.xls", false}, {"fuel.xlsx.csv", false},     {"xlsx", false}, {"", false},
    };
    const std::vector<FuelRecord> log = awkwardLog();
    for (const auto& c : cases) {
        EXPECT_EQ(isXlsxFileName(c.name), c.xlsx) << c.name;
        const std::optional<std::string> bytes = exportForFile(c.name, log);
        ASSERT_TRUE(bytes) << c.name;
        EXPECT_EQ(workbookKind(*bytes) == WorkbookKind::Xlsx, c.xlsx) << c.name;
        if (!c.xlsx) {
            EXPECT_EQ(*bytes, exportLog(log)) << c.name;
        }
    }
}

TEST(XlsxExport, AnEmptyLogGivesTheHeaderAlone) {
    const WorkbookRows book = readWorkbook(exportLogXlsx({}).value());
    ASSERT_TRUE(book.ok());
    ASSERT_EQ(book.rows.size(), 1u);
    EXPECT_EQ(book.rows[0].cells.size(), exportHeader().size());
    EXPECT_EQ(previewImport(exportLogXlsx({}).value(), {}, {}).format, ImportFormat::TankoraExport);
}

}  // namespace
}  // namespace tankora
