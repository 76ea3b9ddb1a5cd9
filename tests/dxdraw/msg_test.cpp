/*
 * Checks the debug log, the fatal exit and the handling of window messages. The log tests write
 * debug.txt in the current directory and compare its exact text, so their fixture moves the
 * process into a fresh directory and back. The window tests share the platform's message queue and
 * app_active with the rest of the process, so those that pump the queue empty it first.
 */
#include "libraries/dxdraw/msg.h"
#include "platform/core/pointer.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Each test runs in its own empty directory, where debug.txt is written.
class LogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_old = fs::current_path();
        m_dir = fs::temp_directory_path() /
                ("rara_msg_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left, since a debug.txt
        // found here would spoil the comparisons.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        set_log_output(0, 0);
    }
    void TearDown() override
    {
        set_log_output(0, 0);
        // The process leaves the directory before it is deleted.
        fs::current_path(m_old);
        fs::remove_all(m_dir);
    }
    static std::string log_text()
    {
        std::ifstream in("debug.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path m_old, m_dir;
};

TEST_F(LogTest, OnlyAnEnabledValueOfExactlyOneWrites)
{
    log_printf("off\n");
    set_log_output(0, 2);
    log_printf("two\n");
    EXPECT_FALSE(fs::exists("debug.txt"));
    set_log_output(0, 1);
    log_printf("on %d%%\n", 5);
    // The percent sign arrives inside an argument, so it must be printed as it is and not read as
    // a format.
    log_printf("%s\n", "100% sure");
    EXPECT_EQ(log_text(), "on 5%\n100% sure\n");
}

TEST_F(LogTest, ALongLineIsCutAt1023Characters)
{
    set_log_output(0, 1);
    log_printf("%s", std::string(2000, 'x').c_str());
    EXPECT_EQ(log_text(), std::string(1023, 'x'));
}

TEST_F(LogTest, FatalErrorLogsItsLineWithTheLogOffAndExitsWithOne)
{
    // The child process writes debug.txt in this same directory, so the parent can read it
    // afterwards. The "Fout: " text goes to stderr, while the file gets the "[0] " prefix.
    EXPECT_EXIT(fatal_error("%s(%d) : broken <%s>", "file.cpp", 12, "x%y"),
                ::testing::ExitedWithCode(1), "Fout: file.cpp\\(12\\) : broken <x%y>");
    EXPECT_EQ(log_text(), "[0] file.cpp(12) : broken <x%y>\n");
}

TEST_F(LogTest, AFatalTextIsCutAt399Characters)
{
    const std::string text(600, 'f');
    EXPECT_EXIT(fatal_error("%s", text.c_str()), ::testing::ExitedWithCode(1), "");
    // The limit of 399 counts the message alone; the prefix and the line end are added to it.
    EXPECT_EQ(log_text(), "[0] " + std::string(399, 'f') + "\n");
}

TEST(WindowMessages, QuitStopsThePumpAndLeavesLaterMessagesQueued)
{
    plat::start_headless();
    plat::clear_message_queue();
    plat::post_message(0, plat::WM_USER, 0, 0);
    plat::post_quit_message(0);
    plat::post_message(0, plat::WM_USER + 1, 0, 0);
    // The pump takes the first WM_USER and then the quit message, and returns 1 there. The peek
    // below removes the message left over, so the last pump finds an empty queue and returns 0.
    EXPECT_EQ(handle_win_msg(), 1);
    plat::Msg m;
    ASSERT_TRUE(plat::peek_message(m, true));
    EXPECT_EQ(m.message, plat::WM_USER + 1);
    EXPECT_EQ(handle_win_msg(), 0);
}

TEST(WindowMessages, WindowProcedureAnswers)
{
    EXPECT_EQ(xvga_window_proc(1, plat::WM_ERASEBKGND, 0, 0), 1);
    plat::set_cursor_shown(true);
    EXPECT_EQ(xvga_window_proc(1, plat::WM_SETCURSOR, 0, 0), 1);
    EXPECT_FALSE(plat::cursor_shown()); // the cursor is switched off
    // Only the low 16 bits decide: 0x10001 activates, while 0x10000 is not zero and still
    // deactivates.
    xvga_window_proc(1, plat::WM_ACTIVATEAPP, 0x10001, 0);
    EXPECT_EQ(app_active, 1);
    xvga_window_proc(1, plat::WM_ACTIVATEAPP, 0x10000, 0);
    EXPECT_EQ(app_active, 0);
}

TEST(WindowMessages, CreatingTheWindowQueuesActivation)
{
    plat::start_headless();
    plat::clear_message_queue();
    app_active = 0;
    const plat::HWND w = plat::create_window("t", xvga_window_proc, 64, 48);
    // Creating the window only queues the activation, so app_active changes when the pump delivers
    // it. It was set to 0 above so that the 1 must come from there.
    EXPECT_EQ(handle_win_msg(), 0);
    EXPECT_EQ(app_active, 1);
    // Closing destroys the window, whose destruction posts the quit message.
    plat::post_message(w, plat::WM_CLOSE, 0, 0);
    EXPECT_EQ(handle_win_msg(), 1);
    EXPECT_EQ(plat::main_window(), 0u);
}
} // namespace
