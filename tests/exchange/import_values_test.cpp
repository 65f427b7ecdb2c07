/*
 * Checks the cell readers that the import builds on and the row checks that previewImport applies
 * to whole files. The number, date and flag readers are tried one cell at a time under a given
 * decimal mark or date order, and the guess functions pick that mark or order from a column's
 * cells. The value tests pass whole texts to previewImport, both hand-kept sheets and exportLog's
 * own output, and check which rows land in toImport and which in rejected, with the file line and
 * the reason text. Fuel types are checked as normalisedFuelType maps them and as the preview keeps
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "exchange/exchange_texts.h"
#include "exchange/import_values.h"
#include "exchange/log_export.h"
#include "exchange/log_import.h"
#include "exchange_test_support.h"
#include "text/number_text.h"

namespace tankora {
namespace {

using testing::dateOf;
using testing::gbk;

// Each case reads one cell whole under one mark, and nullopt means refused. Under Point a comma
// passes only as a thousands separator before a group of three digits, so "15,300" reads 15300
// while "1,23" and "12,5" are refused.
TEST(ImportNumbers, ReadWholeCellsWithTheFilesDecimalMark) {
    struct Case {
        std::string cell;
        DecimalMark mark;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"12.5", DecimalMark::Point, 12.5},
        {" -3 ", DecimalMark::Point, -3.0},
        {"1,234.5", DecimalMark::Point, 1234.5},
        {"15,300", DecimalMark::Point, 15300.0},
        {".5", DecimalMark::Point, 0.5},
        {"1e+22", DecimalMark::Point, 1e22},
        {"12,5", DecimalMark::Comma, 12.5},
        {"1.234,5", DecimalMark::Comma, 1234.5},
        // Anything that does not read whole is refused, never taken as 0 or a prefix.
        {"12.5km", DecimalMark::Point, std::nullopt},
        {"abc", DecimalMark::Point, std::nullopt},
        {"1,23", DecimalMark::Point, std::nullopt},
        {"12,5", DecimalMark::Point, std::nullopt},
        {"1.5", DecimalMark::Comma, std::nullopt},
        {"", DecimalMark::Point, std::nullopt},
        {"-", DecimalMark::Point, std::nullopt},
        {"1e", DecimalMark::Point, std::nullopt},
        {"inf", DecimalMark::Point, std::nullopt},
        // Beyond a double: refused, not read as an infinity that every later import
        // would bring in again.
        {"1e309", DecimalMark::Point, std::nullopt},
        {"-1e309", DecimalMark::Point, std::nullopt},
        {"1" + std::string(400, '0'), DecimalMark::Point, std::nullopt},
        {"1,0e400", DecimalMark::Comma, std::nullopt},
        {"1.7976931348623157e308", DecimalMark::Point, 1.7976931348623157e308},
        {"1e-400", DecimalMark::Point, 0.0},  // below the smallest double: zero, as the dialog reads it
    };
    for (const Case& c : cases) {
        // Streaming the cell into the failure message makes a failing case name itself.
        EXPECT_EQ(readNumber(c.cell, c.mark), c.expected) << c.cell;
    }
    // The third argument lets infinities and NaN be read by name; without it "inf" is refused, as
    // in the table above.
    EXPECT_EQ(readNumber("-inf", DecimalMark::Point, true), -INFINITY);
    // NaN never compares equal, so it is checked with isnan, and the dereference needs the read to
    // succeed.
    EXPECT_TRUE(std::isnan(*readNumber("nan", DecimalMark::Point, true)));
}

// Only the cells decide. "40,5" can only be a comma decimal, while "15,300" beside "12.5" fits a
// thousands group with a point decimal.
TEST(ImportNumbers, DecimalMarkIsGuessedFromTheCells) {
    EXPECT_EQ(guessDecimalMark({"40,5", "15000"}), DecimalMark::Comma);
    EXPECT_EQ(guessDecimalMark({"1.234,5"}), DecimalMark::Comma);
    EXPECT_EQ(guessDecimalMark({"15,300", "12.5"}), DecimalMark::Point);
    EXPECT_EQ(guessDecimalMark({"1,234.5"}), DecimalMark::Point);
}

TEST(ImportDates, CultureFormsAndTimes) {
    struct Case {
        const char* cell;
        DateOrder order;
        std::optional<double> expected;
    };
    // Dates are day numbers with the time as a fraction, and day zero is 1899-12-30. Before it the
    // time is taken further from zero: 1899-12-29 is day -1, and 06:00 is 0.25, so the value is
    // -1.25, not -0.75.
    const Case cases[] = {
        {"2024-03-07", DateOrder::MonthFirst, dateOf(2024, 3, 7)},
        {"2024/3/7 13:05", DateOrder::MonthFirst, dateOf(2024, 3, 7, 13, 5)},
        {"2024.3.7 13:05:09", DateOrder::MonthFirst, dateOf(2024, 3, 7, 13, 5, 9)},
        {"2024-03-07T13:05:09Z", DateOrder::MonthFirst, dateOf(2024, 3, 7, 13, 5, 9)},
        {"3/7/2024", DateOrder::MonthFirst, dateOf(2024, 3, 7)},
        {"3/7/2024", DateOrder::DayFirst, dateOf(2024, 7, 3)},
        {"07.03.2024", DateOrder::MonthFirst, dateOf(2024, 3, 7)},  // points always mean day first
        {"3/7/2024 1:05 PM", DateOrder::MonthFirst, dateOf(2024, 3, 7, 13, 5)},
        {"3/7/2024 12:05 AM", DateOrder::MonthFirst, dateOf(2024, 3, 7, 0, 5)},
        {"1899-12-29 06:00", DateOrder::MonthFirst, -1.25},
        {"2023-02-29", DateOrder::MonthFirst, std::nullopt},
        {"2024-13-01", DateOrder::MonthFirst, std::nullopt},
        {"2024-03-07 25:00", DateOrder::MonthFirst, std::nullopt},
        {"07032024", DateOrder::MonthFirst, std::nullopt},
        {"yesterday", DateOrder::MonthFirst, std::nullopt},
        {"2024-03-07 13", DateOrder::MonthFirst, std::nullopt},
    };
    for (const Case& c : cases) {
        // The order only matters for forms that leave it open, such as "3/7/2024", which is March
        // 7 under MonthFirst and 3 July under DayFirst; year-first forms read the same under
        // either order.
        EXPECT_EQ(readDate(c.cell, c.order), c.expected) << c.cell;
    }
}

// A day above 12 settles the order: "21/3/2024" can only be day first, so the column counts as
// DayFirst even though "3/7/2024" alone is ambiguous.
TEST(ImportDates, OrderIsGuessedFromTheCells) {
    EXPECT_EQ(guessDateOrder({"3/7/2024", "3/21/2024"}), DateOrder::MonthFirst);
    EXPECT_EQ(guessDateOrder({"3/7/2024", "21/3/2024"}), DateOrder::DayFirst);
    EXPECT_EQ(guessDateOrder({"7.3.2024"}), DateOrder::DayFirst);
}

// Words from each source are taken in mixed case, and the GBK-encoded word as well; a word outside
// them gives nullopt rather than false.
TEST(ImportFlags, TheWordsOfEachSource) {
    for (const std::string& yes :
         {std::string("1"), std::string("True"), std::string("Y"), testing::gbk("是")})
        EXPECT_EQ(readFlag(yes), true) << yes;
    for (const std::string& no :
         {std::string("0"), std::string("false"), std::string("n"), testing::gbk("否")})
        EXPECT_EQ(readFlag(no), false) << no;
    EXPECT_EQ(readFlag("maybe"), std::nullopt);
}

// The four values a row must give as numbers the log can hold, in a hand-kept sheet (where
// "inf" and "nan" are no numbers at all) and in our own export (which writes them).
TEST(ImportValues, ANegativeOrNonFiniteValueRejectsItsRowWithItsLineAndWhy) {
    const std::string header = "date,odometer,litres,amount,price\n";
    const std::string before = "2024-01-09,3900,30,240,8\n";
    const std::string after = "2024-01-11,4100,30,240,8\n";
    // For each of the four value fields: its GBK name, which starts the reason, the reason used
    // when its cell cannot be read, a builder of a sheet row with the cell in that field's column,
    // and a setter for an exported record.
    struct Field {
        std::string name;  // GBK, as the reason begins
        std::string_view unreadable;
        std::function<std::string(const std::string&)> sheetRow;
        std::function<void(FuelRecord&, double)> set;
    };
    const Field fields[] = {
        {gbk("里程表读数"), kBadOdometer,
         [](const std::string& v) { return "2024-01-10," + v + ",30,240,8\n"; },
         [](FuelRecord& r, double v) { r.odometer = v; }},
        {gbk("加油量"), kBadLitres, [](const std::string& v) { return "2024-01-10,4000," + v + ",240,8\n"; },
         [](FuelRecord& r, double v) { r.litres = v; }},
        {gbk("金额"), kBadAmount, [](const std::string& v) { return "2024-01-10,4000,30," + v + ",8\n"; },
         [](FuelRecord& r, double v) { r.amount = v; }},
        {gbk("单价"), kBadUnitPrice,
         [](const std::string& v) { return "2024-01-10,4000,30,240," + v + "\n"; },
         [](FuelRecord& r, double v) { r.unitPrice = v; }},
    };
    // These endings follow the field name in a reason, and the offending cell text is then shown
    // between kOpenBracket and kCloseBracket.
    const std::string negative = gbk("为负数");
    const std::string notFinite = gbk("不是有限的数");
    const std::string open = std::string(kOpenBracket);
    const std::string close = std::string(kCloseBracket);
    for (const Field& field : fields) {
        SCOPED_TRACE(gbkToUtf8(field.name));
        struct Case {
            std::string cell;
            std::string reason;  // empty: the row is imported
        };
        // In a sheet, "1e309", "inf" and "nan" do not read as numbers, so their reason is the
        // field's unreadable text. A negative reads and is then refused as negative, while "-0"
        // and "0" are imported.
        const Case sheetCases[] = {
            {"-5", field.name + negative + open + "-5" + close},
            {"-0.01", field.name + negative + open + "-0.01" + close},
            {"1e309", std::string(field.unreadable) + open + "1e309" + close},
            {"inf", std::string(field.unreadable) + open + "inf" + close},
            {"nan", std::string(field.unreadable) + open + "nan" + close},
            {"-0", ""},
            {"0", ""},
        };
        for (const Case& c : sheetCases) {
            SCOPED_TRACE(c.cell);
            const ImportPreview p = previewImport(header + before + field.sheetRow(c.cell) + after, {}, {});
            ASSERT_TRUE(p.ok());
            // found counts every data row, whether it is rejected or imported.
            EXPECT_EQ(p.found, 3);
            if (c.reason.empty()) {
                EXPECT_TRUE(p.rejected.empty());
                EXPECT_EQ(p.toImport.size(), 3u);
                continue;
            }
            ASSERT_EQ(p.rejected.size(), 1u);
            EXPECT_EQ(p.rejected[0].line, 3);
            EXPECT_EQ(p.rejected[0].reason, c.reason);
            EXPECT_EQ(p.toImport.size(), 2u);
        }

        // The export writes non-finite values as "inf", "-inf" and "nan", and its own format reads
        // them back, so here the refusal is "not finite" with the written text rather than
        // "unreadable".
        const struct {
            double value;
            std::string reason;
        } exportCases[] = {
            {-5.0, field.name + negative + open + "-5" + close},
            {std::numeric_limits<double>::infinity(), field.name + notFinite + open + "inf" + close},
            {-std::numeric_limits<double>::infinity(), field.name + notFinite + open + "-inf" + close},
            {std::numeric_limits<double>::quiet_NaN(), field.name + notFinite + open + "nan" + close},
            {-0.0, ""},
        };
        for (const auto& c : exportCases) {
            SCOPED_TRACE(c.value);
            FuelRecord good;
            good.odometer = 1000;
            good.litres = 30;
            good.amount = 240;
            good.unitPrice = 8;
            FuelRecord bad = good;
            bad.date = 1;
            field.set(bad, c.value);
            const ImportPreview p = previewImport(exportLog({good, bad}), {}, {});
            ASSERT_EQ(p.format, ImportFormat::TankoraExport);
            if (c.reason.empty()) {
                // A negative zero is zero: imported, and kept bit for bit.
                ASSERT_EQ(p.toImport.size(), 2u);
                const FuelRecord& back = p.toImport[1];
                // The other three fields are nonzero, so a count of one means that the tested
                // field came back as a zero still carrying its sign.
                int negativeZeros = 0;
                for (double v : {back.odometer, back.litres, back.amount, back.unitPrice})
                    negativeZeros += v == 0 && std::signbit(v) ? 1 : 0;
                EXPECT_EQ(negativeZeros, 1);
                continue;
            }
            ASSERT_EQ(p.rejected.size(), 1u);
            EXPECT_EQ(p.rejected[0].line, 3);
            EXPECT_EQ(p.rejected[0].reason, c.reason);
        }
    }
    // Our own export overflowing in its text, as a sheet program may leave it.
    FuelRecord big;
    // exportLog writes this value as "1e+308", which the find below relies on. The replacement
    // makes it "1e309", beyond a double, so the own-format reader refuses the row instead of
    // taking it as infinity.
    big.odometer = 1e308;
    std::string text = exportLog({big});
    text.replace(text.find("1e+308"), 6, "1e309");
    const ImportPreview overflow = previewImport(text, {}, {});
    ASSERT_EQ(overflow.rejected.size(), 1u);
    EXPECT_EQ(overflow.rejected[0].reason, std::string(kBadOdometer) + open + "1e309" + close);
}

TEST(ImportValues, AValueTheUnitsMakeInfiniteIsRejected) {
    ImportSettings miles;
    miles.distanceUnit = DistanceUnit::Miles;
    // In miles, 1.7e308 times 1.609344 exceeds a double, so the row is refused as out of range
    // after the conversion. The second row's 4000 miles become 6437.376 km, kept as 6437.4.
    const ImportPreview p = previewImport(
        "date,odometer,litres,amount\n2024-01-10,1.7e308,30,240\n2024-01-11,4000,30,240\n", miles, {});
    ASSERT_EQ(p.rejected.size(), 1u);
    EXPECT_EQ(p.rejected[0].line, 2);
    EXPECT_EQ(p.rejected[0].reason, gbk("里程表读数超出范围"));
    ASSERT_EQ(p.toImport.size(), 1u);
    EXPECT_DOUBLE_EQ(p.toImport[0].odometer, roundTo(4000 * 1.609344, 1));

    // Litres worked out as volume times price.
    const ImportPreview product =
        previewImport("date,odometer,litres,price\n2024-01-10,4000,1e200,1e200\n", {}, {});
    ASSERT_EQ(product.rejected.size(), 1u);
    EXPECT_EQ(product.rejected[0].reason, gbk("金额超出范围"));
}

TEST(ImportValues, RejectionsFromReadingAndFromValuesAreListedInLineOrder) {
    const std::string file =
        "date,odometer,litres,amount\n"
        "2024-01-10,-1,30,240\n"
        "2024-01-11,4000,abc,240\n"
        "2024-01-12,4100,-30,240\n"
        "2024-01-13,4200,30,240\n";
    const ImportPreview p = previewImport(file, {}, {});
    ASSERT_EQ(p.rejected.size(), 3u);
    EXPECT_EQ(p.rejected[0].line, 2);
    EXPECT_EQ(p.rejected[1].line, 3);
    EXPECT_EQ(p.rejected[2].line, 4);
    EXPECT_EQ(p.toImport.size(), 1u);
}

// A trailing 号 or #, in either width, is dropped, together with a following 汽油 or 柴油 and the
// surrounding spaces, when what is left is a grade of digits, optionally after a minus or an E.
// Any other text is kept as written.
TEST(ImportValues, FuelTypesAreKeptAsTheirGrade) {
    const struct {
        const char* written;
        const char* kept;
    } cases[] = {
        {"92号", "92"},
        {"92#", "92"},
        {"92号汽油", "92"},
        {"95#汽油", "95"},
        {"0号柴油", "0"},
        {"0#柴油", "0"},
        {"0#", "0"},
        {"E92#", "E92"},
        {"98＃", "98"},
        {" 95号 ", "95"},
        {"-10号柴油", "-10"},
        {"-20#", "-20"},
        // Other texts as written.
        {"92", "92"},
        {"92汽油", "92汽油"},
        {"柴油", "柴油"},
        {"号", "号"},
        {"#", "#"},
        {"-#", "-#"},
        {"E-10#", "E-10#"},
        {"E10", "E10"},
        {"Super 95#", "Super 95#"},
        {"高标号", "高标号"},
        {"95号,优质", "95号,优质"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalisedFuelType(gbk(c.written)), gbk(c.kept)) << c.written;
    }
    // From another logbook's file, and the preview's own fuel type stays as typed.
    ImportSettings settings;
    // Rows with an empty fuel type cell take this setting as typed, not normalised, while a cell
    // from the file is normalised: "0#柴油" becomes "0".
    settings.fuelType = gbk("92号");
    const ImportPreview sheet = previewImport(
        gbk("日期,里程表读数,加油量,金额,燃油类型\n2024-01-10,4000,30,240,0#柴油\n2024-01-11,4100,30,240,\n"),
        settings, {});
    ASSERT_EQ(sheet.toImport.size(), 2u);
    EXPECT_EQ(sheet.toImport[0].fuelType, "0");
    EXPECT_EQ(sheet.toImport[1].fuelType, gbk("92号"));
    // Our own export brings back what the log held, bit for bit.
    FuelRecord stored;
    // The own export's fuel types are not normalised on import.
    stored.fuelType = gbk("92号汽油");
    const ImportPreview own = previewImport(exportLog({stored}), {}, {});
    ASSERT_EQ(own.toImport.size(), 1u);
    EXPECT_EQ(own.toImport[0].fuelType, gbk("92号汽油"));
}

}  // namespace
}  // namespace tankora
