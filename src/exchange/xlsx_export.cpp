/*
 * Writes the fuel log as an .xlsx workbook. exportLogXlsx builds it with libxlsxwriter into a
 * MemoryFile under a C-locale guard, then reads the finished bytes back. It then calls
 * replacePart, which uses libzip to swap the first sheet's XML for a copy that withExactNumbers
 * rewrites. The numbers collected while writing cells must match, in order, the sheet's untyped
 * value cells, or the whole export fails. exportForFile takes this path for names ending in .xlsx
 * in any letter case, and exportLog otherwise.
 */
#include "exchange/xlsx_export.h"

#include <locale.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <pugixml.hpp>

#include "exchange/log_export.h"
#include "exchange/memory_file.h"
#include "text/gbk_codec.h"
#include "text/number_text.h"

namespace tankora {
namespace {

constexpr std::string_view kSheetPart = "xl/worksheets/sheet1.xml";
constexpr char kDateFormat[] = "yyyy-mm-dd hh:mm:ss";
constexpr double kDateColumnWidth = 20;
// Caps the bytes read back from the memory file at 2 GiB.
constexpr std::size_t kMaxWorkbookBytes = std::size_t{1} << 31;
// The row limit of a sheet, counting the header row.
constexpr lxw_row_t kMaxRows = 1'048'576;
// A spreadsheet counts 1900-02-29, a day that never was: its day numbers agree with our
// day counts from 1900-03-01 on. Earlier dates, and those past 9999, stay texts.
constexpr double kFirstSheetDate = 61.0;
constexpr double kLastSheetDate = 2958465.0;

// The writer prints its own decimals (margins, widths) with printf, which follows the
// locale: under one with a decimal comma the file would be broken. This thread writes in
// the C locale while the guard lives.
class CNumericLocale {
public:
    // If newlocale fails, c_ stays null: ok() reports false and the thread's locale is left alone.
    CNumericLocale() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        // uselocale returns the thread's current locale, which the destructor puts back before
        // freeing c_.
        if (c_) previous_ = uselocale(c_);
    }
    ~CNumericLocale() {
        if (!c_) return;
        uselocale(previous_);
        freelocale(c_);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;
    bool ok() const { return c_ != nullptr; }

private:
    locale_t c_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

// Owns the handle so that every early return in exportLogXlsx still closes it. After the
// deliberate close, book must be set to null so it is not closed twice.
struct Workbook {
    lxw_workbook* book = nullptr;
    ~Workbook() {
        if (book) workbook_close(book);  // frees it; the file is thrown away with it
    }
};

// The library writes numbers with 16 significant digits, which loses the last bit of
// some doubles: the sheet's numbers are written again, in the shortest form that reads
// back to the same double. `numbers` are the number cells in row and column order, as
// the sheet holds them.
std::optional<std::string> withExactNumbers(std::string sheet, const std::vector<double>& numbers) {
    // Parses inside the sheet's own buffer, so the parsed nodes live only as long as this local
    // copy. The declaration is kept as a node, so save writes it back as read.
    pugi::xml_document document;
    if (!document.load_buffer_inplace(sheet.data(), sheet.size(),
                                      pugi::parse_default | pugi::parse_declaration))
        return std::nullopt;
    std::size_t next = 0;
    const pugi::xml_node data = document.child("worksheet").child("sheetData");
    for (pugi::xml_node row : data.children("row")) {
        for (pugi::xml_node cell : row.children("c")) {
            // Cells with a t attribute hold strings, booleans and the like. Only untyped cells
            // with a v child are numbers, and that includes date cells, which differ only by
            // style.
            if (cell.attribute("t")) continue;
            pugi::xml_node value = cell.child("v");
            if (!value) continue;
            // A count mismatch here or at the end means the sheet and the list disagree. The
            // export then fails rather than write a number into the wrong cell.
            if (next >= numbers.size()) return std::nullopt;
            // For example, 0.1+0.2 written with 16 digits reads back as 0.3, a different double;
            // the shortest round-trip text is 0.30000000000000004.
            value.text().set(roundTripText(numbers[next++]).c_str());
        }
    }
    if (next != numbers.size()) return std::nullopt;
    struct Out : pugi::xml_writer {
        std::string bytes;
        void write(const void* data, std::size_t size) override {
            bytes.append(static_cast<const char*>(data), size);
        }
    } out;
    // format_raw adds no indentation, so only the values change.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return std::move(out.bytes);
}

// Replaces one part of a zip archive held in memory.
std::optional<std::string> replacePart(const std::string& archive, std::string_view name,
                                       const std::function<std::optional<std::string>(std::string)>& change) {
    zip_error_t error;
    zip_error_init(&error);
    // The buffer is not copied or freed by the source, so archive must outlive it.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) return std::nullopt;
    // The extra reference keeps the source alive after zip_close, which writes the new archive
    // into it.
    zip_source_keep(source);  // the archive is written back into it on close
    std::optional<std::string> result;
    std::string changed;
    if (zip_t* zip = zip_open_from_source(source, 0, nullptr)) {
        std::string part;
        const zip_int64_t index = zip_name_locate(zip, std::string(name).c_str(), 0);
        zip_stat_t stat;
        zip_file_t* file = nullptr;
        if (index >= 0 && zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE) &&
            (file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0))) {
            // The stat size is the part's uncompressed size; a short read below leaves replaced
            // empty and nothing is changed.
            part.resize(static_cast<std::size_t>(stat.size));
            const zip_int64_t read = zip_fread(file, part.data(), part.size());
            zip_fclose(file);
            std::optional<std::string> replaced;
            if (read == static_cast<zip_int64_t>(part.size())) replaced = change(std::move(part));
            if (replaced) {
                // changed lives outside this block because zip_source_buffer does not copy, and
                // the data is read only at zip_close.
                changed = std::move(*replaced);
                zip_source_t* data = zip_source_buffer(zip, changed.data(), changed.size(), 0);
                // If the replace fails, the source is still ours to free; once it succeeds, the
                // archive owns it.
                if (data && zip_file_replace(zip, static_cast<zip_uint64_t>(index), data, 0) != 0) {
                    zip_source_free(data);
                    data = nullptr;
                }
                if (data && zip_close(zip) == 0) {
                    zip = nullptr;
                    result = std::string();
                }
            }
        }
        if (zip) zip_discard(zip);
    }
    // An empty result marks success; the source is reopened to read the rewritten archive into it.
    if (result && zip_source_open(source) == 0) {
        char chunk[1 << 16];
        for (zip_int64_t n; (n = zip_source_read(source, chunk, sizeof chunk)) > 0;)
            result->append(chunk, static_cast<std::size_t>(n));
        zip_source_close(source);
    } else {
        result.reset();
    }
    zip_source_free(source);
    return result;
}

}  // namespace

std::optional<std::string> exportLogXlsx(const std::vector<FuelRecord>& entries) {
    // With the header in row 0, at most 1,048,575 entries fit.
    if (entries.size() >= kMaxRows) return std::nullopt;  // one row is the header's
    std::optional<MemoryFile> file = MemoryFile::create();
    // Declared before the workbook, so the Workbook destructor's close on an early return also
    // runs in the C locale.
    const CNumericLocale locale;
    if (!file || !locale.ok()) return std::nullopt;
    lxw_workbook_options options{};
    Workbook workbook;
    workbook.book = workbook_new_opt(file->path().c_str(), &options);
    if (!workbook.book) return std::nullopt;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.book, nullptr);
    lxw_format* dateFormat = workbook_add_format(workbook.book);
    if (!sheet || !dateFormat) return std::nullopt;
    format_set_num_format(dateFormat, kDateFormat);

    bool written = true;
    // Writing goes on after a failure, but any single failed call fails the export once the
    // workbook is closed.
    auto check = [&](lxw_error error) { written = written && error == LXW_NO_ERROR; };
    const std::vector<std::string> header = exportHeader();
    for (std::size_t c = 0; c < header.size(); ++c)
        check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), gbkToUtf8(header[c]).c_str(),
                                     nullptr));
    // Filled in the same row and column order that withExactNumbers walks; header cells are
    // strings and are left out.
    std::vector<double> numbers;
    lxw_row_t row = 0;
    const std::vector<ListedValues> listed = listedValues(entries);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        ++row;
        const std::vector<ExportCell> cells = exportRow(entries[k], listed[k]);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const ExportCell& cell = cells[c];
            const auto column = static_cast<lxw_col_t>(c);
            const bool finite = std::isfinite(cell.value);
            // A non-finite number, or a date outside 61 to 2958465, falls through to its text. If
            // that text is empty, the cell stays blank.
            if (cell.kind == ExportCell::Kind::Number && finite) {
                check(worksheet_write_number(sheet, row, column, cell.value, nullptr));
                numbers.push_back(cell.value);
            } else if (cell.kind == ExportCell::Kind::Date && finite && cell.value >= kFirstSheetDate &&
                       cell.value <= kLastSheetDate) {
                check(worksheet_write_number(sheet, row, column, cell.value, dateFormat));
                numbers.push_back(cell.value);
            } else if (!cell.text.empty()) {
                check(worksheet_write_string(sheet, row, column, gbkToUtf8(cell.text).c_str(), nullptr));
            }
        }
    }
    check(worksheet_set_column(sheet, 1, 1, kDateColumnWidth, nullptr));
    // The close writes the file. Nulling book keeps the destructor from closing it again.
    const lxw_error closed = workbook_close(workbook.book);
    workbook.book = nullptr;
    if (!written || closed != LXW_NO_ERROR) return std::nullopt;
    const std::optional<std::string> bytes = file->read(kMaxWorkbookBytes);
    if (!bytes) return std::nullopt;
    return replacePart(*bytes, kSheetPart,
                       [&](std::string sheet) { return withExactNumbers(std::move(sheet), numbers); });
}

bool isXlsxFileName(std::string_view fileName) {
    constexpr std::string_view kSuffix = ".xlsx";
    if (fileName.size() < kSuffix.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - kSuffix.size());
    for (std::size_t i = 0; i < kSuffix.size(); ++i) {
        char c = tail[i];
        // Lowercases ASCII only, so ".XLSX" and ".Xlsx" both match whatever the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kSuffix[i]) return false;
    }
    return true;
}

std::optional<std::string> exportForFile(std::string_view fileName, const std::vector<FuelRecord>& entries) {
    // Any other name, including one with no suffix, gets exportLog's output.
    if (isXlsxFileName(fileName)) return exportLogXlsx(entries);
    return exportLog(entries);
}

}  // namespace tankora
