// A text with numbered marks (%1, %2, ...) for the values filled in. Works on GBK and
// UTF-8 alike: neither uses the bytes of "%1" to "%9" inside a character.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tankora {

// The text with %1, %2, ... replaced by the values, in order. A mark without a value
// stays as it is; a value is never filled in again.
std::string filled(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace tankora
