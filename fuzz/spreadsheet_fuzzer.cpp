// The workbook reader on any bytes, as .xls and as .xlsx: no crash, hang or sanitizer
// report, a failure or rows within the sheet's limits, and the same answer twice.
// An input that starts with "PARTS\n" is the text of a workbook's parts, separated by
// "\n--\n": workbook, its relationships, the first sheet, shared strings, styles. They are
// zipped here, so that mutations reach the XML rather than a compressed stream.
#include <zip.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/spreadsheet_file.h"
#include "fuzz_check.h"

using namespace tankora;

namespace {

constexpr std::string_view kPartsMark = "PARTS\n";
constexpr std::string_view kPartEnd = "\n--\n";
const char* const kPartNames[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
                                  "xl/sharedStrings.xml", "xl/styles.xml"};

std::string zipped(std::string_view text) {
    std::vector<std::string_view> parts;
    while (parts.size() < std::size(kPartNames)) {
        const std::size_t end = text.find(kPartEnd);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + kPartEnd.size());
    }
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    if (!source) return {};
    zip_source_keep(source);
    std::string out;
    if (zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, nullptr)) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            zip_source_t* data = zip_source_buffer(zip, parts[i].data(), parts[i].size(), 0);
            const zip_int64_t index = data ? zip_file_add(zip, kPartNames[i], data, 0) : -1;
            if (index < 0) {
                if (data) zip_source_free(data);
                continue;
            }
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        if (zip_close(zip) != 0) zip_discard(zip);
    }
    if (zip_source_open(source) == 0) {
        char chunk[4096];
        for (zip_int64_t n; (n = zip_source_read(source, chunk, sizeof chunk)) > 0;)
            out.append(chunk, static_cast<std::size_t>(n));
        zip_source_close(source);
    }
    zip_source_free(source);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string workbook;
    if (bytes.starts_with(kPartsMark)) {
        workbook = zipped(bytes.substr(kPartsMark.size()));
        bytes = workbook;
    }
    const WorkbookRows book = readWorkbook(bytes);
    if (!book.ok()) {
        FUZZ_CHECK(book.rows.empty());
    } else {
        int line = 0;
        for (const CsvRow& row : book.rows) {
            FUZZ_CHECK(row.line > line);  // sheet order, each row once
            FUZZ_CHECK(row.cells.size() <= kMaxSheetColumns);
            FUZZ_CHECK(!row.cells.empty() && !row.cells.back().empty());
            line = row.line;
        }
    }
    const WorkbookRows again = readWorkbook(bytes);
    FUZZ_CHECK(again.failure == book.failure && again.rows.size() == book.rows.size());
    return 0;
}
