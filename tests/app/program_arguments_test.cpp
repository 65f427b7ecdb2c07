// The program's two arguments of its own: --help and --version answer; any other
// command line starts the window as before.
#include "app/program_arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace tankora {
namespace {

std::optional<std::string> answerTo(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tankora");
    return commandLineAnswer(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ProgramArguments, HelpAndVersionAnswerAnythingElseStartsTheWindow) {
    EXPECT_EQ(answerTo({"--version"}), "tankora 3.0\n");
    EXPECT_EQ(answerTo({"-platform", "offscreen", "--version"}), "tankora 3.0\n");
    const std::optional<std::string> help = answerTo({"--help"});
    ASSERT_TRUE(help);
    EXPECT_EQ(help->rfind("用法：tankora [--help | --version]\n", 0), 0u);
    EXPECT_NE(help->find("man tankora-cli"), std::string::npos);

    for (const std::vector<const char*>& starts : std::vector<std::vector<const char*>>{
             {}, {"-platform", "offscreen"}, {"--versions"}, {"-h"}, {"-version"}, {"help"}, {""}}) {
        EXPECT_FALSE(answerTo(starts)) << (starts.empty() ? "(none)" : starts.front());
    }
}

}  // namespace
}  // namespace tankora
