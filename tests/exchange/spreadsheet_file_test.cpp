// Reading workbooks: the fixtures a spreadsheet program saves, sheets built part by part
// to show one rule each, and broken or hostile archives with the message each gets.
#include "exchange/spreadsheet_file.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "exchange/exchange_test_support.h"
#include "exchange/exchange_texts.h"
#include "exchange/log_import.h"
#include "exchange/spreadsheet_texts.h"

namespace tankora {
namespace {

using testing::dateOf;
using testing::exchangeFixture;
using testing::gbk;

using Parts = std::vector<std::pair<std::string, std::string>>;

// A zip archive in memory holding the parts, in order.
std::string zipOf(const Parts& parts) {
    // libzip reports creation errors through this struct; it is set up and torn down around the
    // one call that takes it.
    zip_error_t error;
    zip_error_init(&error);
    // An empty in-memory source for the archive to be written into.
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    EXPECT_NE(source, nullptr);
    // zip_open_from_source takes over the source and zip_close frees it; the extra reference kept
    // here keeps it alive past zip_close so the written bytes can still be read back.
    zip_source_keep(source);
    // ZIP_TRUNCATE starts an empty archive in the source.
    zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, nullptr);
    EXPECT_NE(zip, nullptr);
    for (const auto& [name, bytes] : parts) {
        // A freep of 0 leaves the bytes owned by the caller's parts; they must stay valid until
        // zip_close writes the archive, which happens before this function returns.
        zip_source_t* data = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        // zip_file_add returns the new entry's index, or -1 on failure; the names are stored as
        // UTF-8.
        EXPECT_GE(zip_file_add(zip, name.c_str(), data, ZIP_FL_ENC_UTF_8), 0);
    }
    // The archive exists in the source only after zip_close has written it.
    EXPECT_EQ(zip_close(zip), 0);
    std::string out;
    // The source is opened again, this time for reading from its start.
    EXPECT_EQ(zip_source_open(source), 0);
    char chunk[1 << 16];
    // zip_source_read returns 0 at the end and -1 on error; both stop the loop.
    for (zip_int64_t n; (n = zip_source_read(source, chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<std::size_t>(n));
    zip_source_close(source);
    // Drops the reference kept above, freeing the buffer.
    zip_source_free(source);
    return out;
}

// Two sheets: "a" is first in workbook order and points through rId1, "b" through rId2.
const std::string kWorkbookXml =
    R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="a" sheetId="1" r:id="rId1"/><sheet name="b" sheetId="2" r:id="rId2"/></sheets>)"
    R"(</workbook>)";
// The relationships list rId2 first and map it to sheet1.xml, while rId1 maps to first.xml. A
// reader that took the first relationship, or went by file name, would land on the wrong sheet.
const std::string kRelsXml = R"(<Relationships><Relationship Id="rId2" Target="worksheets/sheet1.xml"/>)"
                             R"(<Relationship Id="rId1" Target="worksheets/first.xml"/></Relationships>)";

std::string sheetXml(const std::string& rows) {
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

// A workbook whose first sheet (in workbook order, not by file name) holds `rows`; the
// second sheet must never be read.
Parts workbookParts(const std::string& rows, const std::string& sharedStrings = {},
                    const std::string& styles = {}, const std::string& workbook = kWorkbookXml) {
    // sheet1.xml, which belongs to the second sheet, holds a "wrong sheet" cell, so reading it
    // shows up in any expected rows.
    Parts parts{{"xl/workbook.xml", workbook},
                {"xl/_rels/workbook.xml.rels", kRelsXml},
                {"xl/worksheets/first.xml", sheetXml(rows)},
                {"xl/worksheets/sheet1.xml",
                 sheetXml(R"(<row r="1"><c t="inlineStr"><is><t>wrong sheet</t></is></c></row>)")}};
    // Shared strings and styles are added only when given, so the other cases run on a workbook
    // without them.
    if (!sharedStrings.empty()) parts.push_back({"xl/sharedStrings.xml", sharedStrings});
    if (!styles.empty()) parts.push_back({"xl/styles.xml", styles});
    return parts;
}

// Pairs each row's sheet row number with its cells, to compare whole books against a list.
std::vector<std::pair<int, std::vector<std::string>>> rowsOf(const WorkbookRows& book) {
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    for (const CsvRow& row : book.rows) rows.push_back({row.line, row.cells});
    return rows;
}

// Only a complete signature counts: "PK" followed by CSV text, a BOM and Chinese header, the first
// three bytes of the .xls signature, or no bytes at all are all None.
TEST(WorkbookKind, IsToldByTheFirstBytes) {
    const struct {
        std::string bytes;
        WorkbookKind kind;
    } cases[] = {
        {std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + "rest", WorkbookKind::Xls},
        {std::string("PK\x03\x04", 4), WorkbookKind::Xlsx},
        {std::string("PK\x05\x06", 4), WorkbookKind::Xlsx},
        {"PK,odometer\r\n", WorkbookKind::None},
        {"\xef\xbb\xbf"
         "日期,里程\r\n",
         WorkbookKind::None},
        {std::string("\xd0\xcf\x11", 3), WorkbookKind::None},
        {"", WorkbookKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(workbookKind(c.bytes), c.kind) << c.bytes;
}

// The same hand-kept sheet as three programs save it. The .xlsx writer keeps 16 digits of
// a number, the .xls the whole double; the .xls holds booleans as numbers.
TEST(ReadWorkbook, FixturesComeOutAsTheirCsvWould) {
    // The header mixes ASCII and full-width brackets, as the fixtures were saved.
    const std::vector<std::string> header{"日期", "里程表读数(公里)", "加油量（升）", "金额",
                                          "单价", "燃油类型",         "加满"};
    // Row 4 of each sheet is empty and gives no row, so the line numbers jump from 3 to 5: they
    // are the sheet's row numbers, not a count of rows read.
    const struct {
        const char* file;
        std::vector<std::pair<int, std::vector<std::string>>> rows;
    } cases[] = {
        {"sheet_workbook.xlsx",
         {{1, header},
          {2, {"2024-03-07 23:59:59", "123456.7", "40.33", "301.2", "7.468", "92号", "TRUE"}},
          {3, {"2024-03-20", "123900.1", "0.1", "0.3", "", "E92", "FALSE"}},
          {5,
           {"2024-04-01 06:05:00", "1234567.891234568", "35", "260", "7.428571428571429", "0号柴油",
            "TRUE"}}}},
        {"sheet_inline.xlsx",
         {{1, header},
          {2, {"2024-03-07 23:59:59", "123456.7", "40.33", "301.2", "7.468", "92号", "TRUE"}},
          {3, {"2024-03-20", "123900.1", "0.1", "0.3", "", "E92", "FALSE"}},
          {5,
           {"2024-04-01 06:05:00", "1234567.891234568", "35", "260", "7.428571428571429", "0号柴油",
            "TRUE"}}}},
        {"sheet_workbook.xls",
         {{1, header},
          {2, {"2024-03-07 23:59:59", "123456.7", "40.33", "301.2", "7.468", "92号", "1"}},
          {3, {"2024-03-20", "123900.1", "0.1", "0.30000000000000004", "", "E92", "0"}},
          {5,
           {"2024-04-01 06:05:00", "1234567.8912345679", "35", "260", "7.428571428571429", "0号柴油", "1"}}}},
        {"fuelly_web.xlsx",
         {{1, {"car_name", "odometer", "litres", "price", "fuelup_date", "missed_fuelup", "partial_fuelup"}},
          {2, {"Golf", "12100", "30.12", "7.9", "2024-02-05", "1", "0"}},
          {3, {"Golf", "12600", "36", "7.85", "2024-02-20", "0", "1"}}}},
    };
    for (const auto& c : cases) {
        const WorkbookRows book = readWorkbook(exchangeFixture(c.file));
        ASSERT_TRUE(book.ok()) << c.file << ": " << book.failure;
        EXPECT_EQ(rowsOf(book), c.rows) << c.file;
    }
}

// The workbooks go through the whole import: their rows are matched to a format by the header,
// exactly as CSV rows are.
TEST(ReadWorkbook, WorkbooksImportInTheFormatTheirHeaderShows) {
    const struct {
        const char* file;
        ImportFormat format;
        double lastOdometer;
        double secondAmount;
    } cases[] = {
        {"sheet_workbook.xlsx", ImportFormat::Spreadsheet, 1234567.891234568, 0.3},
        {"sheet_inline.xlsx", ImportFormat::Spreadsheet, 1234567.891234568, 0.3},
        {"sheet_workbook.xls", ImportFormat::Spreadsheet, 1234567.8912345679, 0.30000000000000004},
    };
    for (const auto& c : cases) {
        const ImportPreview preview = previewImport(exchangeFixture(c.file), {}, {});
        ASSERT_TRUE(preview.ok()) << c.file;
        EXPECT_EQ(preview.format, c.format) << c.file;
        EXPECT_TRUE(preview.rejected.empty()) << c.file;
        ASSERT_EQ(preview.toImport.size(), 3u) << c.file;
        const FuelRecord& first = preview.toImport[0];
        EXPECT_EQ(first.date, dateOf(2024, 3, 7, 23, 59, 59)) << c.file;
        EXPECT_EQ(first.fuelType, gbk("92")) << c.file;  // the grade, as the list adds 号
        EXPECT_EQ(first.unitPrice, 7.468) << c.file;
        EXPECT_TRUE(first.fullTank) << c.file;
        EXPECT_EQ(preview.toImport[1].date, dateOf(2024, 3, 20)) << c.file;
        EXPECT_EQ(preview.toImport[1].amount, c.secondAmount) << c.file;
        EXPECT_FALSE(preview.toImport[1].fullTank) << c.file;
        EXPECT_EQ(preview.toImport[2].date, dateOf(2024, 4, 1, 6, 5)) << c.file;
        EXPECT_EQ(preview.toImport[2].odometer, c.lastOdometer) << c.file;
        EXPECT_EQ(preview.toImport[2].fuelType, gbk("0")) << c.file;
    }
    // In the Fuelly sheet, the second row has partial_fuelup 1, so it imports as not full.
    const ImportPreview fuelly = previewImport(exchangeFixture("fuelly_web.xlsx"), {}, {});
    ASSERT_TRUE(fuelly.ok());
    EXPECT_EQ(fuelly.format, ImportFormat::FuellyWeb);
    ASSERT_EQ(fuelly.toImport.size(), 2u);
    EXPECT_EQ(fuelly.toImport[1].odometer, 12600);
    EXPECT_FALSE(fuelly.toImport[1].fullTank);
}

// The cellXfs list is indexed by a cell's s attribute: s=1 gives built-in format 14, s=2 built-in
// 2, s=3 to s=6 the custom formats 164 to 167, and s=7 built-in 31. A style past the list, such as
// 99, has no format.
const std::string kStyles =
    R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="[Red]0.00"/><numFmt numFmtId="165" formatCode="h:mm"/>)"
    R"(<numFmt numFmtId="166" formatCode="&quot;day&quot; 0"/><numFmt numFmtId="167" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>)"
    R"(</numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="2"/><xf numFmtId="164"/>)"
    R"(<xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/><xf numFmtId="31"/></cellXfs></styleSheet>)";

// The date case, traced: 45358 with s=1 is 2024-03-07; with s=2, or with [Red]0.00 at s=3, it
// stays a number. 0.5 at h:mm is 12:00:00, and 7 under the quoted "day" stays 7. 45358.75 at s=6
// keeps its quarter day as 18:00:00. Under a date style, -1 and 99999999 stay numbers, while 1 is
// 1900-01-01.
TEST(ReadWorkbook, CellsFollowTheirTypeStyleAndPlace) {
    const struct {
        const char* what;
        std::string rows;
        std::string sharedStrings;
        std::vector<std::pair<int, std::vector<std::string>>> expected;
    } cases[] = {
        {"a gap keeps its column's place; a cell without a reference takes the next one",
         R"(<row r="2"><c r="B2"><v>1</v></c><c><v>2</v></c><c r="E2"><v>3</v></c></row>)",
         {},
         {{2, {"", "1", "2", "", "3"}}}},
        {"rows without a number follow the one before; empty rows give nothing",
         R"(<row r="3"><c r="A3"><v>1</v></c></row><row><c r="A4"><v>2</v></c></row><row r="9"/>)"
         R"(<row r="10"><c r="A10" s="2"/></row>)",
         {},
         {{3, {"1"}}, {4, {"2"}}}},
        {"rows out of order come in sheet order",
         R"(<row r="5"><c r="A5"><v>5</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)",
         {},
         {{2, {"2"}}, {5, {"5"}}}},
        {"shared strings: plain, in runs, phonetic guides left out, an index past the table empty",
         R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>)"
         R"(<c r="D1" t="s"><v>7</v></c><c r="E1" t="s"><v>-1</v></c><c r="F1" t="s"><v>0</v></c></row>)",
         R"(<sst><si><t>92号</t></si><si><r><t>加</t></r><r><t xml:space="preserve">满 </t></r></si>)"
         R"(<si><t>油</t><rPh><t>you</t></rPh></si></sst>)",
         {{1, {"92号", "加满 ", "油", "", "", "92号"}}}},
        {"inline strings, formula texts, errors and booleans",
         R"(<row r="1"><c r="A1" t="inlineStr"><is><r><t>a&amp;</t></r><r><t>b</t></r></is></c>)"
         R"(<c r="B1" t="str"><f>A1</f><v>x</v></c><c r="C1" t="e"><v>#DIV/0!</v></c>)"
         R"(<c r="D1" t="b"><v>1</v></c><c r="E1" t="b"><v>0</v></c></row>)",
         {},
         {{1, {"a&b", "x", "#DIV/0!", "TRUE", "FALSE"}}}},
        {"numbers at full precision, whatever form the file writes them in",
         R"(<row r="1"><c r="A1"><v>1E-3</v></c><c r="B1"><v>0.30000000000000004</v></c><c r="C1"><v>1e22</v></c>)"
         R"(<c r="D1"><v>-0</v></c><c r="E1"><v> 12 </v></c><c r="F1"><v>12abc</v></c></row>)",
         {},
         {{1, {"0.001", "0.30000000000000004", "1e+22", "-0", "12", "12abc"}}}},
        {"date formats built in, custom and Chinese; other formats stay numbers",
         R"(<row r="1"><c r="A1" s="1"><v>45358</v></c><c r="B1" s="2"><v>45358</v></c><c r="C1" s="3"><v>45358.5</v></c>)"
         R"(<c r="D1" s="4"><v>0.5</v></c><c r="E1" s="5"><v>7</v></c><c r="F1" s="6"><v>45358.75</v></c>)"
         R"(<c r="G1" s="7"><v>45358</v></c><c r="H1" s="99"><v>45358</v></c><c r="I1" s="1"><v>-1</v></c>)"
         R"(<c r="J1" s="1"><v>1</v></c><c r="K1" s="1"><v>99999999</v></c></row>)",
         {},
         {{1,
           {"2024-03-07", "45358", "45358.5", "12:00:00", "7", "2024-03-07 18:00:00", "2024-03-07", "45358",
            "-1", "1900-01-01", "99999999"}}}},
    };
    // Every case uses the same styles, so the s attributes in the rows refer to the list in
    // kStyles.
    for (const auto& c : cases) {
        const WorkbookRows book = readWorkbook(zipOf(workbookParts(c.rows, c.sharedStrings, kStyles)));
        ASSERT_TRUE(book.ok()) << c.what << ": " << book.failure;
        EXPECT_EQ(rowsOf(book), c.expected) << c.what;
    }
}

// The names carry an x: prefix and the relationship attribute uses rel: rather than r:, so the
// reader must go by local names. The target is absolute from the archive root, and with date1904
// the date serial 0 is 1904-01-01.
TEST(ReadWorkbook, ReadsPrefixedNamesAbsoluteTargetsAndThe1904DateSystem) {
    const Parts parts{
        {"xl/workbook.xml",
         R"(<x:workbook xmlns:x="main" xmlns:rel="rels"><x:workbookPr date1904="1"/>)"
         R"(<x:sheets><x:sheet name="a" sheetId="1" rel:id="r7"/></x:sheets></x:workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="r7" Target="/xl/worksheets/data.xml"/></Relationships>)"},
        {"xl/styles.xml", kStyles},
        {"xl/worksheets/data.xml",
         R"(<x:worksheet xmlns:x="main"><x:sheetData><x:row r="1"><x:c r="A1" s="1"><x:v>0</x:v></x:c>)"
         R"(<x:c r="B1" t="inlineStr"><x:is><x:t>b</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)"},
    };
    const WorkbookRows book = readWorkbook(zipOf(parts));
    ASSERT_TRUE(book.ok()) << book.failure;
    EXPECT_EQ(rowsOf(book),
              (std::vector<std::pair<int, std::vector<std::string>>>{{1, {"1904-01-01", "b"}}}));
}

// Serials 59 and 61 lie either side of serial 60, which the 1900 system counts as a 29 February
// 1900 that the calendar lacks, so 61 is 1 March. In the 1904 system the same day is 1462 less:
// 45358 - 43896 = 1462.
TEST(SheetDates, SerialsAndFormatCodes) {
    const struct {
        double serial;
        bool date1904;
        double date;
    } serials[] = {
        {1, false, dateOf(1900, 1, 1)},  {59, false, dateOf(1900, 2, 28)},
        {61, false, dateOf(1900, 3, 1)}, {45358.75, false, dateOf(2024, 3, 7, 18)},
        {0, true, dateOf(1904, 1, 1)},   {43896, true, dateOf(2024, 3, 7)},
    };
    for (const auto& s : serials) EXPECT_EQ(dateOfSheetSerial(s.serial, s.date1904), s.date) << s.serial;

    // A code is a date only through date or time letters outside quotes, brackets and backslash
    // escapes. [Red] and [$-804] are skipped, [h] counts as hours, and "0.0\d" escapes its d.
    const struct {
        const char* code;
        bool date;
    } codes[] = {
        {"yyyy-mm-dd", true},       {"h:mm AM/PM", true},
        {"[h]:mm", true},           {"d-mmm", true},
        {"General", false},         {"0.00", false},
        {"[Red]#,##0", false},      {"\"day\" 0", false},
        {"0.0\\d", false},          {"[$-804]yyyy\"年\"m\"月\"", true},
        {"#,##0_);(#,##0)", false}, {"\"unclosed", false},
    };
    for (const auto& c : codes) EXPECT_EQ(isDateFormatCode(c.code), c.date) << c.code;
}

// Builds `times` copies of text back to back.
std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Each broken or hostile workbook gets its own plain message, through the import too, and
// nothing is read from it.
TEST(ReadWorkbook, BrokenAndHostileWorkbooksAreRefusedWithTheirReason) {
    const std::string good = exchangeFixture("sheet_workbook.xlsx");
    Parts tooMany;
    // The loop runs to kMaxWorkbookEntries inclusive, giving one entry more than the limit.
    for (int i = 0; i <= kMaxWorkbookEntries; ++i) tooMany.push_back({"p" + std::to_string(i), ""});
    // One mebibyte of text; shared by 70 cells, it passes the size limit although the archive
    // holds it only once.
    const std::string hugeString(1u << 20, 'x');
    const std::string xfd = R"(<c r="XFD1"><v>1</v></c>)";
    std::string wideRows;
    // Each row has one cell at column XFD, the 16384th, and a gap keeps its columns' places, so
    // each row spans 16384 cells: 70 rows make 1,146,880.
    for (int row = 1; row <= 70; ++row)
        wideRows += "<row r=\"" + std::to_string(row) + "\"><c r=\"XFD" + std::to_string(row) +
                    "\"><v>1</v></c></row>";
    const std::string sheetPart = "xl/worksheets/first.xml";
    // The empty archive is a 22-byte end record: its 4-byte signature and 18 zero bytes. The cell
    // after XFD takes the next column, XFE, and row 1048577 is one past the last.
    const struct {
        const char* what;
        std::string bytes;
        std::string failure;
    } cases[] = {
        {"a truncated archive", good.substr(0, good.size() / 2), std::string(kWorkbookDamaged)},
        {"an empty archive: its end record alone", std::string("PK\x05\x06", 4) + std::string(18, '\0'),
         std::string(kWorkbookMissingPart) + "xl/workbook.xml"},
        {"an archive that is no workbook", zipOf({{"hello.txt", "hello"}}),
         std::string(kWorkbookMissingPart) + "xl/workbook.xml"},
        {"a workbook without sheets", zipOf({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}),
         std::string(kWorkbookNoSheet)},
        {"a sheet part that is missing",
         zipOf({{"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRelsXml}}),
         std::string(kWorkbookMissingPart) + sheetPart},
        {"bad XML in the sheet",
         zipOf({{"xl/workbook.xml", kWorkbookXml},
                {"xl/_rels/workbook.xml.rels", kRelsXml},
                {sheetPart, "<worksheet><sheetData><row>"}}),
         std::string(kWorkbookBadXml) + sheetPart},
        {"bad XML in the workbook", zipOf({{"xl/workbook.xml", "<workbook><sheets"}}),
         std::string(kWorkbookBadXml) + "xl/workbook.xml"},
        {"bad XML in the shared strings", zipOf(workbookParts("", "<sst><si>")),
         std::string(kWorkbookBadXml) + "xl/sharedStrings.xml"},
        {"a zip bomb: a small archive that unpacks past the limit",
         zipOf(workbookParts(std::string(kMaxWorkbookUnpackedBytes, ' '))), std::string(kWorkbookTooLarge)},
        {"too many entries", zipOf(tooMany), std::string(kWorkbookTooManyParts)},
        {"one shared string in so many cells that their text passes the limit",
         zipOf(workbookParts("<row r=\"1\">" + repeated(R"(<c t="s"><v>0</v></c>)", 70) + "</row>",
                             "<sst><si><t>" + hugeString + "</t></si></sst>")),
         std::string(kWorkbookTooLarge)},
        {"a cell past column XFD", zipOf(workbookParts(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")),
         std::string(kWorkbookBeyondLastCell)},
        {"a cell after one at XFD", zipOf(workbookParts("<row r=\"1\">" + xfd + "<c><v>2</v></c></row>")),
         std::string(kWorkbookBeyondLastCell)},
        {"a row past the last one", zipOf(workbookParts(R"(<row r="1048577"><c><v>1</v></c></row>)")),
         std::string(kWorkbookBeyondLastCell)},
        {"cells at XFD in many rows, past the cell limit", zipOf(workbookParts(wideRows)),
         std::string(kTooManyCells)},
        {"an .xls that is no workbook",
         std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(600, 'x'),
         std::string(kXlsUnreadable)},
        {"a truncated .xls", exchangeFixture("sheet_workbook.xls").substr(0, 1500),
         std::string(kXlsUnreadable)},
        {"an .xls on which the library writes past a buffer (it reads apart, in a child)",
         exchangeFixture("broken_library_overflow.xls"), std::string(kXlsUnreadable)},
    };
    // Each case is checked twice: readWorkbook directly, then previewImport, which must pass on
    // the same message and import nothing.
    for (const auto& c : cases) {
        const WorkbookRows book = readWorkbook(c.bytes);
        // The message is passed through gbkToUtf8 so it prints readably in the test log.
        EXPECT_EQ(book.failure, c.failure) << c.what << ": " << gbkToUtf8(book.failure);
        EXPECT_TRUE(book.rows.empty()) << c.what;
        const ImportPreview preview = previewImport(c.bytes, {}, {});
        EXPECT_EQ(preview.failure, c.failure) << c.what;
        EXPECT_TRUE(preview.toImport.empty()) << c.what;
    }
}

}  // namespace
}  // namespace tankora
