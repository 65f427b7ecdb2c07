// The settings file as the handlers see it (one section, GBK keys and values), and the
// settings the program keeps in it beside the window's display state.
#pragma once

#include <string>

namespace tankora {

class Settings {
public:
    virtual ~Settings() = default;
    virtual std::string readSetting(const std::string& key, const std::string& defaultValue) = 0;
    virtual void writeSetting(const std::string& key, const std::string& value) = 0;  // failure ignored
};

// The fuel type last shown in the entry dialog, which an import also gives the entries
// whose file names none; "93" before one was ever saved.
inline const std::string kFuelTypeSettingKey =
    "\xd3\xcd\xba\xc4\xd0\xc5\xcf\xa2\x2e\xc8\xbc\xd3\xcd\xc0\xe0\xd0\xcd";  // 油耗信息.燃油类型
inline const std::string kDefaultFuelType = "93";

}  // namespace tankora
