/*
 * Reads the first sheet of an .xls or .xlsx workbook into rows of cell text. readWorkbook picks
 * the reader from the file's leading bytes. For .xls, libfreexl runs in a forked child on a
 * MemoryFile, and the child sends its rows back over a pipe as counted fields that the parent
 * rebuilds and checks. For .xlsx, libzip unpacks the parts within one size budget and pugixml
 * parses them: the workbook, its relationships, shared strings and styles are read before the
 * sheet, because cell text depends on them. Both readers collect cells in SheetCells, which
 * enforces the row, column, cell and byte limits.
 */
#include "exchange/spreadsheet_file.h"

#include <freexl.h>
#include <zip.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <unordered_map>

#include "exchange/exchange_texts.h"
#include "exchange/memory_file.h"
#include "exchange/spreadsheet_texts.h"
#include "text/date_text.h"
#include "text/gbk_codec.h"
#include "text/number_text.h"

// In a sanitizer build the library's faults are reported in the child, where they are
// the library's and not ours: a fuzzer watching this process must not take them for its
// own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TANKORA_SANITIZED_CHILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TANKORA_SANITIZED_CHILD)
#define TANKORA_SANITIZED_CHILD 1
#endif
#ifdef TANKORA_SANITIZED_CHILD
#include <sanitizer/common_interface_defs.h>
#endif

namespace tankora {
namespace {

constexpr std::string_view kOle2Magic = "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1";
constexpr std::string_view kZipMagic = "PK\x03\x04";
constexpr std::string_view kZipEmptyMagic = "PK\x05\x06";  // an archive with no entries

// Rows at or past this 0-based index are refused, by SheetCells and by readSheet's row numbers.
constexpr std::uint32_t kMaxSheetRows = 1'048'576;
// The text of all cells together; shared strings repeated in many cells count each time.
constexpr std::size_t kMaxCellBytes = kMaxWorkbookUnpackedBytes;
constexpr double kLastDate = 2958465.0;  // 9999-12-31
constexpr double kSheetLeapDay = 60.0;   // 1900-02-29, which a 1900 sheet counts
constexpr double kDays1904 = 1462.0;     // from the 1900 to the 1904 date system

// Pads to two digits: 7 becomes "07", 12 stays "12".
std::string twoDigits(int value) {
    std::string text = numberToText(static_cast<std::int32_t>(value));
    return text.size() < 2 ? "0" + text : text;
}

std::string timeText(const DateTimeFields& f) {
    return twoDigits(f.hour) + ":" + twoDigits(f.minute) + ":" + twoDigits(f.second);
}

// The cell a date-formatted number shows: a date, its time when it has one; a time alone
// for a number below one day.
std::optional<std::string> sheetDateText(double serial, bool date1904) {
    // Nothing for negative or non-finite serials, so cellText shows the plain number instead.
    if (!std::isfinite(serial) || serial < 0) return std::nullopt;
    const double date = dateOfSheetSerial(serial, date1904);
    if (date > kLastDate) return std::nullopt;
    const DateTimeFields f = dateTimeFields(date);
    // Only in the 1900 system; in the 1904 system serial 0 is already a real day.
    if (serial < 1.0 && !date1904) return timeText(f);
    std::string year = numberToText(static_cast<std::int32_t>(f.year));
    // Years are padded to four digits.
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    std::string text = year + "-" + twoDigits(f.month) + "-" + twoDigits(f.day);
    // The time is appended only when it is not midnight, so a whole-number serial shows the date
    // alone.
    if (f.hour != 0 || f.minute != 0 || f.second != 0) text += " " + timeText(f);
    return text;
}

// Spaces and tabs around the number and one leading '+' are allowed: " +12.5\t" gives 12.5, while
// "12.5kg" gives nothing because from_chars must consume all of the text.
std::optional<double> parseDouble(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The empty check comes after the trimming, so text made only of blanks is refused too.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Cells gathered row by row, within the limits of a sheet and of memory.
class SheetCells {
public:
    // The cell at 0-based row and column; false (with the failure set) past a limit.
    bool put(std::uint32_t row, std::size_t column, std::string text) {
        // Empty cells are never stored, so a row made only of empty cells never appears in the
        // result.
        if (text.empty()) return true;  // an empty cell only keeps its place
        if (column >= kMaxSheetColumns || row >= kMaxSheetRows) return fail(kWorkbookBeyondLastCell);
        std::vector<std::string>& cells = rows_[row];
        if (cells.size() <= column) {
            // Counts every slot, gaps included: a row holding 2 cells that gets one at column 5
            // grows to 6, adding 4 to the count.
            cellCount_ += column + 1 - cells.size();
            if (cellCount_ > kMaxCsvCells) return fail(kTooManyCells);
            cells.resize(column + 1);
        }
        textBytes_ += text.size();
        if (textBytes_ > kMaxCellBytes) return fail(kWorkbookTooLarge);
        cells[column] = std::move(text);
        return true;
    }
    // Only the first failure is kept; later ones just return false.
    bool fail(std::string_view failure) {
        if (failure_.empty()) failure_ = std::string(failure);
        return false;
    }
    // On failure no rows come back; the map yields rows in ascending order, numbered from 1 as
    // lines.
    WorkbookRows take() {
        WorkbookRows result;
        result.failure = failure_;
        if (!result.ok()) return result;
        result.rows.reserve(rows_.size());
        for (auto& [row, cells] : rows_)
            result.rows.push_back({static_cast<int>(row + 1), std::move(cells), CsvRowProblem::None});
        return result;
    }

private:
    std::map<std::uint32_t, std::vector<std::string>> rows_;
    std::size_t cellCount_ = 0;
    std::size_t textBytes_ = 0;
    std::string failure_;
};

// ---- .xls, through libfreexl ----

struct FreexlHandle {
    // Closes the handle on every return path of readXlsHere.
    const void* handle = nullptr;
    ~FreexlHandle() {
        if (handle) freexl_close(handle);
    }
};

// Integers and doubles become text here; date, time and text cells come as the library's text, so
// sheetDateText plays no part for .xls.
std::string xlsCellText(const FreeXL_CellValue& value) {
    switch (value.type) {
        case FREEXL_CELL_INT:
            return numberToText(static_cast<std::int32_t>(value.value.int_value));
        case FREEXL_CELL_DOUBLE:
            return roundTripText(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            // A null text gives an empty cell, which SheetCells skips.
            return value.value.text_value ? std::string(value.value.text_value) : std::string();
        default:
            return {};
    }
}

// Runs in the child that readXls forks, never in the parent.
WorkbookRows readXlsHere(std::string_view bytes) {
    WorkbookRows result;
    // The library reads from a path only: the bytes go into a file that only this process
    // can reach and that vanishes with it.
    std::optional<MemoryFile> file = MemoryFile::create();
    if (!file || !file->write(bytes)) {
        result.failure = kWorkbookNoScratchFile;
        return result;
    }
    FreexlHandle xls;
    if (freexl_open(file->path().c_str(), &xls.handle) != FREEXL_OK || !xls.handle) {
        result.failure = kXlsUnreadable;
        return result;
    }
    unsigned int info = 0;
    // Refused only when the library answers and the file is not plain; a failed query does not
    // refuse it.
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info != FREEXL_BIFF_PLAIN) {
        result.failure = kWorkbookPassword;
        return result;
    }
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0) {
        result.failure = kWorkbookNoSheet;
        return result;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Only worksheet 0 is read.
    if (freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK) {
        result.failure = kXlsUnreadable;
        return result;
    }
    SheetCells cells;
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value{};
            // A cell the library cannot give is left empty rather than ending the read.
            if (freexl_get_cell_value(xls.handle, row, column, &value) != FREEXL_OK) continue;
            // The first limit reached ends the read, and take reports it.
            if (!cells.put(row, column, xlsCellText(value))) return cells.take();
        }
    }
    return cells.take();
}

// The library writes past its buffers on some damaged files (a fuzzer finds such files
// within seconds), so it reads in a child process: whatever it does there, this process
// only gets the rows, or a failure. The rows come back over a pipe as counted fields.
constexpr int kXlsSeconds = 30;  // a child still reading after this is stopped

// A uint32 in host byte order; parent and child are the same program, so both sides agree on the
// layout.
void putCount(std::string& out, std::size_t count) {
    const auto value = static_cast<std::uint32_t>(count);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Layout: failure text, row count, then for each row its line, its cell count and each cell as
// length plus bytes.
std::string serialised(const WorkbookRows& book) {
    std::string out;
    putCount(out, book.failure.size());
    out += book.failure;
    putCount(out, book.rows.size());
    for (const CsvRow& row : book.rows) {
        putCount(out, static_cast<std::size_t>(row.line));
        putCount(out, row.cells.size());
        for (const std::string& cell : row.cells) {
            putCount(out, cell.size());
            out += cell;
        }
    }
    return out;
}

// Each read checks the bytes left, so a truncated answer gives nothing instead of reading past the
// end.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::uint32_t> count() {
        std::uint32_t value = 0;
        if (bytes_.size() < sizeof value) return std::nullopt;
        std::memcpy(&value, bytes_.data(), sizeof value);
        bytes_.remove_prefix(sizeof value);
        return value;
    }
    std::optional<std::string> text() {
        const std::optional<std::uint32_t> size = count();
        if (!size || *size > bytes_.size()) return std::nullopt;
        std::string value(bytes_.substr(0, *size));
        bytes_.remove_prefix(*size);
        return value;
    }
    bool atEnd() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

// Any short field, a row over kMaxSheetColumns cells or bytes left over makes the whole answer
// invalid, which readXls reports as unreadable.
std::optional<WorkbookRows> deserialised(std::string_view bytes) {
    FieldReader in(bytes);
    WorkbookRows book;
    std::optional<std::string> failure = in.text();
    const std::optional<std::uint32_t> rows = failure ? in.count() : std::nullopt;
    if (!rows) return std::nullopt;
    book.failure = std::move(*failure);
    for (std::uint32_t r = 0; r < *rows; ++r) {
        const std::optional<std::uint32_t> line = in.count();
        const std::optional<std::uint32_t> cells = line ? in.count() : std::nullopt;
        if (!cells || *cells > kMaxSheetColumns) return std::nullopt;
        CsvRow row;
        row.line = static_cast<int>(*line);
        for (std::uint32_t c = 0; c < *cells; ++c) {
            std::optional<std::string> cell = in.text();
            if (!cell) return std::nullopt;
            row.cells.push_back(std::move(*cell));
        }
        book.rows.push_back(std::move(row));
    }
    if (!in.atEnd()) return std::nullopt;
    return book;
}

// Writes in a loop until all bytes are out, retrying on EINTR; a write of zero bytes counts as
// failure.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// What the child wrote, until it closes the pipe; nothing past the deadline.
std::optional<std::string> readAll(int fd) {
    std::string bytes;
    // One deadline covers the whole answer, so a child sending a little at a time is still stopped
    // after kXlsSeconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kXlsSeconds);
    char chunk[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd wait{fd, POLLIN, 0};
        // Waits only for the time left; a timeout gives nothing.
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        // End of file means the child closed its end, so the answer is complete.
        if (n == 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

WorkbookRows readXls(std::string_view bytes) {
    WorkbookRows failed;
    failed.failure = kXlsUnreadable;
    int ends[2];
    // O_CLOEXEC keeps the pipe out of any program the process later executes.
    if (pipe2(ends, O_CLOEXEC) != 0) return failed;
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return failed;
    }
    if (child == 0) {
#ifdef TANKORA_SANITIZED_CHILD
        // In the child, any sanitizer death callback inherited from the parent is cleared, so a
        // fault in the library does not run it.
        __sanitizer_set_death_callback(nullptr);
#endif
        // The child needs only the write end.
        close(ends[0]);
        const bool sent = writeAll(ends[1], serialised(readXlsHere(bytes)));
        _exit(sent ? 0 : 1);  // no exit handlers of the parent's run in the child
    }
    // The parent closes its own write end; otherwise the pipe would never reach end of file and
    // readAll would wait until the deadline.
    close(ends[1]);
    const std::optional<std::string> answer = readAll(ends[0]);
    close(ends[0]);
    // A child that timed out or broke the pipe is killed, so the waitpid below cannot block on it.
    if (!answer) kill(child, SIGKILL);
    int status = 0;
    // Reaps the child, retrying on EINTR, so no zombie is left.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Rows are accepted only from a child that exited normally with 0; a crash or signal gives
    // kXlsUnreadable.
    if (!answer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return failed;
    std::optional<WorkbookRows> book = deserialised(*answer);
    return book ? std::move(*book) : failed;
}

// ---- .xlsx, through libzip and pugixml ----

struct ZipArchive {
    // zip_discard closes the archive without writing anything back.
    zip_t* zip = nullptr;
    ~ZipArchive() {
        if (zip) zip_discard(zip);
    }
};
struct ZipEntry {
    zip_file_t* file = nullptr;
    ~ZipEntry() {
        if (file) zip_fclose(file);
    }
};

enum class PartRead { Read, Missing, TooLarge, Damaged };

// The parts of an archive, read whole within one budget for all of them.
class Parts {
public:
    explicit Parts(zip_t* zip) : zip_(zip) {}

    PartRead read(const std::string& name, std::string& out) {
        // Part names are looked up without regard to case.
        const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return PartRead::Missing;
        ZipEntry entry;
        entry.file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!entry.file) return PartRead::Damaged;
        out.clear();
        char chunk[1 << 16];
        for (;;) {
            const zip_int64_t n = zip_fread(entry.file, chunk, sizeof chunk);
            // A decompression error counts as damage.
            if (n < 0) return PartRead::Damaged;
            if (n == 0) break;
            // One budget for every part of the archive: if the workbook and shared strings use
            // most of it, reading the sheet fails with TooLarge.
            unpacked_ += static_cast<std::size_t>(n);
            if (unpacked_ > kMaxWorkbookUnpackedBytes) return PartRead::TooLarge;
            out.append(chunk, static_cast<std::size_t>(n));
        }
        return PartRead::Read;
    }

private:
    zip_t* zip_;
    std::size_t unpacked_ = 0;
};

// A name without its namespace prefix ("x:row" -> "row"): some writers prefix every
// element.
std::string_view localName(const char* name) {
    const std::string_view text(name);
    const std::size_t colon = text.find(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// The first element child with that local name, or a null node; calls on a null node return empty
// values in pugixml, so chains such as child(child(...)) stay harmless.
pugi::xml_node child(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == name) return c;
    return {};
}

template <typename Visit>
void eachChild(pugi::xml_node node, std::string_view name, Visit visit) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == name) visit(c);
}

// The text of a shared or inline string: its <t>, or the <t> of each run; phonetic
// guides (<rPh>) are no part of it.
std::string stringItemText(pugi::xml_node item) {
    // <si><r><t>ab</t></r><r><t>c</t></r></si> gives "abc"; elements other than t and r are
    // ignored.
    std::string text;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = localName(c.name());
        if (name == "t") text += c.text().get();
        if (name == "r") text += child(c, "t").text().get();
    }
    return text;
}

// The document is parsed in place, so its nodes point into bytes; bytes is declared first so it is
// destroyed after the document.
struct XmlPart {
    std::string bytes;
    pugi::xml_document document;
};

class XlsxReader {
public:
    explicit XlsxReader(zip_t* zip) : parts_(zip) {}

    // The order is required: the sheet's path comes from the workbook and its relationships, and
    // cellText needs the shared strings, styles and date system before the sheet is read.
    WorkbookRows read() {
        XmlPart workbook;
        if (!load("xl/workbook.xml", workbook, true)) return failed();
        const pugi::xml_node root = child(workbook.document, "workbook");
        const pugi::xml_node properties = child(root, "workbookPr");
        const std::string_view date1904 = properties.attribute("date1904").value();
        // date1904 is taken as set for "1" or "true" only.
        date1904_ = date1904 == "1" || date1904 == "true";
        // Only the first sheet element counts.
        const pugi::xml_node sheet = child(child(root, "sheets"), "sheet");
        if (!sheet) return failedWith(kWorkbookNoSheet);
        std::string sheetPath;
        if (!sheetPathOf(sheet, sheetPath)) return failed();

        XmlPart strings;
        // Missing shared strings or styles are allowed: a sheet of numbers alone needs neither.
        if (!load("xl/sharedStrings.xml", strings, false)) return failed();
        eachChild(child(strings.document, "sst"), "si",
                  [&](pugi::xml_node si) { sharedStrings_.push_back(stringItemText(si)); });
        XmlPart styles;
        if (!load("xl/styles.xml", styles, false)) return failed();
        readStyles(styles.document);

        XmlPart worksheet;
        if (!load(sheetPath, worksheet, true)) return failed();
        return readSheet(worksheet.document);
    }

private:
    WorkbookRows failed() {
        WorkbookRows result;
        result.failure = failure_;
        return result;
    }
    WorkbookRows failedWith(std::string_view failure) {
        failure_ = std::string(failure);
        return failed();
    }

    // Reads and parses a part; a missing part is a failure only when `required`.
    bool load(const std::string& name, XmlPart& part, bool required) {
        switch (parts_.read(name, part.bytes)) {
            case PartRead::Read:
                break;
            case PartRead::Missing:
                if (!required) return true;
                // The failure names the missing part.
                failure_ = std::string(kWorkbookMissingPart) + name;
                return false;
            case PartRead::TooLarge:
                failure_ = kWorkbookTooLarge;
                return false;
            case PartRead::Damaged:
                failure_ = kWorkbookDamaged;
                return false;
        }
        // Parsed in place: the nodes point into the bytes, with no copy of them. No DTD
        // is read, so no entity can expand.
        const pugi::xml_parse_result parsed = part.document.load_buffer_inplace(
            part.bytes.data(), part.bytes.size(), pugi::parse_default, pugi::encoding_auto);
        if (!parsed) {
            failure_ = std::string(kWorkbookBadXml) + name;
            return false;
        }
        return true;
    }

    // The first sheet's part, through the workbook's relationships; the usual name when
    // they do not say.
    bool sheetPathOf(pugi::xml_node sheet, std::string& path) {
        path = "xl/worksheets/sheet1.xml";
        std::string_view id;
        for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute())
            if (localName(a.name()) == "id" && std::string_view(a.name()).find(':') != std::string_view::npos)
                id = a.value();
        XmlPart relations;
        // A workbook without relationships keeps the default sheet1 path.
        if (!load("xl/_rels/workbook.xml.rels", relations, false)) return false;
        eachChild(child(relations.document, "Relationships"), "Relationship", [&](pugi::xml_node r) {
            if (id.empty() || r.attribute("Id").value() != id) return;
            std::string_view target = r.attribute("Target").value();
            if (target.empty()) return;
            // A leading '/' makes the target relative to the archive root; otherwise it is
            // relative to xl/, so "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
            if (target.front() == '/') {
                target.remove_prefix(1);
                path = std::string(target);
            } else {
                path = "xl/" + std::string(target);
            }
        });
        return true;
    }

    void readStyles(const pugi::xml_document& styles) {
        const pugi::xml_node root = child(styles, "styleSheet");
        std::unordered_map<unsigned, bool> customIsDate;
        eachChild(child(root, "numFmts"), "numFmt", [&](pugi::xml_node format) {
            // A custom format with the same id as a built-in one overrides it.
            customIsDate[format.attribute("numFmtId").as_uint()] =
                isDateFormatCode(format.attribute("formatCode").value());
        });
        eachChild(child(root, "cellXfs"), "xf", [&](pugi::xml_node xf) {
            const unsigned id = xf.attribute("numFmtId").as_uint();
            const auto custom = customIsDate.find(id);
            // One entry per xf, in document order, which is the index a cell's s attribute uses.
            dateStyles_.push_back(custom != customIsDate.end() ? custom->second : isBuiltInDateFormat(id));
        });
    }

    // The built-in formats that show dates and times, those of East Asian sheets too.
    static bool isBuiltInDateFormat(unsigned id) {
        return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
               (id >= 50 && id <= 58);
    }

    // A cell without a style, or whose style index is past the table, is not a date.
    bool isDateStyle(pugi::xml_node cell) const {
        const pugi::xml_attribute style = cell.attribute("s");
        if (!style) return false;
        const unsigned index = style.as_uint();
        return index < dateStyles_.size() && dateStyles_[index];
    }

    std::string cellText(pugi::xml_node cell) const {
        const std::string_view type = cell.attribute("t").value();
        if (type == "inlineStr") return stringItemText(child(cell, "is"));
        const std::string_view value = child(cell, "v").text().get();
        if (type == "s") {
            const std::optional<double> index = parseDouble(value);
            // An unreadable or out-of-range shared string index gives an empty cell.
            if (!index || *index < 0 || *index >= static_cast<double>(sharedStrings_.size())) return {};
            return sharedStrings_[static_cast<std::size_t>(*index)];
        }
        // "1" or "true" gives TRUE, an empty value gives an empty cell, and any other value gives
        // FALSE.
        if (type == "b") return value == "1" || value == "true" ? "TRUE" : value.empty() ? "" : "FALSE";
        // Formula strings, errors and ISO dates are kept as written.
        if (type == "str" || type == "e" || type == "d") return std::string(value);
        const std::optional<double> number = parseDouble(value);
        // A value that is not a number is kept as written.
        if (!number) return std::string(value);
        // A date-styled number with no valid date falls through to the plain number.
        if (isDateStyle(cell))
            if (std::optional<std::string> date = sheetDateText(*number, date1904_)) return *date;
        return roundTripText(*number);
    }

    // The column of a reference ("C5" -> 2); nothing when it has no letters. Past XFD it
    // gives kMaxSheetColumns, which the cells refuse.
    static std::optional<std::size_t> columnOf(std::string_view reference) {
        std::size_t column = 0;
        std::size_t letters = 0;
        for (char c : reference) {
            // Lowercase letters are folded to uppercase.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            // Stops at the first non-letter, the row digits.
            if (c < 'A' || c > 'Z') break;
            // "AA1": A gives 1, then 1*26+1 = 27, returned as column 26.
            column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
            if (column > kMaxSheetColumns) return kMaxSheetColumns;
            ++letters;
        }
        if (letters == 0) return std::nullopt;
        return column - 1;
    }

    WorkbookRows readSheet(const pugi::xml_document& worksheet) {
        SheetCells cells;
        const pugi::xml_node data = child(child(worksheet, "worksheet"), "sheetData");
        std::uint32_t nextRow = 0;
        for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element || localName(row.name()) != "row") continue;
            // A row without r follows the previous one: a <row r="3"> then a bare <row> gives
            // indices 2 and 3.
            std::uint32_t rowIndex = nextRow;
            if (const pugi::xml_attribute r = row.attribute("r")) {
                const unsigned long long number = r.as_ullong();
                // An r that reads as 0, or one past the last sheet row, fails the whole sheet.
                if (number == 0 || number > kMaxSheetRows) return failedWith(kWorkbookBeyondLastCell);
                rowIndex = static_cast<std::uint32_t>(number - 1);
            }
            nextRow = rowIndex + 1;
            std::size_t nextColumn = 0;
            for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
                if (cell.type() != pugi::node_element || localName(cell.name()) != "c") continue;
                // A cell without a usable reference takes the column after the previous one in its
                // row.
                const std::size_t column = columnOf(cell.attribute("r").value()).value_or(nextColumn);
                nextColumn = column + 1;
                if (!cells.put(rowIndex, column, cellText(cell))) return cells.take();
            }
        }
        return cells.take();
    }

    Parts parts_;
    std::string failure_;
    bool date1904_ = false;
    std::vector<std::string> sharedStrings_;
    std::vector<bool> dateStyles_;  // by cell style index
};

WorkbookRows readXlsx(std::string_view bytes) {
    WorkbookRows result;
    zip_error_t error;
    zip_error_init(&error);
    // The buffer is not copied or owned by the source, so bytes must outlive the archive; the
    // archive is discarded before this function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        result.failure = kWorkbookDamaged;
        return result;
    }
    ZipArchive archive;
    archive.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive.zip) {
        // When the open fails, the source still belongs to the caller and is freed here; after a
        // successful open the archive owns it.
        zip_source_free(source);
        result.failure = kWorkbookDamaged;
        return result;
    }
    // The entry count is checked before any part is read.
    if (zip_get_num_entries(archive.zip, 0) > kMaxWorkbookEntries) {
        result.failure = kWorkbookTooManyParts;
        return result;
    }
    return XlsxReader(archive.zip).read();
}

}  // namespace

WorkbookKind workbookKind(std::string_view bytes) {
    // Decided by the leading bytes alone, not by any file name.
    if (bytes.starts_with(kOle2Magic)) return WorkbookKind::Xls;
    if (bytes.starts_with(kZipMagic) || bytes.starts_with(kZipEmptyMagic)) return WorkbookKind::Xlsx;
    return WorkbookKind::None;
}

WorkbookRows readWorkbook(std::string_view bytes) {
    switch (workbookKind(bytes)) {
        case WorkbookKind::Xls:
            return readXls(bytes);
        case WorkbookKind::Xlsx:
            return readXlsx(bytes);
        case WorkbookKind::None:
            break;
    }
    WorkbookRows result;
    // Bytes matching neither signature are reported as damaged.
    result.failure = kWorkbookDamaged;
    return result;
}

WorkbookRows readWorkbookGbk(std::string_view bytes) {
    WorkbookRows book = readWorkbook(bytes);
    // Only cell text is converted; the failure text is left as it is.
    for (CsvRow& row : book.rows)
        for (std::string& cell : row.cells) cell = utf8ToGbk(cell);
    return book;
}

double dateOfSheetSerial(double serial, bool date1904) {
    // In the 1904 system serial 0 becomes day 1462.
    if (date1904) return serial + kDays1904;
    // In the 1900 system serials 59 and 60 both give 60, and 61 gives 61: the sheet's extra leap
    // day takes no date of its own.
    return serial < kSheetLeapDay ? serial + 1.0 : serial;
}

bool isDateFormatCode(std::string_view code) {
    // "yyyy-mm-dd" is a date at the first 'y'; "0.00" and "\"d\"0" are not, since quoted text is
    // skipped.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            // An unclosed quote means no date.
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown as it is, or is a padding
        } else if (c == '[') {
            const std::size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos) return false;
            const std::string_view inside = code.substr(i + 1, end - i - 1);
            // [h], [mm], [ss]: elapsed time; [Red], [$-804], [>100]: no date
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) return true;
            i = end;
        } else if (std::string_view("yYmMdDhHsS").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace tankora
