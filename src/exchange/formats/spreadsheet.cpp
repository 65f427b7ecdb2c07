// A sheet kept by hand: columns found by the words of their headers, in Chinese or
// English; "gallons"/"加仑" and "miles"/"英里" in a header set the units.
#include <array>

#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/formats/source_format.h"
#include "text/number_text.h"

namespace tankora {
namespace {

// The columns a hand-kept sheet may have, each found by the words of its header.
struct SheetColumns {
    std::optional<std::size_t> date, odometer, litres, amount, unitPrice, fuelType, full;
};

// The words that tell each column, the more telling first: "总价" must not be taken for a
// unit price, nor "燃油类型" for a quantity.
enum SheetColumn { kDate, kFuelType, kFull, kOdometer, kAmount, kUnitPrice, kLitres, kSheetColumnCount };
const std::array<std::vector<std::string_view>, kSheetColumnCount> kSheetKeywords{{
    {"\xc8\xd5\xc6\xda", "date", "\xca\xb1\xbc\xe4"},  // 日期 date 时间
    {"\xc8\xbc\xd3\xcd\xc0\xe0\xd0\xcd", "\xd3\xcd\xc6\xb7", "\xb1\xea\xba\xc5",
     "fuel"},                                          // 燃油类型 油品 标号
    {"\xbc\xd3\xc2\xfa", "\xc2\xfa\xcf\xe4", "full"},  // 加满 满箱
    {"\xc0\xef\xb3\xcc\xb1\xed\xb6\xc1\xca\xfd", "odometer", "odo", "\xb9\xab\xc0\xef\xca\xfd",
     "\xc0\xef\xb3\xcc"},  // 里程表读数 公里数 里程
    {"\xbd\xf0\xb6\xee", "\xd7\xdc\xbc\xdb", "\xb7\xd1\xd3\xc3", "\xbb\xa8\xb7\xd1", "amount", "cost",
     "total"},                                          // 金额 总价 费用 花费
    {"\xb5\xa5\xbc\xdb", "\xd3\xcd\xbc\xdb", "price"},  // 单价 油价
    {"\xbc\xd3\xd3\xcd\xc1\xbf", "\xd3\xcd\xc1\xbf", "\xc9\xfd", "litres", "liters", "volume", "quantity",
     "gallons", "\xbc\xd3\xc2\xd8"},  // 加油量 油量 升 ... 加仑
}};

// Header words that name the units.
constexpr std::array<std::string_view, 3> kGallonWords{"gallon", "\xbc\xd3\xc2\xd8", "gal"};  // 加仑
constexpr std::array<std::string_view, 2> kMileWords{"miles", "\xd3\xa2\xc0\xef"};            // 英里

// For each keyword, the words that hold it where a character starts (findText's rule), in
// column order. One pass over each word tries at each character only the keywords that
// start with its byte, so that a header of a million cells stays linear.
std::vector<std::vector<std::size_t>> wordsHolding(const std::vector<std::string>& words,
                                                   const std::vector<std::string_view>& keywords) {
    std::array<std::vector<std::size_t>, 256> startingWith;
    for (std::size_t k = 0; k < keywords.size(); ++k)
        startingWith[static_cast<unsigned char>(keywords[k].front())].push_back(k);
    std::vector<std::vector<std::size_t>> holding(keywords.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        for (std::size_t at = 0; at < word.size();) {
            const auto byte = static_cast<unsigned char>(word[at]);
            for (std::size_t k : startingWith[byte]) {
                if (word.substr(at).starts_with(keywords[k]) &&
                    (holding[k].empty() || holding[k].back() != i))
                    holding[k].push_back(i);
            }
            at += byte >= 0x80 ? 2 : 1;
        }
    }
    return holding;
}

// Whether a lowered header cell holds one of the (lower-case) words where a character
// starts: findText's rule without its case folding, which the lowered cell has had. Each
// hit is found by the library's search; the character walk only goes forward.
template <std::size_t N>
bool holdsAny(std::string_view lowered, const std::array<std::string_view, N>& words) {
    for (std::string_view word : words) {
        std::size_t start = 0;  // a character's start at or before the hit
        for (std::size_t at = lowered.find(word); at != std::string_view::npos;
             at = lowered.find(word, at + 1)) {
            while (start < at) start += static_cast<unsigned char>(lowered[start]) >= 0x80 ? 2 : 1;
            if (start == at) return true;
        }
    }
    return false;
}

SheetColumns sheetColumns(const std::vector<std::string>& words) {
    std::vector<std::string_view> keywords;
    for (const auto& group : kSheetKeywords) keywords.insert(keywords.end(), group.begin(), group.end());
    const std::vector<std::vector<std::size_t>> holding = wordsHolding(words, keywords);
    std::vector<bool> taken(words.size(), false);
    std::array<std::optional<std::size_t>, kSheetColumnCount> found;
    std::size_t k = 0;
    for (std::size_t column = 0; column < kSheetColumnCount; ++column) {
        for (std::size_t end = k + kSheetKeywords[column].size(); k < end; ++k) {
            if (found[column]) continue;
            for (std::size_t i : holding[k]) {
                if (taken[i]) continue;
                taken[i] = true;
                found[column] = i;
                break;
            }
        }
    }
    SheetColumns c;
    c.date = found[kDate];
    c.fuelType = found[kFuelType];
    c.full = found[kFull];
    c.odometer = found[kOdometer];
    c.amount = found[kAmount];
    c.unitPrice = found[kUnitPrice];
    c.litres = found[kLitres];
    return c;
}

bool isSheet(const SheetColumns& c) { return c.date && c.odometer && (c.litres || c.amount); }

class SpreadsheetFormat final : public SourceFormat {
public:
    ImportFormat id() const override { return ImportFormat::Spreadsheet; }
    std::string_view name() const override { return kSpreadsheetFormatName; }
    std::string_view word() const override { return "sheet"; }
    bool recognises(const SourceTable& table) const override {
        return table.headerIndex() && isSheet(sheetColumns(table.headerWords()));
    }
    std::optional<SourceRows> read(const SourceTable& table) const override;
};

std::optional<SourceRows> SpreadsheetFormat::read(const SourceTable& table) const {
    const auto headerIndex = table.headerIndex();
    if (!headerIndex) return std::nullopt;
    const SheetColumns c = sheetColumns(table.headerWords());
    if (!isSheet(c)) return std::nullopt;
    const Header& header = table.header();
    const std::vector<const CsvRow*> data = dataRows(table.rows, *headerIndex + 1);
    const DecimalMark mark = guessDecimalMark(cellsOf(data, {c.odometer, c.litres, c.amount, c.unitPrice}));
    const DateOrder order = guessDateOrder(cellsOf(data, {c.date}));
    SourceRows result;
    result.format = ImportFormat::Spreadsheet;
    // Gallons are US gallons unless the user says otherwise in the preview.
    if (c.litres && holdsAny(header[*c.litres], kGallonWords)) result.volumeUnit = VolumeUnit::UsGallons;
    for (const std::string& cell : header)
        if (holdsAny(cell, kMileWords)) {
            result.distanceUnit = DistanceUnit::Miles;
            break;
        }
    for (const CsvRow* row : data) {
        RowReader r(*row, mark, order);
        SourceEntry e;
        e.date = r.date(c.date);
        e.odometer = r.required(c.odometer, kBadOdometer, kMissingOdometer);
        const std::optional<double> volume = r.number(c.litres, kBadLitres);
        e.total = r.number(c.amount, kBadAmount);
        e.unitPrice = r.number(c.unitPrice, kBadUnitPrice);
        if (volume) {
            e.volume = *volume;
        } else if (e.total && e.unitPrice && *e.unitPrice != 0) {
            e.volume = roundTo(*e.total / *e.unitPrice, 2);  // as the entry dialog works it out
        } else {
            r.reject(kMissingLitres, {});
        }
        if (!e.total && !e.unitPrice && !r.rejected()) r.reject(kMissingAmount, {});
        e.full = r.flag(c.full, true, kBadFullFlag);
        if (c.fuelType && !r.text(c.fuelType).empty()) e.fuelType = std::string(r.text(c.fuelType));
        r.finish(std::move(e), result);
    }
    return result;
}

}  // namespace

const SourceFormat& spreadsheetFormat() {
    static const SpreadsheetFormat format;
    return format;
}

}  // namespace tankora
