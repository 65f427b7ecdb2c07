/*
 * Answers --help or --version with a ready UTF-8 text, and otherwise returns nothing so the caller
 * goes on to open the window.
 */
#include "app/program_arguments.h"

#include <string_view>

#include "locations/product.h"

namespace tankora {
namespace {

// A terminal reads UTF-8, so these texts are not GBK.
constexpr std::string_view kProgramUsage =
    "用法：tankora [--help | --version]\n"
    "\n"
    "Tankora 加油记录本：每次加油记一条记录，列出行驶里程和油耗估计，生成报告。\n"
    "不带参数时打开主窗口（Qt 的参数，如 -platform，照常有效）。\n"
    "\n"
    "选项：\n"
    "  --help     显示帮助并退出\n"
    "  --version  显示版本并退出\n"
    "\n"
    "记录本：$XDG_DATA_HOME/Ravelt/Tankora/car.mdb（通常是 ~/.local/share/Ravelt/Tankora/car.mdb）\n"
    "命令行程序 tankora-cli 导入、导出、列出记录本并给出统计。详见 man tankora 和 man tankora-cli。\n";

}  // namespace

std::optional<std::string> commandLineAnswer(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        // A null argv entry is read as an empty argument instead of being dereferenced.
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        // Arguments are scanned left to right, and the first of the two flags found decides the
        // answer; any other argument is passed over.
        if (argument == "--help") return std::string(kProgramUsage);
        if (argument == "--version") return "tankora " + kVersion + "\n";
    }
    return std::nullopt;
}

}  // namespace tankora
