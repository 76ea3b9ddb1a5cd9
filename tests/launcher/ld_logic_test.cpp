// The launcher's actions without its windows: the keys it writes, the
// programs it starts and waits for, the messages of a failed start.
#include "launcher/controlsdlg.h"
#include "launcher/launcherdlg.h"
#include "launcher/ld_program.h"
#include "tests/e2e/e2e_util.h"

#include "platform/core/profile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Started as a program by a test (the variable names a file): this test
// program writes the argument list it was given into the file and ends.
const bool g_wrote_arguments = []
{
    // This runs while the program's globals are set up, before main: without the variable it
    // returns false and the tests run as usual.
    const char* to = std::getenv("LD_TEST_ARGUMENTS_TO");
    if (!to) return false;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
    // The temporary stream above was flushed and closed at the end of its statement, so ending
    // without destructors loses nothing.
    std::_Exit(0);
}();

// Runs each test in an empty folder of its own and records the messages.
class Launcher : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_old = fs::current_path();
        // The process id and test name keep runs that go on side by side out of each other's
        // folders.
        m_dir = fs::temp_directory_path() /
                ("rara_ld_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        // The hook holds this fixture's address, so TearDown must take it away before the fixture
        // is destroyed.
        ld::set_message_hook([this](const std::string& caption, const std::string& text)
                             { m_messages.push_back(caption + ": " + text); });
    }
    void TearDown() override
    {
        ld::set_message_hook(nullptr);
        // The folder is left before it is removed; otherwise the next SetUp would ask for a
        // current path that no longer exists.
        fs::current_path(m_old);
        fs::remove_all(m_dir);
    }
    // The stream is closed before chmod and before any start: Linux refuses to execute a file that
    // is still open for writing. chmod sets the mode exactly, whatever the umask.
    static void write(const std::string& name, const std::string& text, int mode = 0644)
    {
        std::ofstream(name, std::ios::binary) << text;
        chmod(name.c_str(), static_cast<mode_t>(mode));
    }
    // A missing key reads as -99, which no test expects, so it cannot pass for a written 0.
    static int ini(const char* section, const char* key)
    {
        return plat::profile_get_int(section, key, -99, "game.ini");
    }

    fs::path m_old, m_dir;
    std::vector<std::string> m_messages;
};

// The file is written once and carries over from case to case. Car goes 6, 0, 1, 0 and league 5,
// 0, 2, 0, so the illegal selection -1 has to overwrite the values of the case before it. Sections
// and keys are read in another case than the file has them.
TEST_F(Launcher, EachSelectionWritesItsCarAndLeague)
{
    struct Case
    {
        int selection, car, league;
        bool illegal;
    } cases[] = {{0, 0, 0, false}, {1, 1, 2, false}, {-1, 0, 0, true}};
    // The game's own settings are kept: only the three keys change.
    write("game.ini", "[PLAYER]\nCAR=6\nDAMAGE=3\nmotor=1\n[league]\nleague=5\n");
    for (const Case& c : cases)
    {
        m_messages.clear();
        CLauncherDlg dlg;
        dlg.OnInitDialog();
        dlg.m_car_box.SetCurSel(c.selection);
        dlg.WriteCarSelection();
        dlg.WriteDamageSetting();
        EXPECT_EQ(ini("Player", "Car"), c.car) << c.selection;
        EXPECT_EQ(ini("League", "League"), c.league) << c.selection;
        EXPECT_EQ(ini("Player", "Damage"), 0);
        EXPECT_EQ(ini("PLAYER", "motor"), 1);
        ASSERT_EQ(m_messages.size(), c.illegal ? 1u : 0u);
        if (c.illegal)
        {
            EXPECT_EQ(m_messages[0], "Q8XDemoApp: Illegal car selection, using Dore as default.");
        }
    }
}

// Zurod is added first but sorts to index 1, so index 0 is Dore. Typing drops the selection to -1,
// and index 7, past the two entries, selects nothing.
TEST_F(Launcher, TheCarBoxIsSortedAndStartsOnDore)
{
    c_car_box box;
    box.AddString("Zurod");
    box.AddString("Dore");
    box.SetCurSel(0);
    EXPECT_EQ(box.text(), "Dore");
    EXPECT_EQ(box.entries(), (std::vector<std::string>{"Dore", "Zurod"}));
    box.on_typed();
    EXPECT_EQ(box.GetCurSel(), -1);
    box.SetCurSel(7);
    EXPECT_EQ(box.GetCurSel(), -1);
}

TEST_F(Launcher, AFailedSettingsWriteIsShown)
{
    // A folder where game.ini should be: the file cannot be written.
    fs::create_directories("game.ini");
    CLauncherDlg dlg;
    dlg.OnInitDialog();
    dlg.WriteCarSelection();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Q8XDemoApp: Could not save the settings in game.ini");
    fs::create_directories("varno.ini");
    // The failure is both returned and shown.
    EXPECT_FALSE(ld::write_show_controls(false));
    EXPECT_EQ(m_messages.back(), "Q8XDemoApp: Could not save the settings in varno.ini");
}

// A missing file and a file without the key both mean that the note shows. Writing the key must
// leave the other section's FOCUS as it was.
TEST_F(Launcher, TheControlsNoteShowsUntilItIsSwitchedOff)
{
    EXPECT_TRUE(ld::read_show_controls()); // no varno.ini
    write("varno.ini", "[PROGRAM]\nFOCUS=1\n");
    EXPECT_TRUE(ld::read_show_controls());
    EXPECT_TRUE(ld::write_show_controls(false));
    EXPECT_FALSE(ld::read_show_controls());
    EXPECT_EQ(plat::profile_get_string("Demo", "ShowControlsMessage", "", "varno.ini"), "0");
    EXPECT_EQ(plat::profile_get_int("PROGRAM", "FOCUS", 0, "varno.ini"), 1);
    EXPECT_TRUE(ld::write_show_controls(true));
    EXPECT_TRUE(ld::read_show_controls());
}

TEST_F(Launcher, StartErrorsAreShownByTheirNumber)
{
    const char* not_executable =
        "Specified file is not executable or has invalid executable-file format";
    struct Case
    {
        int error;
        const char* text;
    } cases[] = {{ENOENT, "File or path is not found"},
                 {E2BIG, "Argument list exceeds 1024 bytes"},
                 {ENOEXEC, not_executable},
                 {EACCES, not_executable},
                 {ENOMEM, "Not enough memory is available to execute new process"},
                 {EINVAL, "mode argument is invalid"},
                 {EIO, nullptr},
                 {EPERM, nullptr}};
    for (const Case& c : cases)
    {
        // A null text means that the error has no message of its own, as for EIO and EPERM.
        const char* t = ld::start_error_text(c.error);
        if (c.text)
            EXPECT_STREQ(t, c.text) << c.error;
        else
            EXPECT_EQ(t, nullptr) << c.error;
    }
}

// ran.txt is written only after the 0.3 s sleep, so reading it right after RunProgram proves the
// wait. The script sees its full path as $0 and no further arguments.
TEST_F(Launcher, AProgramIsWaitedForAndAFailedStartIsShown)
{
    // The program's exit code is not looked at; the launcher goes on after it ended.
    write("rara.dat", "#!/bin/sh\nsleep 0.3\necho \"$0 $#\" > ran.txt\nexit 3\n", 0755);
    CLauncherDlg dlg;
    dlg.RunProgram("rara.dat");
    EXPECT_EQ(e2e::read_file("ran.txt"), (m_dir / "rara.dat").string() + " 0\n");
    EXPECT_TRUE(m_messages.empty());

    // The three cases fail in different ways: no file gives ENOENT, mode 0644 gives EACCES, and an
    // executable file with no known format gives ENOEXEC. The last two share one text.
    struct Case
    {
        const char* content;
        int mode;
        const char* shown;
    } cases[] = {
        {nullptr, 0, "Q8XDemoApp: File or path is not found"},
        {"not a program\n", 0644,
         "Q8XDemoApp: Specified file is not executable or has invalid executable-file format"},
        {"not a program\n", 0755,
         "Q8XDemoApp: Specified file is not executable or has invalid executable-file format"},
    };
    for (const Case& c : cases)
    {
        m_messages.clear();
        fs::remove("settings.exe");
        if (c.content) write("settings.exe", c.content, c.mode);
        dlg.OnSettings();
        ASSERT_EQ(m_messages.size(), 1u) << c.mode;
        EXPECT_EQ(m_messages[0], c.shown) << c.mode;
    }
}

// The game gets the file name alone as its argument list, not its path.
TEST_F(Launcher, TheProgramsArgumentListIsItsFileNameAlone)
{
    // The link is resolved first, since /proc/self/exe names whichever process follows it.
    fs::create_symlink(fs::read_symlink("/proc/self/exe"), "rara.dat");
    // The started copy inherits the variable and writes its arguments instead of running tests. It
    // is unset afterwards so that later children do not do the same.
    setenv("LD_TEST_ARGUMENTS_TO", (m_dir / "arguments.txt").c_str(), 1);
    CLauncherDlg dlg;
    dlg.RunProgram("rara.dat");
    unsetenv("LD_TEST_ARGUMENTS_TO");
    // Each argument in cmdline ends with a zero byte, and sizeof counts it: 9 bytes for the 8
    // letters. A path or a second argument would make the text differ.
    EXPECT_EQ(e2e::read_file("arguments.txt"), std::string("rara.dat", sizeof "rara.dat"));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(Launcher, FilesAreFoundWithoutRegardToCase)
{
    write("RARA.DAT", "#!/bin/sh\ntouch ran.txt\n", 0755);
    CLauncherDlg dlg;
    dlg.RunProgram("rara.dat");
    EXPECT_TRUE(fs::exists("ran.txt"));
    EXPECT_TRUE(m_messages.empty());
}

// Only the file's presence counts here: a single "x" is enough to enable the intro.
TEST_F(Launcher, PlayIntroNeedsTheMovieFile)
{
    CLauncherDlg without;
    without.CheckIntroFile();
    EXPECT_FALSE(without.m_intro_enabled);
    write("intro.mpg", "x");
    CLauncherDlg with;
    with.CheckIntroFile();
    EXPECT_TRUE(with.m_intro_enabled);
}
} // namespace

namespace
{
TEST_F(Launcher, AMovieThatCannotBePlayedIsShown)
{
    // The player path and the environment outlast this test, so both are put back at its end.
    ld::set_movie_player_path(std::string(RARA_BINARY_DIR) + "/q8xmovie");
    setenv("RARA_HEADLESS", "1", 1);
    CLauncherDlg dlg;
    write("intro.mpg", "this is no movie");
    dlg.OnPlayIntro();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Q8XDemoApp: Could not play intro.mpg");

    // The real movie plays (headless here), and the launcher does not wait for its end.
    m_messages.clear();
    fs::copy_file(fs::path(RARA_DEMO_DIR) / "intro.mpg", "intro.mpg",
                  fs::copy_options::overwrite_existing);
    dlg.OnPlayIntro();
    EXPECT_TRUE(m_messages.empty());
    // No player may be left after this call, whether the movie was still playing or not.
    ld::end_movie_players();
    EXPECT_EQ(ld::movie_players_running(), 0);

    m_messages.clear();
    // A player program that does not exist gives the same message as a movie that cannot be
    // played.
    ld::set_movie_player_path((m_dir / "no_player").string());
    dlg.OnPlayIntro();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Q8XDemoApp: Could not play intro.mpg");
    ld::set_movie_player_path("");
    unsetenv("RARA_HEADLESS");
}

bool process_alive(pid_t pid)
{
    const std::string stat = e2e::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The state letter stands two places after the name's closing bracket: in "123 (sleep) S" the
    // bracket is at 10 and S at 12. The last bracket is sought because a name may contain one
    // itself. Z, a zombie, counts as not alive.
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// Play Intro returns as soon as the player runs, before it has a window: this
// player never opens one nor says anything. The launcher's end ends it.
TEST_F(Launcher, PlayIntroDoesNotWaitForTheMovieWindowAndTheLauncherEndsThePlayer)
{
    fs::copy_file(fs::path(RARA_DEMO_DIR) / "intro.mpg", "intro.mpg");
    // The rename makes player.pid appear with its number already inside. exec keeps the process
    // id, so the recorded number is that of the sleep itself.
    write("player",
          "#!/bin/sh\necho $$ > player.pid.tmp\nmv player.pid.tmp player.pid\n"
          "exec sleep 1000\n",
          0755);
    ld::set_movie_player_path((m_dir / "player").string());
    CLauncherDlg dlg;
    dlg.OnPlayIntro();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(ld::movie_players_running(), 1);
    // Waits up to 20 s (2000 times 10 ms) for the script to have run, since OnPlayIntro does not.
    for (int i = 0; i < 2000 && !fs::exists("player.pid"); ++i)
        usleep(10000);
    const pid_t pid = std::stoi(e2e::read_file("player.pid"));
    EXPECT_TRUE(process_alive(pid));
    ld::end_movie_players();
    EXPECT_EQ(ld::movie_players_running(), 0);
    // Checked without waiting: the player must have ended by the time end_movie_players returns.
    EXPECT_FALSE(process_alive(pid));
    ld::set_movie_player_path("");
}
} // namespace
