// SIGTERM and SIGINT end the process promptly: at once while nothing of a
// race could be saved, else as a close request that the normal shut-down
// has a deadline for.
#include "platform/core/msg.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{
// A process that pumps nothing again: only the signal or its deadline ends it.
[[noreturn]] void hang()
{
    for (;;)
        pause();
}

TEST(SignalsDeathTest, BeforeTheRaceASignalEndsTheProcessAtOnce)
{
    EXPECT_EXIT(
        {
            plat::install_signal_handlers();
            raise(SIGTERM);
            hang();
        },
        testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EXIT(
        {
            plat::install_signal_handlers();
            raise(SIGINT);
            hang();
        },
        testing::ExitedWithCode(128 + SIGINT), "");
}

TEST(SignalsDeathTest, DuringTheRaceASignalAsksToCloseAndTheDeadlineEndsAStuckProcess)
{
    EXPECT_EXIT(
        {
            plat::install_signal_handlers();
            plat::set_signals_close_in_order(true);
            plat::clear_message_queue();
            raise(SIGTERM);
            plat::Msg m;
            // No window: the close request is the quit message.
            if (plat::peek_message(m, true) && m.message == plat::WM_QUIT)
                std::fprintf(stderr, "asked to close\n");
            hang();
        },
        testing::ExitedWithCode(128 + SIGTERM), "asked to close");
}

TEST(SignalsDeathTest, ASecondSignalEndsTheProcessAtOnce)
{
    EXPECT_EXIT(
        {
            plat::install_signal_handlers();
            plat::set_signals_close_in_order(true);
            raise(SIGTERM);
            raise(SIGINT);
            hang();
        },
        testing::ExitedWithCode(128 + SIGINT), "");
}
// A write that must not be cut off (a settings file, the race's results)
// holds the signals: a second signal, or the deadline of the first, ends the
// process only once the write is done.
TEST(SignalsDeathTest, AHeldWriteFinishesBeforeASignalEndsTheProcess)
{
    EXPECT_EXIT(
        {
            plat::install_signal_handlers();
            plat::set_signals_close_in_order(true);
            {
                plat::SignalHold hold;
                raise(SIGTERM);
                raise(SIGINT);
                std::fprintf(stderr, "written\n");
            }
            std::fprintf(stderr, "after the write\n");
            hang();
        },
        testing::ExitedWithCode(128 + SIGINT), "^written\n$");
    EXPECT_EXIT(
        {
            plat::install_signal_handlers();
            plat::set_signals_close_in_order(true);
            {
                plat::SignalHold hold;
                raise(SIGTERM);
                // Longer than the deadline.
                usleep((plat::k_signal_close_ms + 300) * 1000);
                std::fprintf(stderr, "written\n");
            }
            hang();
        },
        testing::ExitedWithCode(128 + SIGTERM), "written");
    // Before the race a signal during the write ends the process right after it.
    EXPECT_EXIT(
        {
            plat::install_signal_handlers();
            {
                plat::SignalHold hold;
                raise(SIGTERM);
                std::fprintf(stderr, "written\n");
            }
            hang();
        },
        testing::ExitedWithCode(128 + SIGTERM), "written");
}

// The handler keeps errno: the interrupted code may be reading it.
TEST(SignalsDeathTest, TheHandlerKeepsErrno)
{
    EXPECT_EXIT(
        {
            plat::install_signal_handlers();
            plat::set_signals_close_in_order(true);
            errno = EDOM;
            raise(SIGTERM);
            std::fprintf(stderr, errno == EDOM ? "kept\n" : "lost\n");
            _exit(0);
        },
        testing::ExitedWithCode(0), "kept");
}
} // namespace
