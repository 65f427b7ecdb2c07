// Runs a piece of a test in a child process with a time limit, so that a start-up that
// would wait forever fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace tankora::testing {

// The child runs `body` and exits 0 when it returns true, 1 when false; it is stopped by
// SIGALRM after `seconds`. Reports a hang or a false body as a test failure.
inline void expectInChildWithin(unsigned seconds, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << (WTERMSIG(status) == SIGALRM ? "still waiting after the time limit: it hangs"
                                                      : "ended by a signal");
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a check in the child failed (see its output above)";
    }
}

}  // namespace tankora::testing
