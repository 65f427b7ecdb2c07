// backups and restore: the kept copies of the log, listed and put back.
#include <filesystem>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "cli/aligned_table.h"
#include "cli/cli_texts.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "exchange/log_export.h"
#include "store/kept_copy_list.h"
#include "store/log_restore.h"

namespace tankora {
namespace {

constexpr const char* kNoCopies = "还没有保留的副本。";
constexpr const char* kUnreadable = "无法读取";
constexpr const char* kNeedsRepairMark = "（需修复）";
constexpr const char* kTimeCaption = "时间";
constexpr const char* kKindCaption = "种类";
constexpr const char* kEntriesCaption = "记录数";
constexpr const char* kLastDateCaption = "最后记录日期";
constexpr const char* kFileCaption = "文件";
constexpr std::size_t kDateLength = 10;  // "2024-03-07" of "2024-03-07 13:05:09"

constexpr const char* kNotAlog = "不是记录本文件，无法恢复：";
constexpr const char* kNoLog = "记录本不存在或无法读取：";
constexpr const char* kAskPrefix = "用副本 ";
constexpr const char* kAskEntries = " 条记录";
constexpr const char* kAskLastDate = "，最后记录日期 ";
constexpr const char* kAskReplaces = "）替换记录本 ";
constexpr const char* kAskKeptFirst = "）？当前记录本会先保存为恢复前副本。[是/否] ";
constexpr const char* kNeedYes = "没有恢复：不在终端上，请用 --yes 确认。";
constexpr const char* kNotRestored = "没有恢复。";
constexpr const char* kRestored = "已恢复：记录本 ";
constexpr const char* kEntriesBefore = "恢复前 ";
constexpr const char* kEntriesAfter = "，恢复后 ";
constexpr const char* kKeptAs = "恢复前的记录本保存在：";
constexpr const char* kSameFile = "所选文件就是记录本本身，无需恢复。";
constexpr const char* kLogBusy = "另一个程序正在使用记录本，请稍后再试。";
constexpr const char* kBackupsIsAFile = "无法先保存记录本的副本，没有恢复：backups 是一个文件，不是文件夹。";
constexpr const char* kNotKept = "无法先保存记录本的副本，没有恢复。请检查磁盘空间和文件夹权限。";
constexpr const char* kJournalFailed = "无法写入恢复所需的文件，没有恢复。请检查磁盘空间和文件夹权限。";
constexpr const char* kWriteFailed =
    "写入记录本时出错，恢复没有完成；下次打开记录本时会自动完成恢复。恢复前的记录本保存在：";

std::string lastDateText(const KeptCopyInfo& copy) {
    // A copy without a last entry date gets an empty cell instead of a date.
    return copy.lastEntryDate ? exportDateText(*copy.lastEntryDate).substr(0, kDateLength) : std::string();
}

nlohmann::json copyJson(const KeptCopyInfo& copy) {
    // Unlike the table, the JSON keeps kind as the raw tag, and it uses null for the entries of an
    // unreadable copy and for a missing date.
    nlohmann::json entry = {{"path", copy.path}, {"kind", copy.tag}, {"time", copy.time}};
    entry["entries"] = copy.readable ? nlohmann::json(copy.entries) : nlohmann::json(nullptr);
    entry["last_entry_date"] =
        copy.lastEntryDate ? nlohmann::json(lastDateText(copy)) : nlohmann::json(nullptr);
    return entry;
}

void printTable(std::ostream& out, const std::vector<KeptCopyInfo>& copies) {
    std::vector<std::vector<std::string>> rows{
        {kTimeCaption, kKindCaption, kEntriesCaption, kLastDateCaption, kFileCaption}};
    for (const KeptCopyInfo& copy : copies) {
        // An unreadable copy shows the unreadable word in place of a count; the needs-repair mark
        // is added only to a readable count.
        std::string entries = copy.readable ? std::to_string(copy.entries) : kUnreadable;
        if (copy.readable && copy.needsRepair) entries += kNeedsRepairMark;
        rows.push_back(
            {copy.time, terminalText(keptCopyKindName(copy.tag)), entries, lastDateText(copy), copy.path});
    }
    // Only three alignments are given: the entries column is right-aligned so counts line up, and
    // the remaining columns fall back to left.
    out << alignedTable(rows, {Align::Left, Align::Left, Align::Right});
}

void runBackups(CliContext& context, bool json) {
    const std::vector<KeptCopyInfo> copies = listKeptCopies(context.databasePath());
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const KeptCopyInfo& copy : copies) list.push_back(copyJson(copy));
        // The output is indented by two with non-ASCII kept as is, and invalid UTF-8 in a path or
        // tag is replaced instead of making dump throw.
        context.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return;
    }
    // JSON prints [] for no copies, but the table form says so in words instead of printing only
    // the captions.
    if (copies.empty()) {
        context.out << kNoCopies << '\n';
        return;
    }
    printTable(context.out, copies);
}

// "4 条记录", or 无法读取 for a log that does not read.
std::string entriesText(const KeptCopyInfo& log) {
    return log.readable ? std::to_string(log.entries) + kAskEntries : std::string(kUnreadable);
}

// The copy as given, or by its bare name in the log's backups folder.
std::string copyPathOf(const std::string& given, const std::string& log) {
    // The error_code overloads keep a path that cannot be checked from throwing; such a path
    // counts as not existing.
    std::error_code error;
    if (std::filesystem::exists(given, error)) return given;
    const std::filesystem::path inBackups = std::filesystem::path(keptCopiesFolder(log)) / given;
    // When neither path exists, the given text comes back unchanged, so the readability check in
    // runRestore names it as the user typed it.
    return std::filesystem::exists(inBackups, error) ? inBackups.string() : given;
}

bool confirmedRestore(CliContext& context, const KeptCopyInfo& copy, const KeptCopyInfo& log) {
    // Without a terminal there is no one to ask, so the restore fails and points to --yes.
    if (!context.inputIsTerminal) {
        context.fail(kNeedYes);
        return false;
    }
    // copy.entries is printed without a readability check because runRestore has already refused
    // an unreadable copy.
    context.out << kAskPrefix << copy.path << "（" << copy.entries << kAskEntries;
    if (copy.lastEntryDate) context.out << kAskLastDate << lastDateText(copy);
    context.out << kAskReplaces << log.path << "（" << entriesText(log) << kAskKeptFirst << std::flush;
    std::string answer;
    // A failed read leaves the answer empty, which isYesAnswer takes as no.
    std::getline(context.in, answer);
    if (isYesAnswer(answer)) return true;
    context.out << kNotRestored << '\n';
    return false;
}

void tellRestoreFailure(CliContext& context, const RestoreOutcome& outcome, const std::string& copy,
                        const std::string& log) {
    // Each case both reports the failure and leaves the function, since context.fail returns void;
    // None reports nothing.
    switch (outcome.failure) {
        case RestoreFailure::None:
            return;
        case RestoreFailure::CopyNotALog:
            return context.fail(kNotAlog + copy);
        case RestoreFailure::SameFile:
            return context.fail(kSameFile);
        case RestoreFailure::LogMissing:
            return context.fail(kNoLog + log);
        case RestoreFailure::Locked:
            return context.fail(log + ": " + kLogBusy);
        case RestoreFailure::CopyNotKept:
            return context.fail(outcome.copyFailure == KeptCopyFailure::BackupsNotAFolder ? kBackupsIsAFile
                                                                                          : kNotKept);
        case RestoreFailure::JournalFailed:
            return context.fail(kJournalFailed);
        case RestoreFailure::WriteFailed:
            // Even a failed write names the before-restore copy, because the current log was saved
            // there before writing began.
            return context.fail(kWriteFailed + outcome.beforeRestoreCopy);
    }
}

void runRestore(CliContext& context, const std::string& given, bool yes) {
    const std::string log = context.databasePath();
    // The copy is checked first, so a copy that is not a log fails before the log itself is looked
    // at.
    const KeptCopyInfo copy = describeLogFile(copyPathOf(given, log));
    if (!copy.readable) return context.fail(kNotAlog + copy.path);
    // The log is described before the restore so the summary can compare its entry counts before
    // and after.
    const KeptCopyInfo before = describeLogFile(log);
    std::error_code error;
    // Only a regular file can be restored over; a missing log or a folder in its place fails here.
    if (!std::filesystem::is_regular_file(log, error)) return context.fail(kNoLog + log);
    // --yes skips the question; otherwise a declined or unaskable question stops the command here.
    if (!yes && !confirmedRestore(context, copy, before)) return;
    const RestoreOutcome outcome = restoreKeptCopy(log, copy.path);
    if (!outcome.done()) return tellRestoreFailure(context, outcome, copy.path, log);
    const KeptCopyInfo after = describeLogFile(log);
    context.out << kRestored << log << "\n"
                << kEntriesBefore << entriesText(before) << kEntriesAfter << entriesText(after) << "\n"
                << kKeptAs << outcome.beforeRestoreCopy << '\n';
}

}  // namespace

void registerBackupCommands(CLI::App& app, CliContext& context) {
    // Shared pointers keep the flag's storage alive for the callback after this function returns,
    // and parsing writes into that storage.
    auto json = std::make_shared<bool>(false);
    CLI::App* backups = addCommand(app, "backups", "列出记录本保留的副本，最新的在前");
    backups->add_flag("--json", *json,
                      "输出 JSON 数组，每个对象含 path、kind、time、entries、last_entry_date");
    backups->callback([&context, json] { runBackups(context, *json); });

    // Storage for the restore command's parsed values, shared with its callback in the same way as
    // the --json flag.
    struct RestoreArguments {
        std::string copy;
        bool yes = false;
    };
    auto arguments = std::make_shared<RestoreArguments>();
    CLI::App* restore = addCommand(app, "restore", "用保留的副本替换记录本；当前记录本会先保存为恢复前副本");
    restore->add_option("副本", arguments->copy, "副本的路径，或 backups 文件夹中副本的文件名")
        ->required()
        ->type_name("");
    restore->add_flag("--yes,-y", arguments->yes, "不询问，直接恢复");
    // context is captured by reference, so it must outlive the app's parsing and callbacks.
    restore->callback([&context, arguments] { runRestore(context, arguments->copy, arguments->yes); });
}

}  // namespace tankora
