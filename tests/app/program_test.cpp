// The real program as a process: its refusal without a display, and its first start on
// Qt's offscreen platform in a temporary home.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_home.h"

namespace tankora {
namespace {

using testing::exists;
using testing::readFileBytes;
using testing::TempHome;

// A started child; pid stays -1 when the pipe or the fork failed, and each test stops on that
// through ASSERT_GT.
struct Child {
    pid_t pid = -1;
    int stderrPipe = -1;
};

// Starts the program with exactly this environment, its standard error in a pipe or,
// when it is not wanted, nowhere (so that a chatty platform never blocks it).
Child start(const std::vector<std::string>& environment, bool captureErrors) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    std::vector<char*> envp;
    // execve takes non-const pointers but does not write through them; the strings stay alive in
    // the vector until the call.
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    // execve needs the environment array to end in a null pointer.
    envp.push_back(nullptr);
    char program[] = TANKORA_PROGRAM;
    char* argv[] = {program, nullptr};
    pid_t pid = ::fork();
    // In the child, standard error is pointed at the pipe or at /dev/null before both pipe ends
    // are closed, so only the duplicated descriptor keeps the write side open; _exit(127) is
    // reached only if execve fails.
    if (pid == 0) {
        if (captureErrors) {
            ::dup2(pipeEnds[1], STDERR_FILENO);
        } else {
            int nowhere = ::open("/dev/null", O_WRONLY);
            ::dup2(nowhere, STDERR_FILENO);
        }
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execve(program, argv, envp.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The parent's write end is closed first, so readAll gets end of file once the child's copy
    // closes.
    return {pid, pipeEnds[0]};
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return text;
}

TEST(Program, RefusesToStartWithoutAGraphicalSession) {
    TempHome home;
    Child child = start({"HOME=" + home.path()}, true);
    ASSERT_GT(child.pid, 0);
    // Reading to end of file before waitpid keeps a child that writes a lot from blocking on a
    // full pipe.
    std::string errors = readAll(child.stderrPipe);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(errors, "tankora: needs a graphical session (no DISPLAY or WAYLAND_DISPLAY set)\n");
    // The missing data folder shows that the refusal came before anything was written.
    EXPECT_FALSE(exists(home.path() + "/.local"));
}

// --help and --version answer on standard output and exit, with no display and
// nothing written.
TEST(Program, AnswersHelpAndVersionWithoutAGraphicalSession) {
    TempHome home;
    for (const char* argument : {"--version", "--help"}) {
        // env -i starts from an empty environment, so neither display variable reaches the
        // program.
        const std::string command = "env -i HOME='" + home.path() + "' '" TANKORA_PROGRAM "' " + argument;
        FILE* output = ::popen(command.c_str(), "r");
        ASSERT_NE(output, nullptr);
        std::string text;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
            text.append(buffer, got);
        const int status = ::pclose(output);
        ASSERT_TRUE(WIFEXITED(status)) << argument;
        EXPECT_EQ(WEXITSTATUS(status), 0) << argument;
        EXPECT_EQ(text.rfind(argument == std::string("--version") ? "tankora 3.0\n" : "用法：tankora", 0), 0u)
            << text;
    }
    EXPECT_FALSE(exists(home.path() + "/.local"));
}

TEST(Program, FirstStartWritesTheEmptyLogAndKeepsRunning) {
    TempHome home;
    std::string database = home.path() + "/.local/share/Ravelt/Tankora/car.mdb";
    Child child = start({"HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen", "TMPDIR=" + home.path()}, false);
    ASSERT_GT(child.pid, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // 836 bytes is the size of the empty log; polling every 50 ms stops at that size or after 30
    // seconds.
    while (readFileBytes(database).size() != 836 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int status = 0;
    // WNOHANG makes waitpid return 0 only while the child still runs.
    EXPECT_EQ(::waitpid(child.pid, &status, WNOHANG), 0) << "the program ended on its own";
    EXPECT_EQ(readFileBytes(database).size(), 836u);
    ::kill(child.pid, SIGTERM);
    ::waitpid(child.pid, &status, 0);
    ::close(child.stderrPipe);
}

}  // namespace
}  // namespace tankora
