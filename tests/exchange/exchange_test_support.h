// Shared by the exchange tests: fixture files, GBK texts written in UTF-8 for reading,
// and logs built from the empty template.
#pragma once

#include <string>
#include <string_view>

#include "store/log_file_format.h"
#include "support/temp_folder.h"
#include "text/date_text.h"
#include "text/gbk_codec.h"

namespace tankora::testing {

inline std::string exchangeFixture(const std::string& name) {
    return readFileBytes(std::string(TANKORA_TEST_DATA) + "/exchange/" + name);
}

inline std::string gbk(std::string_view utf8) { return utf8ToGbk(utf8); }

inline double dateOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return dateFromFields({year, month, day, hour, minute, second}).value();
}

// An empty log file at `path`, as the program writes it.
inline void writeEmptyLog(const std::string& path) { writeFileBytes(path, emptyLogTemplate()); }

}  // namespace tankora::testing
