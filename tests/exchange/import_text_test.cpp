#include <gtest/gtest.h>

#include "exchange/csv_table.h"
#include "exchange/import_text.h"
#include "exchange_test_support.h"
#include "text/gbk_codec.h"

namespace tankora {
namespace {

using testing::gbk;

TEST(ImportText, EncodingByBomThenUtf8ThenGbk) {
    const std::string text = "日期,加油量\n";
    const std::string gbkText = gbk(text);
    std::string utf16le = "\xff\xfe";
    std::string utf16be = "\xfe\xff";
    for (char32_t c : U"日期,加油量\n") {
        if (c == 0) break;
        utf16le += static_cast<char>(c & 0xFF);
        utf16le += static_cast<char>(c >> 8);
        utf16be += static_cast<char>(c >> 8);
        utf16be += static_cast<char>(c & 0xFF);
    }
    struct Case {
        std::string bytes;
        SourceEncoding encoding;
    };
    const Case cases[] = {
        {text, SourceEncoding::Utf8},
        {"\xef\xbb\xbf" + text, SourceEncoding::Utf8WithBom},
        {utf16le, SourceEncoding::Utf16LittleEndian},
        {utf16be, SourceEncoding::Utf16BigEndian},
        {gbkText, SourceEncoding::Gbk},
    };
    for (const Case& c : cases) {
        const ImportText decoded = decodeImportFile(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(decoded.gbk, gbkText);
    }
}

TEST(ImportText, AsciiIsTakenAsItIsConvertedFromUtf8) {
    // Every ASCII byte, the zero byte and DEL among them, then the common control bytes
    // alone: GBK has them all as they are.
    std::string everyByte;
    for (int c = 0; c < 0x80; ++c) everyByte += static_cast<char>(c);
    const std::string cases[] = {everyByte, std::string("a\0b", 3), "\t\r\n", "date,odometer\n"};
    for (const std::string& bytes : cases) {
        const ImportText decoded = decodeImportFile(bytes);
        EXPECT_EQ(decoded.encoding, SourceEncoding::Utf8);
        EXPECT_EQ(decoded.gbk, utf8ToGbk(bytes));
        EXPECT_EQ(decoded.gbk, bytes);
    }
}

TEST(ImportText, Utf8ValidityRefusesOverlongAndSurrogates) {
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("\xe6\x97\xa5"));
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));      // overlong "/"
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));  // a surrogate
    EXPECT_FALSE(isValidUtf8("\xe6\x97"));      // cut short
    EXPECT_FALSE(isValidUtf8(gbk("日期")));     // GBK bytes
}

TEST(CsvTable, QuotedSeparatorsQuotesAndLineBreaksKeepLineNumbers) {
    const std::string text =
        "a,b,c\r\n"
        "\r\n"
        "1,\"x, y\",\"say \"\"hi\"\"\"\r\n"
        "2,\"two\nlines\",z\n"
        "  3 , last ,\n"
        "4,\"open\r"
        "5,\"six\",7";
    const std::vector<CsvRow> rows = readCsv(text, ',').rows;
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].line, 1);
    EXPECT_EQ(rows[1].line, 3);
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"1", "x, y", "say \"hi\""}));
    EXPECT_EQ(rows[2].line, 4);
    EXPECT_EQ(rows[2].cells[1], "two\nlines");
    EXPECT_EQ(rows[3].line, 6);
    EXPECT_EQ(rows[3].cells, (std::vector<std::string>{"3", "last", ""}));
    EXPECT_EQ(rows[4].line, 7);  // a quote that never closes
    EXPECT_EQ(rows[4].problem, CsvRowProblem::UnclosedQuote);
    EXPECT_TRUE(rows[4].cells.empty());
    EXPECT_EQ(rows[5].line, 8);  // after a lone CR
    EXPECT_EQ(rows[5].cells, (std::vector<std::string>{"5", "six", "7"}));
}

TEST(CsvTable, AnUnclosedQuoteEndsWhereALineReadsAsARowOfItsOwn) {
    const std::string text =
        "a,b,c\n"
        "1,\"x,y\n"        // opens a quote
        "still, inside\n"  // two cells: less than a row
        "2,p,q\n"          // three: a row of its own
        "3,\"r\nr\",s\n";  // a quoted line break that closes
    const std::vector<CsvRow> rows = readCsv(text, ',').rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].line, 2);
    EXPECT_EQ(rows[1].problem, CsvRowProblem::UnclosedQuote);
    EXPECT_EQ(rows[2].line, 4);
    EXPECT_EQ(rows[2].cells, (std::vector<std::string>{"2", "p", "q"}));
    EXPECT_EQ(rows[3].line, 5);
    EXPECT_EQ(rows[3].cells, (std::vector<std::string>{"3", "r\nr", "s"}));
}

TEST(CsvTable, QuotesThatRunToTheEndGiveBackTheirLinesLinearly) {
    // Every line opens a quote that no later line closes: each is refused on its own,
    // and the lines after each are read again only once.
    std::string text = "a,b\n";
    for (int i = 0; i < 2000; ++i) text += "x,\"y\n";
    const std::vector<CsvRow> rows = readCsv(text, ',').rows;
    ASSERT_EQ(rows.size(), 2001u);
    for (std::size_t i = 1; i <= 2000; ++i) {
        EXPECT_EQ(rows[i].problem, CsvRowProblem::UnclosedQuote);
        EXPECT_EQ(rows[i].line, static_cast<int>(i) + 1);
    }
}

TEST(CsvTable, AZeroByteInACellRejectsItsRow) {
    const std::vector<CsvRow> rows = readCsv(std::string("a,b\n1,x\0y\n2,\"\0\"\n3,z\n", 20), ',').rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].problem, CsvRowProblem::NulByte);
    EXPECT_EQ(rows[2].problem, CsvRowProblem::NulByte);
    EXPECT_EQ(rows[3].cells, (std::vector<std::string>{"3", "z"}));
}

TEST(CsvTable, AFileOfMoreCellsThanAnyLogbookIsNotHeldInMemory) {
    const std::string commas(kMaxCsvCells + 10, ',');
    const CsvTable table = readCsv(commas, ',');
    EXPECT_EQ(table.end, CsvEnd::TooManyCells);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(readCsv("a,b\n1,2\n", ',').end, CsvEnd::Complete);
    // Exactly the most cells is still read.
    EXPECT_EQ(readCsv(std::string(kMaxCsvCells - 1, ','), ',').end, CsvEnd::Complete);
}

TEST(CsvTable, SeparatorIsTheOneThatSplitsTheHeader) {
    EXPECT_EQ(guessSeparator("a;b;c\n1,5;2;3"), ';');
    EXPECT_EQ(guessSeparator("\n\na\tb\tc"), '\t');
    EXPECT_EQ(guessSeparator("\"a;b\",c"), ',');
    EXPECT_EQ(guessSeparator("single"), ',');
    // Only separators outside quotes count; a tie goes to the comma; GBK bytes are no
    // separators.
    EXPECT_EQ(guessSeparator("\"a,b,c\";d;e"), ';');
    EXPECT_EQ(guessSeparator("\"a,\"\"b\"\",c\";d"), ';');  // doubled quotes inside
    EXPECT_EQ(guessSeparator("a,b;c"), ',');
    EXPECT_EQ(guessSeparator("\xc8\xd5\t\xc6\xda\t\xb5\xa5;x"), '\t');
}

TEST(CsvTable, CellsAreQuotedOnlyWhenTheyNeedIt) {
    EXPECT_EQ(csvCell("95"), "95");
    EXPECT_EQ(csvCell("a,b"), "\"a,b\"");
    EXPECT_EQ(csvCell("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvCell(" 95"), "\" 95\"");  // unquoted, the blank would be lost
    EXPECT_EQ(csvCell("95 "), "\"95 \"");
    const std::vector<CsvRow> back = readCsv(csvCell("x,\"y\"\nz") + "\n", ',').rows;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].cells[0], "x,\"y\"\nz");
}

}  // namespace
}  // namespace tankora
