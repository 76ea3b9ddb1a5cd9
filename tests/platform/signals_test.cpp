// SIGTERM and SIGINT end the process promptly: at once while nothing of a
// race could be saved, else as a close request that the normal shut-down
// has a deadline for.
#include "platform/core/msg.h"

#include <gtest/gtest.h>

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
} // namespace
