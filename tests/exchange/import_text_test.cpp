#include <gtest/gtest.h>

#include "exchange/csv_table.h"
#include "exchange/import_text.h"
#include "exchange_test_support.h"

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

TEST(ImportText, Utf8ValidityRefusesOverlongAndSurrogates) {
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("\xe6\x97\xa5"));
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));          // overlong "/"
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));      // a surrogate
    EXPECT_FALSE(isValidUtf8("\xe6\x97"));          // cut short
    EXPECT_FALSE(isValidUtf8(gbk("日期")));          // GBK bytes
}

TEST(CsvTable, QuotedSeparatorsQuotesAndLineBreaksKeepLineNumbers) {
    const std::string text =
        "a,b,c\r\n"
        "\r\n"
        "1,\"x, y\",\"say \"\"hi\"\"\"\r\n"
        "2,\"two\nlines\",z\n"
        "  3 , last ,\n"
        "4,\"open";
    const std::vector<CsvRow> rows = readCsv(text, ',').rows;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].line, 1);
    EXPECT_EQ(rows[1].line, 3);
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"1", "x, y", "say \"hi\""}));
    EXPECT_EQ(rows[2].line, 4);
    EXPECT_EQ(rows[2].cells[1], "two\nlines");
    EXPECT_EQ(rows[3].line, 6);
    EXPECT_EQ(rows[3].cells, (std::vector<std::string>{"3", "last", ""}));
    EXPECT_EQ(rows[4].line, 7);
    EXPECT_EQ(rows[4].cells, (std::vector<std::string>{"4", "open"}));
}

TEST(CsvTable, AFileOfMoreCellsThanAnyLogbookIsNotHeldInMemory) {
    const std::string commas(kMaxCsvCells + 10, ',');
    const CsvTable table = readCsv(commas, ',');
    EXPECT_FALSE(table.complete);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(readCsv("a,b\n1,2\n", ',').complete);
}

TEST(CsvTable, SeparatorIsTheOneThatSplitsTheHeader) {
    EXPECT_EQ(guessSeparator("a;b;c\n1,5;2;3"), ';');
    EXPECT_EQ(guessSeparator("\n\na\tb\tc"), '\t');
    EXPECT_EQ(guessSeparator("\"a;b\",c"), ',');
    EXPECT_EQ(guessSeparator("single"), ',');
}

TEST(CsvTable, CellsAreQuotedOnlyWhenTheyNeedIt) {
    EXPECT_EQ(csvCell("95"), "95");
    EXPECT_EQ(csvCell("a,b"), "\"a,b\"");
    EXPECT_EQ(csvCell("say \"hi\""), "\"say \"\"hi\"\"\"");
    const std::vector<CsvRow> back = readCsv(csvCell("x,\"y\"\nz") + "\n", ',').rows;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].cells[0], "x,\"y\"\nz");
}

}  // namespace
}  // namespace tankora
