// The companion's texts: the values filled in, the answers that mean yes, one message
// per kind of store failure, and the terminal width that lines its tables up.
#include "cli/cli_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "cli/aligned_table.h"
#include "cli/display_width.h"
#include "cli/store_failure_text.h"

namespace tankora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(CliTexts, ValuesAreFilledInOrderAndOtherPercentSignsStay) {
    EXPECT_EQ(filled("已导入 %1 条记录到 %2。", {"3", "/tmp/car.mdb"}), "已导入 3 条记录到 /tmp/car.mdb。");
    EXPECT_EQ(filled("%2 %1 %2", {"a", "b"}), "b a b");
    EXPECT_EQ(filled("100% %1 %3 %", {"x"}), "100% x %3 %");  // no third value: the mark stays
    EXPECT_EQ(filled("%1", {"%2"}), "%2");                    // a value is never filled in again
}

TEST(CliTexts, AnswersThatMeanYes) {
    struct Answer {
        const char* typed;
        bool yes;
    };
    const Answer answers[] = {
        {"是", true},        {"y", true},           {"Y", true},   {"yes", true},    {"Yes", true},
        {"YES", true},       {" 是 ", true},        {"y\r", true}, {"\tyes ", true}, {"", false},
        {"n", false},        {"N", false},          {"no", false}, {"否", false},    {"不", false},
        {"是的", false},     {"yes please", false}, {"yy", false}, {"ye", false},    {"y es", false},
        {"\xe6\x98", false}, {"1", false},          {" ", false},
    };
    for (const Answer& a : answers) EXPECT_EQ(isYesAnswer(a.typed), a.yes) << "[" << a.typed << "]";
}

TEST(CliTexts, EachStoreFailureHasItsOwnMessageNamingTheLog) {
    const std::string log = "/home/u/.local/share/Ravelt/Tankora/car.mdb";
    std::set<std::string> seen;
    for (int kind = static_cast<int>(StoreFailure::None); kind <= static_cast<int>(StoreFailure::CopyFailed);
         ++kind) {
        const auto failure = static_cast<StoreFailure>(kind);
        const std::string text = storeFailureText(failure, log);
        SCOPED_TRACE(text);
        EXPECT_TRUE(seen.insert(text).second) << "a message said for two kinds of failure";
        if (failure != StoreFailure::EmptyPath) {
            EXPECT_THAT(text, HasSubstr(log));
        }
        EXPECT_THAT(text, Not(HasSubstr("%")));
        // Only a file whose header is not ours is called no log of ours.
        if (failure != StoreFailure::BadHeader) {
            EXPECT_THAT(text, Not(HasSubstr("这不是")));
        }
    }
    EXPECT_EQ(seen.size(), 20u);  // every kind, None among them
}

TEST(CliTexts, ARefusedRepairSaysTheLogIsUntouchedWhyAndWhereTheCopiesAre) {
    const std::string text = storeFailureText(StoreFailure::CopyFailed, "/data/Tankora/car.mdb");
    EXPECT_THAT(text, HasSubstr("原封未动"));
    EXPECT_THAT(text, HasSubstr("无法先在 /data/Tankora/backups 保存一份副本"));
    EXPECT_THAT(text, HasSubstr("已有的副本在 /data/Tankora/backups"));
    EXPECT_THAT(text, HasSubstr("请不要删除它"));

    EXPECT_THAT(storeFailureText(StoreFailure::NewerVersion, "/data/car.mdb"), HasSubstr("较新版本"));
    EXPECT_THAT(storeFailureText(StoreFailure::WrittenNotSynced, "/data/car.mdb"), HasSubstr("请检查磁盘"));
    // A relative log keeps its copies beside it, named in full.
    EXPECT_EQ(keptCopiesFolderOf("car.mdb").front(), '/');
    EXPECT_THAT(keptCopiesFolderOf("car.mdb"), ::testing::EndsWith("/backups"));
}

TEST(DisplayWidth, CountsTerminalColumns) {
    struct Width {
        const char* name;
        std::string text;
        std::size_t columns;
    };
    const Width widths[] = {
        {"empty", "", 0},
        {"ASCII", "serial 32150.5", 14},
        {"CJK", "里程表读数", 10},
        {"mixed", "95号", 4},
        {"fullwidth punctuation", "（必需）：", 10},
        {"fullwidth letters", "ＡＢ", 4},
        {"halfwidth katakana", "ｶﾀ", 2},
        {"Hangul syllables", "한글", 4},
        {"Latin with a combining acute", "e\xcc\x81t\xc3\xa9", 3},  // e + U+0301, t, é
        {"zero-width space",
         "a\xe2\x80\x8b"
         "b",
         2},
        {"emoji", "\xf0\x9f\x9a\x97", 2},  // U+1F697 automobile
        {"ambiguous width stays narrow", "≤°", 2},
        {"control characters", "a\tb\x01", 2},
        {"a lone continuation byte", "\x80", 1},
        {"a cut three-byte character", "\xe9\x87", 1},
        {"an overlong encoding", "\xc0\xaf", 2},
        {"GBK bytes are no UTF-8", "\xc0\xef\xb3\xcc", 3},  // c0 | ef b3 | cc
        {"a surrogate encoded", "\xed\xa0\x80", 3},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 4},
        {"a NUL byte", std::string("a\0b", 3), 2},
    };
    for (const Width& w : widths) EXPECT_EQ(displayWidth(w.text), w.columns) << w.name;
}

TEST(DisplayWidth, AHugeTextIsWalkedToTheEnd) {
    const std::string text = std::string(3'000'000, 'a') + std::string(1'000'000, '\xe9');
    EXPECT_EQ(displayWidth(text), 4'000'000u);
}

TEST(AlignedTable, ColumnsLineUpByDisplayWidth) {
    const std::string table =
        alignedTable({{"序号", "燃油类型", "金额"}, {"1", "95号", "305.6"}, {"12", "E10", "4"}},
                     {Align::Right, Align::Left, Align::Right});
    EXPECT_EQ(table,
              "序号  燃油类型   金额\n"
              "   1  95号      305.6\n"
              "  12  E10           4\n");
    // A short row is filled with empty cells; no line ends in blanks.
    EXPECT_EQ(alignedTable({{"年份", "油费"}, {"2024年"}}, {}), "年份    油费\n2024年\n");
    EXPECT_EQ(alignedTable({}, {}), "");
}

}  // namespace
}  // namespace tankora
