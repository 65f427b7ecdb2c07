/*
 * Decides whether a typed answer means yes by trimming blanks and matching the rest exactly
 * against the fixed yes list.
 */
#include "cli/cli_texts.h"

#include <algorithm>

namespace tankora {

bool isYesAnswer(std::string_view answer) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = answer.find_first_not_of(kBlanks);
    // An empty or all-blank answer means no. Matching is exact, so " yes " counts but "yEs" does
    // not.
    if (first == std::string_view::npos) return false;
    answer = answer.substr(first, answer.find_last_not_of(kBlanks) - first + 1);
    return std::find(std::begin(kYesAnswers), std::end(kYesAnswers), answer) != std::end(kYesAnswers);
}

}  // namespace tankora
