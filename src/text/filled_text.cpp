/*
 * Replaces the marks %1 to %9 in a text with the given values and copies every other byte
 * unchanged. A value is appended as it is and never scanned for marks.
 */
#include "text/filled_text.h"

#include <vector>

namespace tankora {

std::string filled(std::string_view text, std::initializer_list<std::string_view> values) {
    const std::vector<std::string_view> value(values);
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool placeholder =
            text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
        const std::size_t index = placeholder ? static_cast<std::size_t>(text[i + 1] - '1') : 0;
        // For a mark without a value, such as "%3" with two values, or for "%0", only the '%' is
        // copied; the digit is copied on the next pass.
        if (placeholder && index < value.size()) {
            result += value[index];
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

}  // namespace tankora
