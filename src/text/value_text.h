// Conversions between numbers, date-times and texts, one file each: number texts, text
// numbers, dates and byte texts. Texts are GBK byte strings; lengths count bytes.
#pragma once

#include "text/byte_text.h"
#include "text/date_text.h"
#include "text/number_text.h"
#include "text/text_number.h"
