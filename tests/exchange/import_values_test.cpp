#include <gtest/gtest.h>

#include <cmath>

#include "exchange/import_values.h"
#include "exchange_test_support.h"

namespace tankora {
namespace {

using testing::dateOf;

TEST(ImportNumbers, ReadWholeCellsWithTheFilesDecimalMark) {
    struct Case {
        const char* cell;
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readNumber(c.cell, c.mark), c.expected) << c.cell;
    }
    EXPECT_EQ(readNumber("-inf", DecimalMark::Point, true), -INFINITY);
    EXPECT_TRUE(std::isnan(*readNumber("nan", DecimalMark::Point, true)));
}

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
        EXPECT_EQ(readDate(c.cell, c.order), c.expected) << c.cell;
    }
}

TEST(ImportDates, OrderIsGuessedFromTheCells) {
    EXPECT_EQ(guessDateOrder({"3/7/2024", "3/21/2024"}), DateOrder::MonthFirst);
    EXPECT_EQ(guessDateOrder({"3/7/2024", "21/3/2024"}), DateOrder::DayFirst);
    EXPECT_EQ(guessDateOrder({"7.3.2024"}), DateOrder::DayFirst);
}

TEST(ImportFlags, TheWordsOfEachSource) {
    for (const std::string& yes :
         {std::string("1"), std::string("True"), std::string("Y"), testing::gbk("是")})
        EXPECT_EQ(readFlag(yes), true) << yes;
    for (const std::string& no :
         {std::string("0"), std::string("false"), std::string("n"), testing::gbk("否")})
        EXPECT_EQ(readFlag(no), false) << no;
    EXPECT_EQ(readFlag("maybe"), std::nullopt);
}

}  // namespace
}  // namespace tankora
