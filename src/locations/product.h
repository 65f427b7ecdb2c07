// The product's name and version: the window title, the report, the data folder's name.
#pragma once

#include <string>

namespace tankora {

inline const std::string kProductName = "Tankora";
inline const std::string kVersion = "3.0";

}  // namespace tankora
