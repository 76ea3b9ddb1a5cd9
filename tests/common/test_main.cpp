// The main of every test program: gtest's own, with a guard against a test
// that ends the process. A test that reaches a path calling exit() (the
// window's WM_QUIT, a sound assertion, a fatal error outside a death test)
// would otherwise end the run with whatever code that path gives, 0 among
// them, and every test after it would silently not run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
void fail_an_ended_run()
{
    // A death test's child is meant to end in the statement under test.
    if (testing::internal::InDeathTestChild()) return;
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    if (!t) return;
    std::fprintf(stderr, "[  FAILED  ] %s.%s ended the test program\n", t->test_suite_name(),
                 t->name());
    std::fflush(stderr);
    std::_Exit(1);
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::atexit(fail_an_ended_run);
    return RUN_ALL_TESTS();
}
