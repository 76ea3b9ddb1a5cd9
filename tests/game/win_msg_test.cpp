/*
 * Posts WM_CLOSE to a headless window and checks that my_handle_win_msg returns 1 to end the loop.
 * Each test first pumps once for the activation, which returns 0.
 */
#include "game/winmain.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"

#include <gtest/gtest.h>

namespace
{
class MainLoopMessages : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        plat::start_headless();
        // Cleared before the window exists, so that the activation stays queued for the test.
        plat::clear_message_queue();
        m_window = plat::create_window("t", xvga_window_proc, 64, 48);
    }
    void TearDown() override
    {
        plat::destroy_window(m_window);
        plat::clear_message_queue();
    }
    plat::HWND m_window = 0;
};

TEST_F(MainLoopMessages, CloseEndsTheLoopThroughTheQuitMessage)
{
    EXPECT_EQ(my_handle_win_msg(), 0); // the activation
    EXPECT_EQ(app_active, 1);
    plat::post_message(m_window, plat::WM_CLOSE, 0, 0);
    EXPECT_EQ(my_handle_win_msg(), 1);
}

TEST_F(MainLoopMessages, AWindowClosedWhileStartingUpStillEndsTheLoop)
{
    EXPECT_EQ(my_handle_win_msg(), 0);
    plat::post_message(m_window, plat::WM_CLOSE, 0, 0);
    EXPECT_EQ(handle_win_msg(), 1); // a start-up pump takes the quit
    // The quit is reported again, though handle_win_msg already took it.
    EXPECT_EQ(my_handle_win_msg(), 1);
}
} // namespace
