// Writes the .xlsx fixtures beside this file, as a spreadsheet program would save them:
//   build/tests/exchange/make_workbooks tests/data/exchange
// sheet_workbook.xlsx    a hand-kept sheet: shared strings, dates under a built-in, a custom
//                        and a Chinese date format, a boolean, an empty cell mid-row, a
//                        blank row, and numbers that need all 17 digits
// sheet_inline.xlsx      the same sheet with inline strings (as a streaming writer saves it)
// fuelly_web.xlsx        a Fuelly web export's columns and rows, saved as a workbook
// The .xls twin of the first, sheet_workbook.xls, comes from make_xls_fixture.py.
#include <xlsxwriter.h>

#include <cstdio>
#include <string>

namespace {

struct Fill {
    lxw_datetime date;
    int dateStyle;  // 0 custom, 1 built-in 14, 2 Chinese
    double odometer, litres, amount;
    double unitPrice;  // 0: left empty
    const char* fuelType;
    bool full;
};

const Fill kFills[] = {
    {{2024, 3, 7, 23, 59, 59}, 0, 123456.7, 40.33, 301.2, 7.468, "92号", true},
    {{2024, 3, 20, 0, 0, 0}, 1, 123900.1, 0.1, 0.30000000000000004, 0, "E92", false},
    {{2024, 4, 1, 6, 5, 0}, 2, 1234567.8912345678, 35, 260, 7.4285714285714288, "0号柴油", true},
};

bool writeHandKept(const std::string& path, bool inlineStrings) {
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "加油");
    lxw_format* styles[3] = {workbook_add_format(book), workbook_add_format(book), workbook_add_format(book)};
    format_set_num_format(styles[0], "yyyy-mm-dd hh:mm:ss");
    format_set_num_format_index(styles[1], 14);
    format_set_num_format(styles[2], "yyyy\"年\"m\"月\"d\"日\" h\"时\"mm\"分\"");
    const char* header[] = {"日期", "里程表读数(公里)", "加油量（升）", "金额", "单价", "燃油类型", "加满"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c], nullptr);
    lxw_row_t row = 1;
    for (const Fill& f : kFills) {
        if (row == 3) ++row;  // a blank row between the second and third fill
        lxw_datetime date = f.date;
        worksheet_write_datetime(sheet, row, 0, &date, styles[f.dateStyle]);
        worksheet_write_number(sheet, row, 1, f.odometer, nullptr);
        worksheet_write_number(sheet, row, 2, f.litres, nullptr);
        worksheet_write_number(sheet, row, 3, f.amount, nullptr);
        if (f.unitPrice != 0) worksheet_write_number(sheet, row, 4, f.unitPrice, nullptr);
        worksheet_write_string(sheet, row, 5, f.fuelType, nullptr);
        worksheet_write_boolean(sheet, row, 6, f.full ? 1 : 0, nullptr);
        ++row;
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

bool writeFuelly(const std::string& path) {
    lxw_workbook* book = workbook_new(path.c_str());
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    const char* header[] = {"car_name",    "odometer",      "litres",        "price",
                            "fuelup_date", "missed_fuelup", "partial_fuelup"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c], nullptr);
    struct Row {
        double odometer, litres, price;
        const char* date;
        int missed, partial;
    };
    const Row rows[] = {{12100, 30.12, 7.9, "2024-02-05", 1, 0}, {12600, 36.0, 7.85, "2024-02-20", 0, 1}};
    lxw_row_t r = 1;
    for (const Row& row : rows) {
        worksheet_write_string(sheet, r, 0, "Golf", nullptr);
        worksheet_write_number(sheet, r, 1, row.odometer, nullptr);
        worksheet_write_number(sheet, r, 2, row.litres, nullptr);
        worksheet_write_number(sheet, r, 3, row.price, nullptr);
        worksheet_write_string(sheet, r, 4, row.date, nullptr);
        worksheet_write_number(sheet, r, 5, row.missed, nullptr);
        worksheet_write_number(sheet, r, 6, row.partial, nullptr);
        ++r;
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_workbooks FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const bool ok = writeHandKept(folder + "sheet_workbook.xlsx", false) &&
                    writeHandKept(folder + "sheet_inline.xlsx", true) &&
                    writeFuelly(folder + "fuelly_web.xlsx");
    if (!ok) std::fputs("make_workbooks: a workbook could not be written\n", stderr);
    return ok ? 0 : 1;
}
