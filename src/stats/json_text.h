// JSON as the companion prints it: indented by two spaces, keys in order, and every
// floating-point number in the shortest text that reads back to the same double
// (roundTripText; a negative zero as "-0.0", to keep its sign), where the library's own
// writer may give more digits. A number that is no finite value is written as null; bytes that are not UTF-8
// in a text become U+FFFD.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tankora {

std::string jsonText(const nlohmann::json& value);

}  // namespace tankora
