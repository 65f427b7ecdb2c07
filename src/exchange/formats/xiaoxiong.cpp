// 小熊油耗's export: 日期时间, 总里程, 机显单价, 加油量, 机显金额, 实付金额, 油号, 加满, 亮灯,
// 漏记, 油耗, 加油站名称, 备注. The amount is what was paid; the pump's amount only tells
// the discount.
#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/formats/source_format.h"
#include "text/number_text.h"

namespace tankora {
namespace {

// Header names as GBK bytes, compared with the table's header cells. Only kDateTime, kOdometer and
// kPaid, together with the shared litres header, are required; the other columns are read when
// present.
constexpr std::string_view kDateTime = "\xc8\xd5\xc6\xda\xca\xb1\xbc\xe4";    // 日期时间
constexpr std::string_view kOdometer = "\xd7\xdc\xc0\xef\xb3\xcc";            // 总里程
constexpr std::string_view kPumpPrice = "\xbb\xfa\xcf\xd4\xb5\xa5\xbc\xdb";   // 机显单价
constexpr std::string_view kPumpAmount = "\xbb\xfa\xcf\xd4\xbd\xf0\xb6\xee";  // 机显金额
constexpr std::string_view kPaid = "\xca\xb5\xb8\xb6\xbd\xf0\xb6\xee";        // 实付金额
constexpr std::string_view kGrade = "\xd3\xcd\xba\xc5";                       // 油号
constexpr std::string_view kWarningLight = "\xc1\xc1\xb5\xc6";                // 亮灯

class XiaoxiongFormat final : public SourceFormat {
public:
    ImportFormat id() const override { return ImportFormat::Xiaoxiong; }
    std::string_view name() const override { return kXiaoxiongFormatName; }
    std::string_view word() const override { return "xiaoxiong"; }
    // The format is recognised by these four columns alone, so a file that has only the date,
    // odometer, litres and paid amount still counts as this format.
    bool recognises(const SourceTable& table) const override {
        return hasAll(table.header(), {kDateTime, kOdometer, kLitresHeader, kPaid});
    }
    std::optional<SourceRows> read(const SourceTable& table) const override;
};

std::optional<SourceRows> XiaoxiongFormat::read(const SourceTable& table) const {
    const auto headerIndex = table.headerIndex();
    if (!headerIndex) return std::nullopt;
    const Header& header = table.header();
    const auto date = column(header, kDateTime);
    const auto odometer = column(header, kOdometer);
    const auto litres = column(header, kLitresHeader);
    const auto paid = column(header, kPaid);
    // A format forced on a file of another kind reaches here without the four required columns. It
    // then gives no rows at all, rather than a row of rejections for each line.
    if (!date || !odometer || !litres || !paid) return std::nullopt;
    const auto pumpPrice = column(header, kPumpPrice);
    const auto pumpAmount = column(header, kPumpAmount);
    const auto grade = column(header, kGrade);
    const auto full = column(header, kFullTankHeader);
    const auto light = column(header, kWarningLight);
    const auto missed = column(header, kMissedHeader);
    const std::vector<const CsvRow*> data = dataRows(table.rows, *headerIndex + 1);
    // The order is guessed once from the whole date column and used for every row. One cell such
    // as 13/02/2024, if no earlier cell has decided, makes all rows day-first.
    const DateOrder order = guessDateOrder(cellsOf(data, {date}));
    SourceRows result;
    result.format = ImportFormat::Xiaoxiong;
    result.distanceUnit = DistanceUnit::Kilometres;
    result.volumeUnit = VolumeUnit::Litres;
    // Both totals count accepted rows only. The discount adds the pump amount minus the paid
    // amount for each row, so 300 shown and 285 paid adds 15.
    double discount = 0.0;
    int lights = 0;
    for (const CsvRow* row : data) {
        RowReader r(*row, DecimalMark::Point, order);
        SourceEntry e;
        e.date = r.date(date);
        e.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        e.volume = r.required(litres, kBadLitres, kMissingLitres);
        e.unitPrice = r.number(pumpPrice, kBadUnitPrice);
        const std::optional<double> shown = r.number(pumpAmount, kBadAmount);
        e.total = r.number(paid, kBadAmount);
        if (!e.total) e.total = shown;  // nothing paid written: the pump's amount
        // A ticked box; an empty cell is one left unticked.
        e.full = r.flag(full, false, kBadFullFlag);
        e.missedBefore = r.flag(missed, false, kBadMissedFlag);
        e.warningLight = r.flag(light, false, kBadWarningLightFlag);
        // The fuel type stays empty for a blank grade cell, so it is never set to an empty text.
        if (const std::string_view fuel = r.text(grade); !fuel.empty()) e.fuelType = std::string(fuel);
        if (!r.rejected()) {
            // A row missing either amount adds nothing. A row whose paid cell fell back to the
            // pump's amount adds zero.
            if (shown && e.total) discount += *shown - *e.total;
            if (e.warningLight) ++lights;
        }
        r.finish(std::move(e), result);
    }
    if (lights > 0) result.notes.push_back(numberToText(lights) + " " + std::string(kNoteWarningLight));
    // The sum is rounded to two places only for the note. A negative sum, where more was paid than
    // the pump showed, is noted as well.
    if (discount != 0.0)
        result.notes.push_back(std::string(kNoteDiscount) + numberToText(roundTo(discount, 2)) +
                               std::string(kYuan));
    return result;
}

}  // namespace

// One instance, built on the first call and kept for the rest of the program.
const SourceFormat& xiaoxiongFormat() {
    static const XiaoxiongFormat format;
    return format;
}

}  // namespace tankora
