// Everything tankora-cli says, in one place and one language, with the window's words
// (记录本, 记录, 导入, 导出, 加油量, ...). The companion writes to a terminal, so its texts
// are UTF-8, unlike the logic's GBK texts, which become UTF-8 where they are printed.
// %1, %2, ... stand for the values filled in.
#pragma once

#include <string>
#include <string_view>

#include "text/filled_text.h"

namespace tankora {

// --- the program, its options and commands, as the help shows them -----------------

inline constexpr std::string_view kCompanionName = "tankora-cli";
// Filled with the companion's name and then its version.
inline constexpr std::string_view kVersionLine = "%1 %2";  // "tankora-cli 3.0"
inline constexpr std::string_view kCompanionDescription =
    "Tankora 加油记录本的命令行程序：导入其他记账软件导出的文件，把记录本导出为 CSV，列出记录，给出统计。";
// The exit statuses named here are those of kExitDone, kExitFailed and kExitWrongUsage.
inline constexpr std::string_view kCompanionFooter =
    "退出状态：0 完成，1 失败（标准错误上有说明），2 用法有误。\n"
    "--log 也可以写在命令之后。详见 man tankora-cli。";
inline constexpr std::string_view kUsageLabel = "用法：";
inline constexpr std::string_view kOptionsLabel = "选项";
inline constexpr std::string_view kCommandLabel = "命令";
inline constexpr std::string_view kArgumentsLabel = "参数";
inline constexpr std::string_view kRequiredLabel = "必需";
// Full-width colon that ends each help heading.
inline constexpr std::string_view kHeadingEnd = "：";

inline constexpr std::string_view kHelpOption = "显示帮助并退出";
inline constexpr std::string_view kVersionOption = "显示版本并退出";
// The default described is what CliContext::databasePath gives for an empty logPath.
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
    "文件格式无法识别时指定它：acar、drivvo、fuelio、fuelly、lubelogger、spritmonitor、xiaoxiong（小熊油耗）"
    "、"
    "sheet（手工表格）、tankora（Tankora 导出）";
inline constexpr std::string_view kTankOption =
    "两种燃料的车：导入哪个油箱的记录（Fuelio 的 TankNumber；默认：记录最多的油箱）";
inline constexpr std::string_view kExportCommand =
    "把全部记录写成 CSV（UTF-8，中文表头）或 .xlsx 工作簿，导入和电子表格都能读";
inline constexpr std::string_view kOutputOption =
    "要写入的文件：名字以 .xlsx 结尾时写成工作簿，否则写 CSV；默认：标准输出（CSV）";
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
// This text and kUnknownCommand list the same seven commands, so adding a command means changing
// both.
inline constexpr std::string_view kMissingCommand =
    "缺少命令：请给出 import、export、list、stats、backups、restore 或 sort";
// %1 is the command name that was not recognized.
inline constexpr std::string_view kUnknownCommand =
    "未知命令：%1（可用的命令：import、export、list、stats、backups、restore、sort）";
// %1 takes the unrecognized arguments; in the following texts %1 is the option or argument
// concerned.
inline constexpr std::string_view kUnknownArguments = "无法识别的参数：%1";
inline constexpr std::string_view kMissingArgument = "缺少参数：%1";
inline constexpr std::string_view kMissingValue = "选项 %1 缺少值";
inline constexpr std::string_view kRepeatedOption = "选项 %1 只能给出一次";
// %2 is the value that was wrongly given to the flag.
inline constexpr std::string_view kFlagTakesNoValue = "选项 %1 不带值（收到“%2”）";
// %2 takes the reason, such as a filled kNotOneOf.
inline constexpr std::string_view kInvalidValue = "选项 %1：%2";
// %1 is the rejected value, %2 the list of accepted ones.
inline constexpr std::string_view kNotOneOf = "不接受“%1”，可用的值：%2";
// Used for a --log given as an empty path. Inside CliContext an empty logPath already means the
// program's own log, so the two cases cannot be told apart there.
inline constexpr std::string_view kEmptyPath =
    "路径为空（脚本中的变量没有设置？）；要用程序所用的记录本，请不写 --log";
inline constexpr std::string_view kOtherUsageError = "命令行有误，无法理解";

// --- the import -------------------------------------------------------------------------

inline constexpr std::string_view kConfirmImport = "是否将 %1 条记录导入 %2？[是/否] ";
// Printed when the kConfirmImport question gets any answer other than yes.
inline constexpr std::string_view kImportDeclined = "没有导入。";
inline constexpr std::string_view kDryRunDone = "只是预览（--dry-run）：没有写入任何东西。";
inline constexpr std::string_view kNothingToImport = "没有可导入的记录。";
inline constexpr std::string_view kNothingNew = "没有可导入的新记录：文件中的记录都已在记录本中。";
// %1 is the number of entries imported, %2 the log's path, %3 the copy kept before the import.
inline constexpr std::string_view kImported = "已导入 %1 条记录到 %2。导入前的记录本保存在：%3";
// Takes the same three values as kImported, for when the disk reports a write error after the
// entries were written.
inline constexpr std::string_view kImportedNotSynced =
    "已导入 %1 条记录到 %2，但磁盘报告了写入错误，这些记录可能没有保存到磁盘上。请检查磁盘！"
    "导入前的记录本保存在：%3";
inline constexpr std::string_view kNeedsTerminal =
    "没有导入：标准输入不是终端，无法询问；要直接导入，请加 --yes";
inline constexpr std::string_view kNoSuchFile = "没有这个文件：%1";
inline constexpr std::string_view kNotRegularFile = "不是普通文件：%1";
// The 16 MiB stated here is plain text tied to no constant, so a change to the import's size limit
// needs this text changed too.
inline constexpr std::string_view kImportFileTooLarge = "文件太大，无法导入（超过 16 MiB）：%1";
inline constexpr std::string_view kCannotReadFile = "无法读取文件：%1";
inline constexpr std::string_view kCannotCreateLog = "无法创建记录本：%1";
// %1 is the place where the copy could not be saved.
inline constexpr std::string_view kImportWithoutCopy =
    "没有导入：无法先在 %1 保存记录本的副本（文件夹无法写入，或磁盘已满）。记录本没有改变。";
inline constexpr std::string_view kImportNotOpened = "没有导入：%1";
// %1 is appended after the advice to sort.
inline constexpr std::string_view kImportNotSorted =
    "较早的记录没有按日期插入，排在记录本的末尾；可以用 tankora-cli sort 再试。%1";
inline constexpr std::string_view kImportSortPending = "按日期插入没有写完，下次打开记录本时会自动完成。";

// --- sort -------------------------------------------------------------------------------

inline constexpr std::string_view kSortCommand =
    "按日期（同一天按里程表读数）整理记录本；整理前的记录本会先保存为整理前副本";
inline constexpr std::string_view kSortYesOption = "不询问，直接整理";
// %1 is the log's path.
inline constexpr std::string_view kAlreadyInOrder = "记录已按日期排列，无需整理：%1";
inline constexpr std::string_view kSortMovesTitle = "%1 条记录将移到新的位置：";
// %1 is the number of moves left out of the list shown.
inline constexpr std::string_view kMoreMoves = "……还有 %1 条";
// %1 is the log's path; the answer goes through isYesAnswer.
inline constexpr std::string_view kConfirmSort =
    "按日期整理 %1？整理前的记录本会先保存为整理前副本。[是/否] ";
inline constexpr std::string_view kSortNeedsYes =
    "没有整理：标准输入不是终端，无法询问；要直接整理，请加 --yes";
inline constexpr std::string_view kSortDeclined = "没有整理。";
// %1 is the log's path, %2 the number of entries moved, %3 the copy kept before sorting.
inline constexpr std::string_view kSorted =
    "已按日期整理 %1：%2 条记录移到了新的位置。整理前的记录本保存在：%3";
inline constexpr std::string_view kSortNotOpened = "没有整理：%1";
inline constexpr std::string_view kSortFailed = "没有整理：%1";
// %1 is the path of the before-sort copy, which already exists when the write stops.
inline constexpr std::string_view kSortWriteStopped =
    "写入记录本时出错，整理没有完成；下次打开记录本时会自动完成整理。整理前的记录本保存在：%1";
inline constexpr std::string_view kNewSerialCaption = "新序号";
inline constexpr std::string_view kTheirsOption =
    "冲突（同一次加油，数值不同）时一律采用文件中的数值；默认保留记录本中的";
// %1 is the number of entries that took the file's values.
inline constexpr std::string_view kReplacedFromFile = "按文件的数值替换了 %1 条记录。";
inline constexpr std::string_view kSourceIsLog = "没有导入：所选文件就是记录本本身：%1";
// %1 is the reason. The text says the log did not change, so it fits only failures that come
// before any write.
inline constexpr std::string_view kImportFailed = "导入失败，记录本没有改变：%1";

// The answers to kConfirmImport that mean yes; anything else is no.
inline constexpr std::string_view kYesAnswers[] = {"是", "y", "Y", "yes", "Yes", "YES"};

// --- reading the log, and the export ---------------------------------------------------

inline constexpr std::string_view kCannotReadEntries = "无法读取记录本中的记录：%1";
inline constexpr std::string_view kCannotWriteOutput = "无法写入标准输出";
// %1 is the path of the output file.
inline constexpr std::string_view kCannotWriteFile = "无法写入：%1";

// Whether an answer to a question (one line, blanks around it ignored) means yes.
bool isYesAnswer(std::string_view answer);

}  // namespace tankora
