/*
 * Picks the reader for an imported table and runs it: either the reader asked for, or the first in
 * sourceFormats() order that recognises the table. It also maps format ids to their names and
 * command-line words, chooses which tank of a two-fuel file to import, and gathers the preview's
 * notes. Every lookup walks the same sourceFormats() list, so that list's order is both the
 * recognition order and the order importFormats reports.
 */
#include "exchange/import_source.h"

#include <algorithm>

#include "exchange/exchange_texts.h"
#include "exchange/formats/source_format.h"
#include "text/number_text.h"

namespace tankora {
namespace {

// Linear search by id. It returns null when no registered format has the id, and callers turn that
// into an empty name or word.
const SourceFormat* formatOf(ImportFormat format) {
    for (const SourceFormat* f : sourceFormats())
        if (f->id() == format) return f;
    return nullptr;
}

std::string countLine(int count, std::string_view text) {
    return numberToText(count) + " " + std::string(text);
}

}  // namespace

SourceReading readSourceRows(const std::vector<CsvRow>& rows, std::optional<ImportFormat> format) {
    // One table for the recognising and the reading: the header is made once for both.
    const SourceTable table(rows);
    // A forced format skips recognises entirely. Its read alone decides, and it returns no rows
    // when the needed columns are missing.
    const SourceFormat* chosen = format ? formatOf(*format) : nullptr;
    if (!format) {
        for (const SourceFormat* f : sourceFormats()) {
            if (f->recognises(table)) {
                chosen = f;
                break;
            }
        }
    }
    SourceReading reading;
    // A forced format is reported even when no reader has that id; in that case the rows stay
    // empty.
    reading.format = format ? format : (chosen ? std::optional<ImportFormat>(chosen->id()) : std::nullopt);
    if (chosen) reading.rows = chosen->read(table);
    return reading;
}

std::string_view formatName(ImportFormat format) {
    const SourceFormat* f = formatOf(format);
    return f ? f->name() : std::string_view{};
}

const std::vector<ImportFormat>& importFormats() {
    // Built once from the registered readers on the first call, then returned by reference.
    static const std::vector<ImportFormat> formats = [] {
        std::vector<ImportFormat> ids;
        for (const SourceFormat* f : sourceFormats()) ids.push_back(f->id());
        return ids;
    }();
    return formats;
}

std::string_view formatWord(ImportFormat format) {
    const SourceFormat* f = formatOf(format);
    return f ? f->word() : std::string_view{};
}

std::optional<ImportFormat> formatOfWord(std::string_view word) {
    for (const SourceFormat* f : sourceFormats())
        if (f->word() == word) return f->id();
    return std::nullopt;
}

std::optional<SourceTank> chosenTank(const SourceRows& rows, std::optional<int> wanted) {
    if (rows.tanks.empty()) return std::nullopt;
    if (wanted) {
        for (const SourceTank& tank : rows.tanks)
            if (tank.number == *wanted) return tank;
    }
    // The tanks are in number order: the first of the most rows is the lower number.
    return *std::max_element(rows.tanks.begin(), rows.tanks.end(),
                             [](const SourceTank& a, const SourceTank& b) { return a.rows < b.rows; });
}

std::vector<std::string> sourceNotes(const SourceRows& rows, const std::optional<SourceTank>& tank) {
    std::vector<std::string> notes;
    int otherTank = 0, excluded = 0, reckoned = 0;
    for (const SourceEntry& e : rows.entries) {
        // With a chosen tank, rows of other tanks are only counted. The exclusion and reckoned
        // counts then cover the chosen tank's rows alone, or every row when there is no tank.
        if (tank && e.tank != tank->number) {
            ++otherTank;
            continue;
        }
        if (e.excludesDistance) ++excluded;
        if (e.levelReckoned) ++reckoned;
    }
    // Which tank was taken is stated only when there were several to choose from.
    if (rows.tanks.size() > 1 && tank)
        notes.push_back(std::string(kNoteTankChosen) + numberToText(tank->number));
    if (otherTank > 0) notes.push_back(countLine(otherTank, kNoteOtherTank));
    if (tank && !tank->unitNote.empty()) notes.push_back(tank->unitNote);
    if (excluded > 0) notes.push_back(countLine(excluded, kNoteExcludeDistance));
    if (reckoned > 0) notes.push_back(countLine(reckoned, kNoteLevelReckoned));
    notes.insert(notes.end(), rows.notes.begin(), rows.notes.end());
    return notes;
}

}  // namespace tankora
