/*
 * Reads and rewrites an INI file by hand, as byte strings. The file is split into lines that keep
 * their own breaks, and find locates the section, the key and the section's last non-blank line in
 * one pass. A write copies every line unchanged except the key's line. A missing key is added
 * after the section's last filled line, and a missing section is appended at the end. The whole
 * text then goes to replaceFile. SettingsFile binds one path and section for callers of the
 * Settings interface.
 */
#include "locations/settings_file.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "locations/whole_file.h"
#include "text/byte_text.h"

namespace tankora {
namespace {

constexpr std::string_view kNewLineEnding = "\r\n";

// '\n' is left out because lines are already split on it; a stray '\r' at an edge counts as blank.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Any byte from 0x80 up is taken as the lead of a double-byte character. Its trail is then
// skipped, because in GBK a trail byte can fall in the ASCII letter range and must not be
// case-folded.
bool isLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare without ASCII letter case; a double-byte character, its trail byte
// included, must match exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isLeadByte(a[i])) {
            if (a[i] != b[i]) return false;
            // The bound guards a lead byte that ends the name; equal sizes make b[i + 1] valid
            // whenever a[i + 1] is.
            if (i + 1 < a.size() && a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

struct Line {
    std::string_view content;  // without its line break
    std::string_view ending;   // "\r\n", "\n" or empty for a last line without one
};

// An empty file gives no lines; "a\r\nb" gives ("a", "\r\n") and ("b", ""). A '\r' not followed by
// '\n' stays in the content.
std::vector<Line> splitLines(std::string_view bytes) {
    std::vector<Line> lines;
    while (!bytes.empty()) {
        std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({bytes, {}});
            break;
        }
        std::size_t contentEnd = (newline > 0 && bytes[newline - 1] == '\r') ? newline - 1 : newline;
        lines.push_back({bytes.substr(0, contentEnd), bytes.substr(contentEnd, newline + 1 - contentEnd)});
        bytes.remove_prefix(newline + 1);
    }
    return lines;
}

// The name of a "[name]" line, blanks around it removed; nothing for any other line.
std::optional<std::string_view> sectionName(std::string_view content) {
    std::string_view line = trimmed(content);
    if (line.empty() || line.front() != '[') return std::nullopt;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Text after the first "]" is ignored, so "[ Main ] x" names "Main"; an unclosed "[" is no
    // section.
    return trimmed(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view content) {
    // Splits at the first "=", so "a = b=c" gives key "a" and value "b=c".
    std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyLine{trimmed(content.substr(0, equals)), trimmed(content.substr(equals + 1))};
}

std::string_view withoutEnclosingQuotes(std::string_view value) {
    // Removes only one pair; a lone quote stays.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Where a section and, inside it, a key stand among the lines.
struct Place {
    std::optional<std::size_t> sectionLine;
    std::optional<std::size_t> keyLine;
    std::size_t lastFilledLine = 0;  // the section's last line that is not blank
};

// Only the first matching section is searched. lastFilledLine starts at its header, so a key added
// to an empty section goes right below the header.
Place find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::string_view> name = sectionName(lines[i].content);
        if (!place.sectionLine) {
            if (name && sameName(*name, section)) {
                place.sectionLine = i;
                place.lastFilledLine = i;
            }
            continue;
        }
        // Any bracketed line ends the section, so a key in a repeated section further down is
        // never seen.
        if (name) break;  // the next section
        if (!trimmed(lines[i].content).empty()) place.lastFilledLine = i;
        if (!place.keyLine) {
            std::optional<KeyLine> entry = keyLine(lines[i].content);
            // The first matching key wins; later duplicates are kept as they are.
            if (entry && sameName(entry->key, key)) place.keyLine = i;
        }
    }
    return place;
}

// Cuts at the first CR or LF, so "a\nb" is stored as "a".
std::string firstLineOf(const std::string& value) { return value.substr(0, value.find_first_of("\r\n")); }

}  // namespace

std::string readSetting(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
    FileContents file = readWholeFile(path);
    if (file.outcome != ReadOutcome::Read)
        return leftWholeText(defaultValue, static_cast<int>(kMaxSettingLength));
    std::vector<Line> lines = splitLines(file.bytes);
    Place place = find(lines, section, key);
    if (!place.keyLine) return leftWholeText(defaultValue, static_cast<int>(kMaxSettingLength));
    // Cannot be empty: find set keyLine only for a line that parsed as a key.
    std::string_view value = keyLine(lines[*place.keyLine].content)->value;
    return leftWholeText(withoutEnclosingQuotes(value), static_cast<int>(kMaxSettingLength));
}

bool writeSetting(const std::string& path, const std::string& section, const std::string& key,
                  const std::string& value) {
    if (path.empty()) return false;
    FileContents file = readWholeFile(path);
    // A missing file goes on with no bytes and is created holding the section and key.
    if (file.outcome == ReadOutcome::Failed) return false;
    std::vector<Line> lines = splitLines(file.bytes);
    Place place = find(lines, section, key);
    std::string stored = firstLineOf(value);

    std::string result;
    result.reserve(file.bytes.size() + section.size() + key.size() + stored.size() + 8);
    auto appendLine = [&result](std::string_view content, std::string_view ending) {
        result += content;
        result += ending;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (place.keyLine && i == *place.keyLine) {
            // The key keeps its spelling in the file and its line its own break.
            appendLine(std::string(keyLine(lines[i].content)->key) + "=" + stored, lines[i].ending);
            continue;
        }
        // The new key goes after the last non-blank line, so trailing blank lines stay below it. A
        // last line without a break first gets "\r\n".
        bool addHere = place.sectionLine && !place.keyLine && i == place.lastFilledLine;
        appendLine(lines[i].content, addHere && lines[i].ending.empty() ? kNewLineEnding : lines[i].ending);
        if (addHere) appendLine(key + "=" + stored, kNewLineEnding);
    }
    if (!place.sectionLine) {
        // A file not ending in a newline gets "\r\n" before the new section header.
        if (!result.empty() && result.back() != '\n') result += kNewLineEnding;
        appendLine("[" + section + "]", kNewLineEnding);
        appendLine(key + "=" + stored, kNewLineEnding);
    }
    return replaceFile(path, result);
}

SettingsFile::SettingsFile(std::string path, std::string section)
    : path_(std::move(path)), section_(std::move(section)) {}

std::string SettingsFile::readSetting(const std::string& key, const std::string& defaultValue) {
    return tankora::readSetting(path_, section_, key, defaultValue);
}

void SettingsFile::writeSetting(const std::string& key, const std::string& value) {
    // The result is dropped, as the Settings interface promises.
    tankora::writeSetting(path_, section_, key, value);
}

}  // namespace tankora
