/*
 * Writes a JSON value as text by walking it recursively and appending to one string. Objects and
 * arrays put one member per line, indented two spaces per depth level. Strings go through the
 * library's escaping, and floating-point numbers through roundTripText. Other scalars keep the
 * library's own text.
 */
#include "stats/json_text.h"

#include <cmath>

#include "text/number_text.h"
namespace tankora {
namespace {

using nlohmann::json;

// A text or key, quoted and escaped by the library.
std::string quoted(const std::string& text) {
    // An indent of -1 keeps the text on one line; ensure_ascii false leaves non-ASCII as UTF-8;
    // the replace handler puts U+FFFD for bytes that are not UTF-8.
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

void write(const json& value, int depth, std::string& out) {
    // At depth 1, members are indented four spaces and the closing bracket two.
    const std::string indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string closingIndent(static_cast<std::size_t>(depth) * 2, ' ');
    switch (value.type()) {
        case json::value_t::object: {
            // Empty containers are written inline, with no line break.
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            bool first = true;
            // Members come in the order the json object iterates its keys.
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ",\n";
                first = false;
                out += indent + quoted(key) + ": ";
                write(member, depth + 1, out);
            }
            out += "\n" + closingIndent + "}";
            return;
        }
        case json::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            bool first = true;
            for (const json& element : value) {
                if (!first) out += ",\n";
                first = false;
                out += indent;
                write(element, depth + 1, out);
            }
            out += "\n" + closingIndent + "]";
            return;
        }
        case json::value_t::number_float: {
            const double number = value.get<double>();
            // JSON has no text for NaN or infinities.
            if (!std::isfinite(number)) {
                out += "null";
            } else if (number == 0 && std::signbit(number)) {
                // The whole-number check comes first because roundTripText is given only nonzero
                // or positive-zero values here.
                out += "-0.0";  // "-0" reads back as the whole number 0, without its sign
            } else {
                out += roundTripText(number);
            }
            return;
        }
        case json::value_t::string:
            out += quoted(value.get_ref<const std::string&>());
            return;
        default:  // null, booleans, whole numbers: the library's text is exact
            out += value.dump();
            return;
    }
}

}  // namespace

std::string jsonText(const nlohmann::json& value) {
    std::string out;
    // The top level starts at depth 0, and no line break follows the closing bracket.
    write(value, 0, out);
    return out;
}

}  // namespace tankora
