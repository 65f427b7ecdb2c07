// Everything tankora-cli says, in one place and one language, with the window's words
// (记录本, 记录, 导入, 导出, 加油量, ...). The companion writes to a terminal, so its texts
// are UTF-8, unlike the logic's GBK texts, which become UTF-8 where they are printed.
// %1, %2, ... stand for the values filled in.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tankora {

// --- the program, its options and commands, as the help shows them -----------------

inline constexpr std::string_view kCompanionName = "tankora-cli";
inline constexpr std::string_view kVersionLine = "%1 %2";  // "tankora-cli 3.0"
inline constexpr std::string_view kCompanionDescription =
    "Tankora 加油记录本的命令行程序：导入其他记账软件导出的文件，把记录本导出为 CSV，列出记录，给出统计。";
inline constexpr std::string_view kCompanionFooter =
    "退出状态：0 完成，1 失败（标准错误上有说明），2 用法有误。\n"
    "--log 也可以写在命令之后。详见 man tankora-cli。";
inline constexpr std::string_view kUsageLabel = "用法：";
inline constexpr std::string_view kOptionsLabel = "选项";
inline constexpr std::string_view kCommandLabel = "命令";
inline constexpr std::string_view kArgumentsLabel = "参数";
inline constexpr std::string_view kRequiredLabel = "必需";
inline constexpr std::string_view kHeadingEnd = "：";

inline constexpr std::string_view kHelpOption = "显示帮助并退出";
inline constexpr std::string_view kVersionOption = "显示版本并退出";
inline constexpr std::string_view kLogOption =
    "记录本文件（car.mdb）；默认：程序所用的那一个，查找时不创建任何东西";
inline constexpr std::string_view kPathPlaceholder = "路径";
inline constexpr std::string_view kFilePlaceholder = "文件";
inline constexpr std::string_view kTextPlaceholder = "文字";

inline constexpr std::string_view kImportCommand =
    "导入其他记账软件的 CSV（Fuelio、Fuelly、LubeLogger、Spritmonitor、手工表格、Tankora 导出）："
    "先显示预览，再询问；记录本不存在时创建它";
inline constexpr std::string_view kImportFileArgument = "要导入的文件";
inline constexpr std::string_view kDryRunOption = "只显示预览，不写入任何东西";
inline constexpr std::string_view kYesOption = "不询问，直接导入";
inline constexpr std::string_view kFuelTypeOption =
    "文件中没有燃油类型的记录所用的燃油类型（默认：添加记录时最近一次用的，否则 93）";
inline constexpr std::string_view kDistanceUnitOption = "文件的里程单位：km（公里）或 mi（英里）";
inline constexpr std::string_view kVolumeUnitOption =
    "文件的油量单位：l（升）、usgal（美制加仑）或 ukgal（英制加仑）";
inline constexpr std::string_view kFormatOption =
    "文件格式无法识别时指定它：fuelio、fuelly、lubelogger、spritmonitor、sheet（手工表格）、tankora（Tankora "
    "导出）";
inline constexpr std::string_view kExportCommand =
    "把全部记录写成 CSV（UTF-8，中文表头），导入和电子表格都能读";
inline constexpr std::string_view kOutputOption = "要写入的 CSV 文件；默认：标准输出";
inline constexpr std::string_view kListCommand = "按存放顺序列出全部记录";
inline constexpr std::string_view kListJsonOption =
    "输出 JSON 数组，数值不经舍入；distance 与 consumption 是列表显示的行驶里程与油耗估计";
inline constexpr std::string_view kStatsCommand =
    "显示满箱油耗、合计、近 12 个月以及按年、按月的数字（与统计图表窗口相同）";
inline constexpr std::string_view kStatsJsonOption =
    "输出 JSON，数值不经舍入（升/百公里；没有有效区间时为 null）";
inline constexpr std::string_view kStatsIntervalsOption =
    "列出每个满箱区间：起止日期、里程、加油量、油耗，以及不计入的原因（漏记、里程≤0）";

// --- wrong usage (exit status 2) ------------------------------------------------------

inline constexpr std::string_view kSeeHelp = "用 %1 --help 查看用法。";
inline constexpr std::string_view kMissingCommand =
    "缺少命令：请给出 import、export、list、stats、backups 或 restore";
inline constexpr std::string_view kUnknownCommand =
    "未知命令：%1（可用的命令：import、export、list、stats、backups、restore）";
inline constexpr std::string_view kUnknownArguments = "无法识别的参数：%1";
inline constexpr std::string_view kMissingArgument = "缺少参数：%1";
inline constexpr std::string_view kMissingValue = "选项 %1 缺少值";
inline constexpr std::string_view kRepeatedOption = "选项 %1 只能给出一次";
inline constexpr std::string_view kFlagTakesNoValue = "选项 %1 不带值（收到“%2”）";
inline constexpr std::string_view kInvalidValue = "选项 %1：%2";
inline constexpr std::string_view kNotOneOf = "不接受“%1”，可用的值：%2";
inline constexpr std::string_view kEmptyPath =
    "路径为空（脚本中的变量没有设置？）；要用程序所用的记录本，请不写 --log";
inline constexpr std::string_view kOtherUsageError = "命令行有误，无法理解";

// --- the import -------------------------------------------------------------------------

inline constexpr std::string_view kConfirmImport = "是否将 %1 条记录导入 %2？[是/否] ";
inline constexpr std::string_view kImportDeclined = "没有导入。";
inline constexpr std::string_view kDryRunDone = "只是预览（--dry-run）：没有写入任何东西。";
inline constexpr std::string_view kNothingToImport = "没有可导入的记录。";
inline constexpr std::string_view kNothingNew = "没有可导入的新记录：文件中的记录都已在记录本中。";
inline constexpr std::string_view kImported = "已导入 %1 条记录到 %2。导入前的记录本保存在：%3";
inline constexpr std::string_view kImportedNotSynced =
    "已导入 %1 条记录到 %2，但磁盘报告了写入错误，这些记录可能没有保存到磁盘上。请检查磁盘！"
    "导入前的记录本保存在：%3";
inline constexpr std::string_view kNeedsTerminal =
    "没有导入：标准输入不是终端，无法询问；要直接导入，请加 --yes";
inline constexpr std::string_view kNoSuchFile = "没有这个文件：%1";
inline constexpr std::string_view kNotRegularFile = "不是普通文件：%1";
inline constexpr std::string_view kImportFileTooLarge = "文件太大，无法导入（超过 16 MiB）：%1";
inline constexpr std::string_view kCannotReadFile = "无法读取文件：%1";
inline constexpr std::string_view kCannotCreateLog = "无法创建记录本：%1";
inline constexpr std::string_view kImportWithoutCopy =
    "没有导入：无法先在 %1 保存记录本的副本（文件夹无法写入，或磁盘已满）。记录本没有改变。";
inline constexpr std::string_view kImportNotOpened = "没有导入：%1";
inline constexpr std::string_view kImportFailed = "导入失败，记录本没有改变：%1";

// The answers to kConfirmImport that mean yes; anything else is no.
inline constexpr std::string_view kYesAnswers[] = {"是", "y", "Y", "yes", "Yes", "YES"};

// --- reading the log, and the export ---------------------------------------------------

inline constexpr std::string_view kLogMissing = "记录本不存在：%1";
inline constexpr std::string_view kCannotReadEntries = "无法读取记录本中的记录：%1";
inline constexpr std::string_view kOpenRepairNotSynced =
    "注意：打开记录本时做了修复，但磁盘报告了写入错误，修复可能没有保存到磁盘上：%1。请检查磁盘！";
inline constexpr std::string_view kCannotWriteOutput = "无法写入标准输出";
inline constexpr std::string_view kCannotWriteFile = "无法写入：%1";

// --- why the log could not be opened, read or written: one text per kind ------------
// %1 the log, %2 the folder of its kept copies.

inline constexpr std::string_view kFailureUnknown = "记录本出错：%1";
inline constexpr std::string_view kFailureEmptyPath = "没有给出记录本的路径";
inline constexpr std::string_view kFailureAlreadyOpen = "记录本已在本程序中打开：%1";
inline constexpr std::string_view kFailureCannotOpen = "无法打开记录本：%1（没有读写权限，或不是普通文件）";
inline constexpr std::string_view kFailureLocked =
    "记录本正被另一个程序使用：%1。请等它写完或关闭它，然后再试。";
inline constexpr std::string_view kFailureShortRead =
    "读取记录本时文件比预期的短（另一个程序可能正在改动它）：%1";
inline constexpr std::string_view kFailureShortWrite = "无法写入记录本（磁盘已满，或磁盘出错）：%1";
inline constexpr std::string_view kFailureBadHeader =
    "这不是 Tankora 的记录本（文件头不对）：%1。文件没有改变。";
inline constexpr std::string_view kFailureNewerVersion =
    "这个记录本由较新版本的 Tankora 写成，本版本无法读取：%1。文件没有改变；请用较新版本的 Tankora 打开它。";
inline constexpr std::string_view kFailureBadFieldTable =
    "记录本的字段表不是 Tankora 的（外来或损坏的文件）：%1。文件没有改变。";
inline constexpr std::string_view kFailureNotOpen = "记录本没有打开：%1";
inline constexpr std::string_view kFailureBadPosition =
    "记录本中没有要读的那一条记录（另一个程序可能刚删除了记录）：%1";
inline constexpr std::string_view kFailureKindMismatch = "记录本中字段的类型与 Tankora 的不符：%1";
inline constexpr std::string_view kFailureOutOfFile = "记录超出了记录本文件的末尾（文件被截短或损坏）：%1";
inline constexpr std::string_view kFailureSyncFailed =
    "磁盘报告了写入错误，更改没有完成，记录本保持原样：%1。请检查磁盘！";
inline constexpr std::string_view kFailureWrittenNotSynced =
    "更改已写入记录本，但磁盘报告了写入错误，可能没有保存到磁盘上：%1。请检查磁盘！";
inline constexpr std::string_view kFailureIoError = "读写记录本时磁盘出错：%1";
inline constexpr std::string_view kFailureFieldOutsideRecord = "记录本的字段超出了记录的长度（文件损坏）：%1";
inline constexpr std::string_view kFailureCountLimit = "记录本的记录数已到上限，无法再添加：%1";
inline constexpr std::string_view kFailureReadOnly = "记录本是为只读而打开的，不能写入：%1";
inline constexpr std::string_view kFailureCopyFailed =
    "记录本需要修复（要去掉损坏或多余的整条记录），但无法先在 %2 保存一份副本，所以没有修复，"
    "记录本原封未动：%1。请不要删除它：确认该文件夹可以写入（磁盘未满、有写入权限）后再试一次；"
    "已有的副本在 %2。";

// The text with %1, %2, ... replaced by the values, in order.
std::string filled(std::string_view text, std::initializer_list<std::string_view> values);

// Whether an answer to a question (one line, blanks around it ignored) means yes.
bool isYesAnswer(std::string_view answer);

}  // namespace tankora
