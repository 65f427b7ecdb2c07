// tankora-cli end to end: the real program run with arguments, its exit status, what it
// prints and what it leaves on the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "cli/display_width.h"

#include "support/held_lock.h"
#include "support/temp_folder.h"

namespace tankora {
namespace {

using testing::readFileBytes;
using testing::TempFolder;

// Folder of sample import files; file names are appended directly, so the path ends in a slash.
const std::string kData = std::string(TANKORA_TEST_DATA) + "/exchange/";

// One run's outcome; status stays -1 when the shell did not exit normally, for example when a
// signal killed it.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CliProgram : public ::testing::Test {
protected:
    // Runs the program with HOME and the XDG folders inside the test's folder, standard
    // input from /dev/null (not a terminal).
    ProgramRun run(const std::string& arguments) {
        // Standard input from /dev/null is not a terminal, so commands that would ask a question
        // refuse unless given --yes.
        return runShell("'" + std::string(TANKORA_CLI) + "' " + arguments + " </dev/null");
    }
    // A shell command in the test's folder and home, its output caught.
    ProgramRun runShell(const std::string& shellCommand) {
        const std::string out = folder_.file("stdout");
        const std::string err = folder_.file("stderr");
        // The shell enters the test folder so that relative --log paths and outputs land there. It
        // removes XDG_CONFIG_HOME and sets HOME and XDG_DATA_HOME inside the folder, so a default
        // log stays there. Both outputs go to files and are read back afterwards.
        const std::string command = "cd '" + folder_.path() + "' && env -u XDG_CONFIG_HOME HOME='" + home() +
                                    "' XDG_DATA_HOME='" + home() + "/data' " + shellCommand + " >'" + out +
                                    "' 2>'" + err + "'";
        // std::system returns a wait status; the exit code is taken only when WIFEXITED holds.
        const int raw = std::system(command.c_str());
        ProgramRun result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFileBytes(out);
        result.err = readFileBytes(err);
        return result;
    }
    // The fixture does not create home; tests check that it stays absent to show nothing was
    // written there.
    std::string home() const { return folder_.file("home"); }
    std::string log() const { return folder_.file("car.mdb"); }

    TempFolder folder_;
};

// The words of a text made of ASCII letters, less those the user typed or the program is
// called by: what is left would be English.
std::vector<std::string> foreignWords(const std::string& text, const std::string& arguments) {
    // Matches a letter followed by two or more letters or hyphens. For tankora-cli:
    // 未知命令：frobnicate it finds tankora-cli, which is in the set, and frobnicate, which is in the
    // arguments, so nothing is left.
    std::vector<std::string> words;
    const std::regex word("[A-Za-z][A-Za-z-]{2,}");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        const std::string found = it->str();
        static const std::set<std::string> ours{
            "tankora-cli", "help",    "log",     "import", "export", "list",     "stats",  "car", "mdb",
            "yes",         "backups", "restore", "man",    "keep",   "not-full", "output", "sort"};
        // A word counts as the user's when it appears anywhere in the argument string, even as
        // part of a longer one, for example csv within x.csv.
        if (!ours.count(found) && arguments.find(found) == std::string::npos) words.push_back(found);
    }
    return words;
}

TEST_F(CliProgram, HelpAndVersionSayTheirsAndExitZero) {
    const ProgramRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    // The top-level help names each command and both global options.
    for (const char* word :
         {"import", "export", "list", "stats", "--log", "--version", "用法：tankora-cli", "命令："})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // Each command's help starts with its own usage line and lists -h,--help first under its
    // options heading.
    for (const char* command : {"import", "export", "list", "stats"}) {
        const ProgramRun commandHelp = run(std::string(command) + " --help");
        EXPECT_EQ(commandHelp.status, 0) << command;
        EXPECT_NE(commandHelp.out.find(std::string("用法：tankora-cli ") + command), std::string::npos);
        EXPECT_NE(commandHelp.out.find("选项：\n  -h,--help"), std::string::npos) << commandHelp.out;
        // Every description starts in the same column, Chinese placeholders or not.
        std::istringstream lines(commandHelp.out);
        // Group one holds the two leading spaces, the option text and the padding before the
        // description. Its display width must be 32, so every description starts in one column
        // even where wide characters take two.
        const std::regex entry("(  \\S.*?  +)\\S.*");
        std::smatch parts;
        for (std::string line; std::getline(lines, line);) {
            // regex_match needs the whole line to fit, so headings and lines with a single space
            // before the text are skipped.
            if (std::regex_match(line, parts, entry)) {
                EXPECT_EQ(displayWidth(parts[1].str()), 32u) << line;
            }
        }
    }
    const ProgramRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tankora-cli 3.0\n");
    // --version after a command name answers the same way.
    EXPECT_EQ(run("list --version").out, "tankora-cli 3.0\n");
}

TEST_F(CliProgram, WrongUsageIsSaidInChineseWithExitTwo) {
    struct Usage {
        std::string arguments;
        std::string says;
    };
    // Each case pairs arguments with the start of the error line after the program name; wrong
    // usage exits 2, unlike the 1 of a failed command.
    const Usage usages[] = {
        {"", "缺少命令：请给出 import、export、list、stats、backups、restore 或 sort"},
        {"frobnicate",
         "未知命令：frobnicate（可用的命令：import、export、list、stats、backups、restore、sort）"},
        {"--log car.mdb frobnicate", "未知命令：frobnicate"},
        {"-x", "无法识别的参数：-x"},
        {"import", "缺少参数：文件"},
        {"import a.csv b.csv", "无法识别的参数：b.csv"},
        {"import --distance-unit furlong x.csv", "选项 --distance-unit：不接受“furlong”，可用的值：km、mi"},
        {"import --tank 0 x.csv", "选项 --tank：不接受“0”，可用的值：1、2、3、4、5、6、7、8、9"},
        {"import --missed-fills keep x.csv",
         "无法识别的参数：x.csv --missed-fills"},  // the mark is always kept
        {"stats --intervals=maybe", "选项 --intervals 不带值（收到“maybe”）"},
        {"import --dry-run=maybe x.csv", "选项 --dry-run 不带值（收到“maybe”）"},
        {"list --bogus", "无法识别的参数：--bogus"},
        {"list --json=maybe", "选项 --json 不带值（收到“maybe”）"},
        {"stats --bogus", "无法识别的参数：--bogus"},
        {"sort --yes=maybe", "选项 --yes 不带值（收到“maybe”）"},
        {"sort car.mdb", "无法识别的参数：car.mdb"},
        {"export -o", "选项 --output 缺少值"},
        {"list --log", "选项 --log 缺少值"},
        {"--log a.mdb --log b.mdb list", "选项 --log 只能给出一次"},
        {"--log '' list", "选项 --log：路径为空"},
        {"list --log ''", "选项 --log：路径为空"},
        {"--log '' import --yes x.csv", "选项 --log：路径为空"},
    };
    for (const Usage& u : usages) {
        SCOPED_TRACE(u.arguments);
        const ProgramRun wrong = run(u.arguments);
        // Every wrong usage exits 2, prints nothing to standard output, starts its error with the
        // program name and points to --help.
        EXPECT_EQ(wrong.status, 2);
        EXPECT_TRUE(wrong.out.empty()) << wrong.out;
        EXPECT_EQ(wrong.err.rfind("tankora-cli: " + u.says, 0), 0u) << wrong.err;
        EXPECT_NE(wrong.err.find("用 tankora-cli --help 查看用法。"), std::string::npos);
        // Only the user's own words or the program's names may appear in ASCII letters, so no
        // English message slips through.
        EXPECT_EQ(foreignWords(wrong.err, u.arguments), std::vector<std::string>{}) << wrong.err;
    }
    // No case made the home folder, so none of the wrong usages wrote anything under HOME.
    EXPECT_FALSE(std::filesystem::exists(home())) << "wrong usage touches nothing";
}

TEST_F(CliProgram, ImportCreatesTheLogThenFindsEverythingDuplicate) {
    // A dry run reports the four entries it would import and creates no log.
    const ProgramRun dry = run("--log car.mdb import --dry-run " + kData + "spritmonitor.csv");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("将导入：4 条"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("\n只是预览（--dry-run）：没有写入任何东西。\n"), std::string::npos) << dry.out;
    EXPECT_FALSE(std::filesystem::exists(log()));

    // Without --yes and without a terminal, the import exits 1 and still creates no log.
    const ProgramRun unconfirmed = run("--log car.mdb import " + kData + "spritmonitor.csv");
    EXPECT_EQ(unconfirmed.status, 1);
    EXPECT_EQ(unconfirmed.err, "tankora-cli: 没有导入：标准输入不是终端，无法询问；要直接导入，请加 --yes\n");
    EXPECT_FALSE(std::filesystem::exists(log()));

    // Options after the command name too.
    const ProgramRun imported = run("import --log car.mdb --yes " + kData + "spritmonitor.csv");
    // --log and --yes also work after the command name, in either order.
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("已导入 4 条记录到 car.mdb。导入前的记录本保存在："), std::string::npos)
        << imported.out;
    const std::string afterFirst = readFileBytes(log());
    // 836 bytes of empty log plus 85 bytes for each of the four records.
    EXPECT_EQ(afterFirst.size(), 836u + 4 * 85);
    // The import left a backups folder beside the log, holding the copy named in its message.
    EXPECT_TRUE(std::filesystem::is_directory(folder_.file("backups")));

    const ProgramRun again = run("import --yes --log car.mdb " + kData + "spritmonitor.csv");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("重复（跳过）：4 条"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("\n没有可导入的记录。\n"), std::string::npos) << again.out;
    // All four rows are found as duplicates, so the log stays byte for byte as the first import
    // left it.
    EXPECT_EQ(readFileBytes(log()), afterFirst);
}

// A car with two fuels: the tank with the most rows, or the one asked for.
TEST_F(CliProgram, ImportOfOneTankOfACarWithTwoFuels) {
    const std::string file = kData + "real/fuelio_pignatta_vehicle-1-sync.csv";
    const ProgramRun first = run("--log car.mdb import --dry-run " + file);
    EXPECT_EQ(first.status, 0) << first.err;
    // Without --tank, the tank with more rows is chosen: 349 rows from tank 1, with the other
    // tank's 48 skipped.
    EXPECT_NE(first.out.find("将导入：349 条"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("提示：导入油箱：1\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("提示：48 条其他油箱的记录跳过"), std::string::npos) << first.out;
    const ProgramRun second = run("--log car.mdb import --dry-run --tank 2 " + file);
    EXPECT_EQ(second.status, 0) << second.err;
    // Asking for tank 2 gives exactly those 48 rows.
    EXPECT_NE(second.out.find("将导入：48 条"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("单位：公里, 升（文件中注明）"), std::string::npos) << second.out;
    const ProgramRun forced =
        run("--log car.mdb import --dry-run --format xiaoxiong " + kData + "xiaoxiong.csv");
    EXPECT_NE(forced.out.find("格式：小熊油耗"), std::string::npos) << forced.out;
}

TEST_F(CliProgram, ExportImportAndListAsJson) {
    // The fuel type given on the command line fills the rows that carry none.
    ASSERT_EQ(run("--log car.mdb import --yes --fuel-type 95号 " + kData + "sheet_gbk.csv").status, 0);
    const ProgramRun exported = run("--log car.mdb export --output out.csv");
    EXPECT_EQ(exported.status, 0) << exported.err;
    const std::string csv = readFileBytes(folder_.file("out.csv"));
    EXPECT_EQ(csv.rfind("\xef\xbb\xbf序号,日期,", 0), 0u);
    // Without -o, the same CSV bytes go to standard output.
    EXPECT_EQ(run("--log car.mdb export").out, csv);

    // Importing the export into a second log must give the same JSON list as the first log.
    EXPECT_EQ(run("--log copy.mdb import --yes out.csv").status, 0);
    const ProgramRun original = run("--log car.mdb list --json");
    const ProgramRun copy = run("list --json --log copy.mdb");
    ASSERT_EQ(original.status, 0);
    EXPECT_EQ(original.out, copy.out);
    const nlohmann::json entries = nlohmann::json::parse(original.out);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["fuel_type"], "95号");  // the sheet's row without a fuel type
    EXPECT_EQ(entries[1]["fuel_type"], "92");
    EXPECT_EQ(entries[2]["date"], "2024-03-20 18:30:00");
    EXPECT_EQ(entries[2]["odometer"], 32150.5);
    EXPECT_EQ(entries[2]["full_tank"], true);
    EXPECT_EQ(entries[2]["missed_fill"], false);
    // Keys in one style, the list's distance (none for the first entry) in place of the stored 0.
    for (const auto& [key, value] : entries[0].items()) {
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '_';
        })) << key;
    }
    EXPECT_TRUE(entries[0]["distance"].is_null());
    // Distance is this entry's odometer minus the previous reading cut to a whole number, for
    // example 32150.5 less the truncated reading of entry 2.
    EXPECT_EQ(entries[2]["distance"],
              entries[2]["odometer"].get<double>() - std::trunc(entries[1]["odometer"].get<double>()));

    // The table: the window's column names, every row as wide as the header in display
    // columns, whatever Chinese its fuel types hold.
    const ProgramRun table = run("--log car.mdb list");
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')),
              "序号  日期                 里程表读数  加油量  燃油类型    金额  加满  单价");
    EXPECT_NE(
        table.out.find("\n   3  2024-03-20 18:30:00     32150.5   40.12  95        320.96  是       8\n"),
        std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("  95号  "), std::string::npos);
    std::istringstream lines(table.out);
    // Each line, header included, must match the header's display width, so padding accounts for
    // wide characters.
    const std::size_t width = displayWidth(table.out.substr(0, table.out.find('\n')));
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(displayWidth(line), width) << line;
}

// Three full-to-full intervals of 7.5, 8.75 and 8 L/100 km across the turn of the year.
// An output named .xlsx is a workbook, which imports into another log as the same entries;
// a workbook to import is read like any CSV.
TEST_F(CliProgram, ExportToAWorkbookAndImportItAndAnXls) {
    ASSERT_EQ(run("--log car.mdb import --yes --fuel-type 95号 " + kData + "sheet_gbk.csv").status, 0);
    const ProgramRun exported = run("--log car.mdb export -o out.XLSX");
    EXPECT_EQ(exported.status, 0) << exported.err;
    // An .xlsx file is a zip archive, which starts with these four bytes; the upper-case suffix
    // still selects a workbook.
    EXPECT_EQ(readFileBytes(folder_.file("out.XLSX")).rfind("PK\x03\x04", 0), 0u);
    EXPECT_EQ(run("--log car.mdb export").out.rfind("\xef\xbb\xbf序号,日期,", 0), 0u);  // no name: still CSV

    const ProgramRun imported = run("--log copy.mdb import --yes out.XLSX");
    EXPECT_EQ(imported.status, 0) << imported.err;
    // Reading the workbook back detects it as this program's own export format.
    EXPECT_NE(imported.out.find("格式：Tankora 导出"), std::string::npos) << imported.out;
    // The workbook round trip keeps every entry, as the identical JSON lists show.
    EXPECT_EQ(run("--log car.mdb list --json").out, run("--log copy.mdb list --json").out);

    const ProgramRun xls = run("--log xls.mdb import --dry-run " + kData + "sheet_workbook.xls");
    EXPECT_EQ(xls.status, 0) << xls.err;
    // The .xls is read as a hand-made sheet and yields three entries.
    EXPECT_NE(xls.out.find("格式：手工表格"), std::string::npos) << xls.out;
    EXPECT_NE(xls.out.find("将导入：3 条"), std::string::npos) << xls.out;
}

TEST_F(CliProgram, StatsAsTextAndJson) {
    const std::string fills = std::string(TANKORA_TEST_DATA) + "/stats/four_fills.csv";
    ASSERT_EQ(run("--log car.mdb import --yes " + fills).status, 0);
    const std::string stored = readFileBytes(log());

    const ProgramRun json = run("--log car.mdb stats --json");
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json figures = nlohmann::json::parse(json.out);
    EXPECT_EQ(figures["entries"], 4);
    EXPECT_EQ(figures["full_to_full_intervals"], 3);
    EXPECT_EQ(figures["invalid_intervals"], 0);
    EXPECT_EQ(figures["average_consumption"], 105.0 / 1300 * 100);  // every digit of the double
    EXPECT_EQ(figures["best_consumption"], 7.5);
    EXPECT_EQ(figures["worst_consumption"], 8.75);
    // Totals count all four fills, 145 L, split as 70 L in December and 75 L in January; the
    // average uses only the 105 L of the three intervals.
    EXPECT_EQ(figures["total_litres"], 145);
    EXPECT_EQ(figures["total_amount"], 1150);
    ASSERT_EQ(figures["months"].size(), 2u);
    // average_price is the month's amount over its litres: 540 / 70 = 7.714285714285714.
    EXPECT_EQ(figures["months"][0], nlohmann::json::parse(R"({"month": "2024-12", "entries": 2, "litres": 70,
        "amount": 540, "distance": 400, "average_price": 7.714285714285714})"));
    EXPECT_EQ(figures["months"][1]["month"], "2025-01");

    // Text in UTF-8, with the window's captions and units; --log after the command too.
    const ProgramRun text = run("stats --log car.mdb");
    ASSERT_EQ(text.status, 0) << text.err;
    // 105 L over 1300 km is 8.0769 L/100 km, printed with two decimals as 8.08. The January row
    // below reads 75 L, an amount of 610, 900 km, and a price of 610 / 75 = 8.13.
    EXPECT_NE(text.out.find("平均油耗              8.08 升/百公里\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\n2025年1月           75       610         900             8.13\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(readFileBytes(log()), stored);  // the figures write nothing

    const ProgramRun missing = run("--log none.mdb stats --json");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.empty());
    // The missing log's name appears on standard error, and nothing goes to standard output.
    EXPECT_NE(missing.err.find("none.mdb"), std::string::npos);
    // An unknown stats option is wrong usage, status 2.
    EXPECT_EQ(run("stats --bogus").status, 2);
}

// A missed fill before the third entry: its interval would be the best (3.5 L/100 km) but
// counts in no figure; every interval is listed with why it is left out.
TEST_F(CliProgram, StatsIntervalsShowAMissedFillLeftOut) {
    const std::string fills = std::string(TANKORA_TEST_DATA) + "/stats/missed_fill.csv";
    // The units for this file are given on the command line.
    ASSERT_EQ(run("--log car.mdb import --yes --distance-unit km --volume-unit l " + fills).status, 0);

    const ProgramRun json = run("--log car.mdb stats --intervals --json");
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json intervals = nlohmann::json::parse(json.out);
    ASSERT_EQ(intervals.size(), 3u);
    // 400 km on 30 L gives 7.5 and 500 km on 40 L gives 8, while the missed-fill interval's 1000
    // km on 35 L stays without a consumption.
    EXPECT_EQ(intervals[0]["consumption"], 7.5);
    EXPECT_EQ(intervals[1], nlohmann::json::parse(R"({"from": "2024-12-28", "to": "2025-01-05",
        "from_entry": 2, "to_entry": 3, "distance": 1000, "litres": 35, "consumption": null,
        "problem": "missed_fill", "remark": "漏记"})"));
    EXPECT_EQ(intervals[2]["consumption"], 8);

    const nlohmann::json figures = nlohmann::json::parse(run("--log car.mdb stats --json").out);
    EXPECT_EQ(figures["best_consumption"], 7.5);
    EXPECT_EQ(figures["missed_intervals"], 1);
    EXPECT_EQ(figures["full_to_full_intervals"], 2);
    // The average leaves the missed interval out: 70 L over 900 km is 7.777…, where including it
    // would have brought in 35 L over 1000 km.
    EXPECT_EQ(figures["average_consumption"], 70.0 / 900 * 100);

    const ProgramRun table = run("--log car.mdb stats --intervals");
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')),
              "从          到          里程(公里)  加油量(升)  油耗(升/百公里)  说明");
    // A missed interval shows its distance and litres but no consumption.
    EXPECT_NE(table.out.find("\n2024-12-28  2025-01-05        1000          35         不可计算  漏记\n"),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("\n2025-01-05  2025-01-20         500          40             8.00\n"),
              std::string::npos)
        << table.out;

    // The export says it in its 漏记 column.
    const std::string csv = run("--log car.mdb export").out;
    // The export's last column marks the missed fill, and the row of entry 3 ends with the yes
    // mark.
    EXPECT_NE(csv.find(",日期数值,漏记\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\n3,2025-01-05 00:00:00,2400,1000,35,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",是\r\n4,"), std::string::npos) << csv;
}

TEST_F(CliProgram, FailuresSayWhatAndExitOne) {
    const ProgramRun missing = run("--log none.mdb list");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tankora-cli: 记录本不存在：none.mdb\n");
    EXPECT_FALSE(std::filesystem::exists(folder_.file("none.mdb")));
    EXPECT_EQ(run("--log car.mdb import --yes no-such.csv").err, "tankora-cli: 没有这个文件：no-such.csv\n");
    // A device such as /dev/zero is refused as not a regular file, with status 1 checked below.
    EXPECT_EQ(run("--log car.mdb import --yes /dev/zero").err, "tankora-cli: 不是普通文件：/dev/zero\n");

    EXPECT_EQ(run("--log car.mdb import --yes " + kData + "not_a_log.csv").status, 1);
    EXPECT_EQ(run("--log car.mdb import --yes /dev/zero").status, 1);
    // Passing the sample folder itself fails like a missing file.
    EXPECT_EQ(run("--log car.mdb import --yes " + kData).status, 1);
    EXPECT_EQ(run("--log car.mdb import --yes no-such.csv").status, 1);
    // None of the failed imports created the log.
    EXPECT_FALSE(std::filesystem::exists(log()));

    testing::writeFileBytes(log(), "not a log");
    const ProgramRun foreign = run("--log car.mdb export");
    EXPECT_EQ(foreign.status, 1);
    // A file with the wrong header is refused by export and import alike, and it keeps its bytes.
    EXPECT_EQ(foreign.err, "tankora-cli: 这不是 Tankora 的记录本（文件头不对）：car.mdb。文件没有改变。\n");
    EXPECT_EQ(run("--log car.mdb import --yes " + kData + "spritmonitor.csv").status, 1);
    EXPECT_EQ(readFileBytes(log()), "not a log");
}

// Every name below the folder, with the bytes of each file.
std::vector<std::pair<std::string, std::string>> contentsOf(const std::string& folder) {
    // Every path below the folder, with a regular file's bytes or an empty string for folders,
    // sorted so that the comparison ignores iteration order.
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        contents.emplace_back(entry.path().string(),
                              entry.is_regular_file() ? readFileBytes(entry.path()) : "");
    std::sort(contents.begin(), contents.end());
    return contents;
}

// Writes value little-endian into four bytes starting at at; the string must already be long
// enough.
void putInt32(std::string& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
}

TEST_F(CliProgram, ReadCommandsLeaveEveryByteOfADamagedLogAndItsFolder) {
    const std::string fills = std::string(TANKORA_TEST_DATA) + "/stats/four_fills.csv";
    ASSERT_EQ(run("--log car.mdb import --yes " + fills).status, 0);
    const std::string healthy = readFileBytes(log());
    const std::string expectedList = run("--log car.mdb list --json").out;
    ASSERT_EQ(healthy.size(), 836u + 4 * 85);

    std::string countTooHigh = healthy;
    // The record count sits at offset 16; 6 claims two more records than the four present.
    putInt32(countTooHigh, 16, 6);
    // An interrupted purge's leftover: the last record once more, counted.
    std::string leftover = healthy + healthy.substr(836 + 3 * 85, 85);
    putInt32(leftover, 16, 5);
    // Each damaged form must still read as the four healthy entries, with a note, while no byte of
    // the folder changes.
    const std::pair<const char*, std::string> damaged[] = {
        {"count too high", countTooHigh},
        {"partial record", healthy + std::string(40, '\x33')},
        {"a purge's leftover", leftover},
    };
    std::filesystem::create_directories(folder_.file("damaged/backups"));
    // An existing daily copy sits in the compared folder, so a new copy or any change to this one
    // would show as a difference.
    testing::writeFileBytes(folder_.file("damaged/backups/car-20200101-000000-000-daily.mdb"), healthy);
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        testing::writeFileBytes(folder_.file("damaged/car.mdb"), bytes);
        const auto before = contentsOf(folder_.file("damaged"));
        for (const std::string& command :
             std::vector<std::string>{"list", "list --json", "stats", "stats --json", "export",
                                      "export --output out.csv", "import --dry-run " + fills}) {
            SCOPED_TRACE(command);
            const ProgramRun read = run("--log damaged/car.mdb " + command);
            EXPECT_EQ(read.status, 0) << read.err;
            // The read still exits 0; standard error carries a note that the log needs repair.
            EXPECT_NE(read.err.find("damaged/car.mdb 需要修复"), std::string::npos) << read.err;
            EXPECT_EQ(contentsOf(folder_.file("damaged")), before)
                << "a read command changed the log's folder";
        }
        // The list shows what a repair would keep: exactly the healthy log's four entries.
        EXPECT_EQ(run("--log damaged/car.mdb list --json").out, expectedList) << "what the repair keeps";
    }
    const ProgramRun healthyList = run("--log car.mdb list");
    EXPECT_EQ(healthyList.err, "") << "a healthy log needs no note";
}

TEST_F(CliProgram, ALogAnotherProgramIsWritingIsToldPlainly) {
    ASSERT_EQ(run("--log car.mdb import --yes " + kData + "spritmonitor.csv").status, 0);
    const std::string before = readFileBytes(log());
    // holdFileLock is given offset 16, the record count, and length 1; while its descriptor is
    // open, list and import both end with status 1.
    const int holder = testing::holdFileLock(log(), 16, 1);
    ASSERT_GE(holder, 0);
    for (const std::string& command :
         std::vector<std::string>{"list", "import --yes " + kData + "lubelogger_us.csv"}) {
        const ProgramRun busy = run("--log car.mdb " + command);
        EXPECT_EQ(busy.status, 1);
        EXPECT_NE(busy.err.find("另一个程序正在写入记录本"), std::string::npos) << busy.err;
    }
    ::close(holder);
    EXPECT_EQ(readFileBytes(log()), before);
}

TEST_F(CliProgram, ABackupsFileAndAnExportThroughALinkAreHandledAsSuch) {
    ASSERT_EQ(run("--log car.mdb import --yes " + kData + "spritmonitor.csv").status, 0);
    std::filesystem::remove_all(folder_.file("backups"));
    // A file where the backups folder goes makes the copy before import impossible, so the import
    // is refused.
    testing::writeFileBytes(folder_.file("backups"), "in the way");
    const ProgramRun blocked = run("--log car.mdb import --yes " + kData + "lubelogger_us.csv");
    EXPECT_EQ(blocked.status, 1);
    // The message says the copy could not be made and that nothing was imported.
    EXPECT_EQ(blocked.err,
              "tankora-cli: 无法先保存记录本的副本，没有导入：backups 是一个文件，不是文件夹。\n");

    std::filesystem::create_directories(folder_.file("exports"));
    // The link's relative target resolves against the link's own folder, so it points into
    // exports.
    std::filesystem::create_symlink("exports/latest.csv", folder_.file("link.csv"));
    EXPECT_EQ(run("--log car.mdb export --output link.csv").status, 0);
    // The export writes through the link: the link stays a link, and the target gets the CSV.
    EXPECT_TRUE(std::filesystem::is_symlink(folder_.file("link.csv")));
    // The target holds the same CSV that a plain export prints.
    EXPECT_EQ(readFileBytes(folder_.file("exports/latest.csv")), run("--log car.mdb export").out);
}

// A log written by a later version is said to be one, not called a foreign file.
TEST_F(CliProgram, ANewerLogIsToldAsSuch) {
    ASSERT_EQ(run("--log car.mdb import --yes " + kData + "spritmonitor.csv").status, 0);
    std::string bytes = readFileBytes(log());
    bytes.replace(4, 4, std::string("\x01\x00\x01\x00", 4));  // format version 0x00010001
    testing::writeFileBytes(log(), bytes);
    for (const char* command : {"list", "stats", "export"}) {
        const ProgramRun newer = run(std::string("--log car.mdb ") + command);
        EXPECT_EQ(newer.status, 1) << command;
        EXPECT_NE(newer.err.find("这个记录本由较新版本的 Tankora 写成"), std::string::npos) << newer.err;
        EXPECT_EQ(newer.err.find("这不是"), std::string::npos) << newer.err;
    }
    // None of the refused commands wrote to the newer log.
    EXPECT_EQ(readFileBytes(log()), bytes);
}

// A log whose count promises more records than it holds needs a repair that first keeps
// a copy. Where no copy can be made, nothing is repaired and the message says why.
TEST_F(CliProgram, ARepairRefusedForWantOfACopySaysTheLogIsUntouched) {
    ASSERT_EQ(run("--log car.mdb import --yes " + kData + "spritmonitor.csv").status, 0);
    std::string bytes = readFileBytes(log());
    bytes.replace(0x10, 4, std::string("\x06\x00\x00\x00", 4));  // 6 records counted, 4 there
    testing::writeFileBytes(log(), bytes);
    std::filesystem::remove_all(folder_.file("backups"));
    // The file at the backups path leaves no place for the copy that the repair needs first.
    testing::writeFileBytes(folder_.file("backups"), "a file where the folder would be");

    const ProgramRun refused = run("--log car.mdb import --yes " + kData + "lubelogger_us.csv");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("记录本原封未动：car.mdb"), std::string::npos) << refused.err;
    // The refusal names the backups path where the copy could not be made and where the existing
    // copies are.
    EXPECT_NE(refused.err.find("无法先在 " + folder_.file("backups") + " 保存一份副本"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("已有的副本在 " + folder_.file("backups")), std::string::npos);
    EXPECT_EQ(refused.err.find("这不是"), std::string::npos) << refused.err;
    // The log keeps the damaged count exactly as written.
    EXPECT_EQ(readFileBytes(log()), bytes);
}

// On a terminal the import asks; 是, y, yes and the like import, anything else does not.
TEST_F(CliProgram, TheQuestionOnATerminalTakesChineseAndEnglishYes) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
    struct Answer {
        const char* typed;
        bool imports;
    };
    for (const Answer& a : {Answer{"否", false}, Answer{"n", false}, Answer{"是", true}}) {
        SCOPED_TRACE(a.typed);
        // script runs the program on a pseudo-terminal, so the import asks. The printed answer
        // arrives as typed input, and script's own log goes to /dev/null while the output still
        // reaches stdout.
        const std::string command = "printf '%s\\n' '" + std::string(a.typed) + "' | script -qec \"'" +
                                    std::string(TANKORA_CLI) + "' --log car.mdb import " + kData +
                                    "spritmonitor.csv\" /dev/null";
        const ProgramRun asked = runShell(command);
        EXPECT_EQ(asked.status, 0) << asked.out << asked.err;  // a no is an answer, not a failure
        // The question shows the record count and the log's name.
        EXPECT_NE(asked.out.find("是否将 4 条记录导入 car.mdb？[是/否] "), std::string::npos) << asked.out;
        EXPECT_EQ(asked.out.find("已导入 4 条记录") != std::string::npos, a.imports) << asked.out;
        EXPECT_EQ(asked.out.find("没有导入。") != std::string::npos, !a.imports) << asked.out;
    }
}

TEST_F(CliProgram, TheDefaultLogIsFoundWithoutCreatingAnything) {
    const ProgramRun list = run("list");
    EXPECT_EQ(list.status, 1);
    // The default log lies under XDG_DATA_HOME, and the error names that path.
    EXPECT_NE(list.err.find(home() + "/data/Ravelt/Tankora/car.mdb"), std::string::npos) << list.err;
    // Looking for the default log created no folder.
    EXPECT_FALSE(std::filesystem::exists(home()));

    // The import makes the log where the program would look for it.
    EXPECT_EQ(run("import --yes " + kData + "lubelogger_us.csv").status, 0);
    EXPECT_TRUE(std::filesystem::exists(home() + "/data/Ravelt/Tankora/car.mdb"));
    // After that import, list finds the default log.
    EXPECT_EQ(run("list").status, 0);
}

TEST_F(CliProgram, BackupsListsTheKeptCopiesAsATableAndAsJsonChangingNothing) {
    const ProgramRun none = run("--log car.mdb backups");
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out.find("还没有保留的副本"), std::string::npos) << none.out;
    EXPECT_EQ(run("--log car.mdb backups --json").out, "[]\n");

    const std::string fills = std::string(TANKORA_TEST_DATA) + "/stats/four_fills.csv";
    ASSERT_EQ(run("--log car.mdb import --yes " + fills).status, 0);  // a copy of the empty log
    ASSERT_EQ(run("--log car.mdb import --yes " + kData + "spritmonitor.csv").status, 0);  // one of 4 entries
    // A cut-short daily copy with an old time stands for a copy that cannot be read.
    testing::writeFileBytes(folder_.file("backups/car-20200101-000000-000-daily.mdb"), "cut short");
    const auto before = contentsOf(folder_.file("backups"));

    const ProgramRun table = run("--log car.mdb backups");
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("导入前"), std::string::npos) << table.out;
    // Each kind of copy, and the unreadable one, appears in the table.
    EXPECT_NE(table.out.find("每日"), std::string::npos);
    EXPECT_NE(table.out.find("无法读取"), std::string::npos);
    EXPECT_NE(table.out.find("2025-01-20"), std::string::npos);

    const ProgramRun json = run("backups --json --log car.mdb");
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json copies = nlohmann::json::parse(json.out);
    // Three copies: one before each of the two imports, and the cut-short daily one.
    ASSERT_EQ(copies.size(), 3u);
    for (const auto& copy : copies) {
        // Each JSON copy has exactly these five keys.
        EXPECT_EQ(copy.size(), 5u);
        for (const char* key : {"path", "kind", "time", "entries", "last_entry_date"})
            EXPECT_TRUE(copy.contains(key));
    }
    // Listed newest first: the copy before the second import (4 entries), the copy before the
    // first (the empty log, with no last date), then the 2020 daily copy, whose unreadable bytes
    // give no entry count.
    EXPECT_EQ(copies[0]["kind"], "before-import");
    EXPECT_EQ(copies[0]["entries"], 4);
    EXPECT_EQ(copies[0]["last_entry_date"], "2025-01-20");
    EXPECT_EQ(copies[1]["entries"], 0);
    EXPECT_TRUE(copies[1]["last_entry_date"].is_null());
    EXPECT_EQ(copies[2]["kind"], "daily");
    EXPECT_EQ(copies[2]["time"], "2020-01-01 00:00:00");
    EXPECT_TRUE(copies[2]["entries"].is_null());
    EXPECT_EQ(contentsOf(folder_.file("backups")), before) << "listing changed the copies";
}

TEST_F(CliProgram, BackupsListsTheSyncToolsConflictCopiesBesideTheLog) {
    const std::string fills = std::string(TANKORA_TEST_DATA) + "/stats/four_fills.csv";
    ASSERT_EQ(run("--log car.mdb import --yes " + fills).status, 0);
    std::filesystem::copy_file(folder_.file("car.mdb"),
                               folder_.file("car (conflicted copy 2026-02-03 040506).mdb"));

    const ProgramRun table = run("--log car.mdb backups");
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("同步冲突"), std::string::npos) << table.out;
    // The conflict copy is found beside the log rather than in backups, and it is listed under its
    // own name.
    EXPECT_NE(table.out.find("car (conflicted copy 2026-02-03 040506).mdb"), std::string::npos);

    const ProgramRun json = run("--log car.mdb backups --json");
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json copies = nlohmann::json::parse(json.out);
    // Listed by its time among the kept copies, which the import has just made.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]["kind"], "before-import");
    EXPECT_EQ(copies[1]["kind"], "sync-conflict");
    // The time comes from the name: 040506 reads as 04:05:06.
    EXPECT_EQ(copies[1]["time"], "2026-02-03 04:05:06");
    EXPECT_EQ(copies[1]["path"], "car (conflicted copy 2026-02-03 040506).mdb");
    // The conflict copy is read like a log, giving its four entries and its last date.
    EXPECT_EQ(copies[1]["entries"], 4);
    EXPECT_EQ(copies[1]["last_entry_date"], "2025-01-20");
}

TEST_F(CliProgram, RestoreAsksOrTakesYesThenSaysWhatItDid) {
    const std::string fills = std::string(TANKORA_TEST_DATA) + "/stats/four_fills.csv";
    ASSERT_EQ(run("--log car.mdb import --yes " + fills).status, 0);
    ASSERT_EQ(run("--log car.mdb import --yes " + kData + "spritmonitor.csv").status, 0);
    const nlohmann::json copies = nlohmann::json::parse(run("--log car.mdb backups --json").out);
    ASSERT_EQ(copies.size(), 2u);
    const std::string copy = copies[0]["path"];  // the 4 entries of the first import
    const std::string name = std::filesystem::path(copy).filename().string();
    // The two imports hold 4 + 4 = 8 entries.
    const std::string eight = readFileBytes(log());

    const ProgramRun unconfirmed = run("--log car.mdb restore " + name);
    EXPECT_EQ(unconfirmed.status, 1);
    EXPECT_NE(unconfirmed.err.find("--yes"), std::string::npos) << unconfirmed.err;
    // Refused without --yes, the log keeps its eight entries.
    EXPECT_EQ(readFileBytes(log()), eight);

    const ProgramRun restored = run("--log car.mdb restore --yes " + name);  // by its bare name
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_NE(restored.out.find("恢复前 8 条记录，恢复后 4 条记录"), std::string::npos) << restored.out;
    // After restoring, the log holds the copy's bytes.
    EXPECT_EQ(readFileBytes(log()), readFileBytes(folder_.file(copy)));
    const std::size_t at = restored.out.find("恢复前的记录本保存在：");
    ASSERT_NE(at, std::string::npos);
    // The kept path follows the label up to the line end, which pop_back removes.
    std::string keptPath = restored.out.substr(at + std::string("恢复前的记录本保存在：").size());
    keptPath.pop_back();  // the line end
    EXPECT_EQ(readFileBytes(keptPath), eight);
    // Restoring leaves its own copy of the log as it was before the restore.
    EXPECT_NE(run("--log car.mdb backups").out.find("恢复前"), std::string::npos);

    const std::string now = readFileBytes(log());
    testing::writeFileBytes(folder_.file("junk.mdb"), "not a log");
    // A file that is not a log, a missing name and the log itself are all refused, and each leaves
    // the log's bytes alone.
    for (const std::string& bad :
         {std::string("junk.mdb"), std::string("missing.mdb"), std::string("car.mdb")}) {
        SCOPED_TRACE(bad);
        const ProgramRun refused = run("--log car.mdb restore --yes " + bad);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("tankora-cli: "), std::string::npos);
        EXPECT_EQ(readFileBytes(log()), now);
    }
    // Restore without a copy name is wrong usage, status 2.
    EXPECT_EQ(run("--log car.mdb restore").status, 2);
}

// The log of four_fills.csv with its first and third entries swapped, as a log typed
// out of order leaves it.
std::string fourFillsOutOfOrder(const std::string& inOrder) {
    // Records start at 836 and are 85 bytes each, so entries one and three sit at 836 and 836 + 2
    // * 85 = 1006.
    std::string swapped = inOrder;
    swapped.replace(836, 85, inOrder.substr(836 + 2 * 85, 85));
    swapped.replace(836 + 2 * 85, 85, inOrder.substr(836, 85));
    return swapped;
}

TEST_F(CliProgram, SortShowsTheMovesAsksOrTakesYesThenSaysWhatItDid) {
    const std::string fills = std::string(TANKORA_TEST_DATA) + "/stats/four_fills.csv";
    ASSERT_EQ(run("--log car.mdb import --yes " + fills).status, 0);
    const std::string inOrder = readFileBytes(log());
    const std::string listed = run("--log car.mdb list").out;
    const std::string unsorted = fourFillsOutOfOrder(inOrder);
    testing::writeFileBytes(log(), unsorted);

    const ProgramRun unconfirmed = run("--log car.mdb sort");
    EXPECT_EQ(unconfirmed.status, 1);
    // Only the swapped pair moves: the entry stored third goes to 1 and the entry stored first
    // goes to 3, while entries 2 and 4 stay.
    EXPECT_EQ(unconfirmed.out,
              "2 条记录将移到新的位置：\n"
              "序号  新序号  日期        里程表读数\n"
              "   3       1  2024-12-20        1000\n"
              "   1       3  2025-01-05        1800\n");
    EXPECT_EQ(unconfirmed.err, "tankora-cli: 没有整理：标准输入不是终端，无法询问；要直接整理，请加 --yes\n");
    // The moves are listed, but the log stays unsorted.
    EXPECT_EQ(readFileBytes(log()), unsorted);

    const ProgramRun sorted = run("--log car.mdb sort --yes");
    EXPECT_EQ(sorted.status, 0) << sorted.err;
    // The message names the backups folder holding the copy made before sorting.
    EXPECT_NE(sorted.out.find("已按日期整理 car.mdb：2 条记录移到了新的位置。整理前的记录本保存在：" +
                              folder_.file("backups")),
              std::string::npos)
        << sorted.out;
    // Sorting restores the original order, so the list matches the one taken before the swap.
    EXPECT_EQ(run("--log car.mdb list").out, listed);
    // That copy is listed as one made before sorting.
    EXPECT_NE(run("--log car.mdb backups").out.find("整理前"), std::string::npos);

    const std::string after = readFileBytes(log());
    // -y is the short form of --yes.
    const ProgramRun again = run("--log car.mdb sort -y");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "记录已按日期排列，无需整理：car.mdb\n");
    EXPECT_EQ(readFileBytes(log()), after) << "a log in order is not written";
}

TEST_F(CliProgram, SortOfALogItCannotWriteOrReadChangesNothing) {
    const std::string fills = std::string(TANKORA_TEST_DATA) + "/stats/four_fills.csv";
    ASSERT_EQ(run("--log car.mdb import --yes " + fills).status, 0);
    const std::string unsorted = fourFillsOutOfOrder(readFileBytes(log()));
    testing::writeFileBytes(log(), unsorted);
    // Removing backups lets the test check that the refused sort makes no copy.
    std::filesystem::remove_all(folder_.file("backups"));

    // Root writes whatever the permissions say: the program then runs as nobody.
    ASSERT_EQ(::chmod(log().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    // When running as root, setpriv drops to nobody with no extra groups, so the file's read-only
    // mode takes effect.
    const std::string asReader =
        ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    const ProgramRun readOnly =
        runShell(asReader + "'" + std::string(TANKORA_CLI) + "' --log car.mdb sort --yes </dev/null");
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_EQ(readOnly.err.rfind("tankora-cli: 没有整理：", 0), 0u) << readOnly.err;
    EXPECT_EQ(readFileBytes(log()), unsorted);
    // The refused sort created no backups folder either.
    EXPECT_FALSE(std::filesystem::exists(folder_.file("backups")));
    // Write permission returns so that the next step can overwrite the log.
    ASSERT_EQ(::chmod(log().c_str(), 0644), 0);

    testing::writeFileBytes(log(), "not a log");
    const ProgramRun damaged = run("--log car.mdb sort --yes");
    EXPECT_EQ(damaged.status, 1);
    // A file with the wrong header is refused by sort, as by the other commands.
    EXPECT_EQ(damaged.err, "tankora-cli: 这不是 Tankora 的记录本（文件头不对）：car.mdb。文件没有改变。\n");
    EXPECT_EQ(readFileBytes(log()), "not a log");

    const ProgramRun missing = run("--log none.mdb sort --yes");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tankora-cli: 记录本不存在：none.mdb\n");
    // Sorting a missing log does not create it.
    EXPECT_FALSE(std::filesystem::exists(folder_.file("none.mdb")));
}

}  // namespace
}  // namespace tankora
