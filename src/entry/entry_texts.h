// Texts, keys and boxes that more than one of the entry handlers use.
#pragma once

#include <string>

#include "locations/settings.h"
#include "log/log_failure_text.h"
#include "toolkit/toolkit.h"

namespace tankora {

// The record at the selected serial's position does not carry that serial.
inline const std::string kRecordNotFoundText =
    "\xce\xde\xb7\xa8\xb2\xe9\xd1\xaf\xb6\xd4\xd3\xa6\xbc\xc7\xc2\xbc";  // 无法查询对应记录
inline const std::string kRecordNotFoundTitle = "sorry";

}  // namespace tankora
