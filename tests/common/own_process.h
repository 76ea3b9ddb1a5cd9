// A test run in a process of its own: for tests that start the whole game,
// whose globals no later test could start from again.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace race_run
{
constexpr const char* k_own_process_variable = "RARA_TEST_OWN_PROCESS";

// Whether this is the run that in_own_process started.
inline bool in_own_child()
{
    return std::getenv(k_own_process_variable) != nullptr;
}

// Runs a test's body in a fresh run of this test program that runs only
// this test. A whole game starts from the globals a program starts with and
// leaves them as a finished race left them (locked settings, an initialised
// mouse, the race's counters): sharing the process with other tests, in
// either direction, changes the race. The child's output goes to the same
// place; the test fails when the child does or ends in any other way.
inline void in_own_process(const std::function<void()>& body)
{
    if (in_own_child())
    {
        body();
        return;
    }
    // The whole runs of tests/run_programs.sh look for tests that depend on
    // each other; a test in its own process cannot, and ctest ran it.
    if (std::getenv("RARA_WHOLE_RUN")) GTEST_SKIP() << "runs in its own process (ctest ran it)";
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + t->test_suite_name() + "." + t->name();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv(k_own_process_variable, "1", 1);
        // The parent's run owns these files.
        unsetenv("GTEST_PREMATURE_EXIT_FILE");
        unsetenv("GTEST_OUTPUT");
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0) << "no child process for the race";
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test's own process failed (its output is above): status " << status;
}

} // namespace race_run
