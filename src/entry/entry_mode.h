// What the entry dialog is opened for, set by the main window's commands.
#pragma once

#include <cstdint>

namespace tankora {

struct EntryMode {
    // What the dialog is for, stored as the signed 32-bit number the commands set: 0
    // before the first command, 1 add, 2 modify.
    enum class Purpose : std::int32_t { None = 0, Add = 1, Modify = 2 };
    static constexpr Purpose kAdd = Purpose::Add;
    static constexpr Purpose kModify = Purpose::Modify;
    Purpose mode = Purpose::None;
    std::int32_t selectedSerial = 0;  // serial of the entry picked in the list = its record number
};

}  // namespace tankora
