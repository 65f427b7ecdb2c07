// Numbers as texts: every figure the program shows or writes passes through these.
// None of them throws, traps or depends on the process locale.
#pragma once

#include <cstdint>
#include <string>

namespace tankora {

// Plain decimal, "%d" style: "0", "-15", "2147483647".
std::string numberToText(std::int32_t value);
// 13 significant digits from the correctly rounded 17, three-digit exponents
// ("1e+020"), "1.#INF", "-1.#IND" and the other non-finite texts.
std::string numberToText(double value);
// The same texts, appended to `out`: a caller building many texts keeps one buffer.
void appendNumberText(std::string& out, std::int32_t value);
void appendNumberText(std::string& out, double value);

// The shortest text that reads back (textToNumber) to the same double: "12.5", "0.1",
// "1e+22"; "inf", "-inf", "nan" and "-nan" for the values without digits.
std::string roundTripText(double value);

// Half away from zero, with the 1e-12 nudge; zero, NaN and infinities unchanged.
double roundTo(double value, int places = 0);

// Cuts toward zero. Outside the int32 range it saturates at the nearest bound; NaN gives 0.
std::int32_t truncateToInteger(double value);

}  // namespace tankora
