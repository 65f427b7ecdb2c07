// The main list's nine columns as the window opens: number (from 0), title (GBK) and
// width in pixels. Each title is the stored name of the field the column shows.
#pragma once

#include <array>
#include <string_view>

#include "store/log_file_format.h"

namespace tankora {

struct MainListColumn {
    int number;
    std::string_view title;
    int width;
};

inline constexpr int kSerialColumn = 0;
inline constexpr int kDateColumn = 1;
inline constexpr int kOdometerColumn = 2;
inline constexpr int kDistanceColumn = 3;
inline constexpr int kLitresColumn = 4;
inline constexpr int kFuelTypeColumn = 5;
inline constexpr int kAmountColumn = 6;
inline constexpr int kFullTankColumn = 7;
inline constexpr int kEstimateColumn = 8;

inline constexpr std::array<MainListColumn, 9> kMainListColumns = {{
    {kSerialColumn, fieldName(kSerialField), 50},
    {kDateColumn, fieldName(kDateField), 100},
    {kOdometerColumn, fieldName(kOdometerField), 90},
    {kDistanceColumn, fieldName(kDistanceField), 90},
    {kLitresColumn, fieldName(kLitresField), 60},
    {kFuelTypeColumn, fieldName(kFuelTypeField), 65},
    {kAmountColumn, fieldName(kAmountField), 65},
    {kFullTankColumn, fieldName(kFullTankField), 50},
    {kEstimateColumn, fieldName(kConsumptionEstimateField), 100},
}};

constexpr bool columnsNumberedInOrder() {
    for (std::size_t i = 0; i < kMainListColumns.size(); ++i)
        if (kMainListColumns[i].number != static_cast<int>(i)) return false;
    return true;
}
static_assert(columnsNumberedInOrder(), "column k stands in row k of the table");

}  // namespace tankora
