// The launcher under a real X server (Xvfb), driven by xdotool as a player
// would drive it with the keyboard: the keys it writes into game.ini and
// varno.ini, its messages, the controls note, the game it starts and waits
// for, the full-version dialog, and the movie window. Without Xvfb or
// xdotool the tests are skipped.
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/xvfb_server.h"

#include <gtest/gtest.h>

#include "launcher/ld_resources.h"
#include "platform/core/profile.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
pid_t spawn(const std::string& dir, const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& err_file = "")
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        for (const auto& [k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
        if (!err_file.empty())
        {
            const int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            dup2(fd, 1);
            close(fd);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The dark pixels (text on the dialog's grey) of a part of a window, given as
// fractions of its width and height, read with Xlib loaded at run time; -1
// when Xlib or the window cannot be read.
int dark_pixels(const std::string& display, const std::string& window, double left, double top,
                double right, double bottom)
{
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    if (!lib) return -1;
    const auto open = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(lib, "XOpenDisplay"));
    const auto close = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(lib, "XCloseDisplay"));
    const auto attributes =
        reinterpret_cast<decltype(&XGetWindowAttributes)>(dlsym(lib, "XGetWindowAttributes"));
    const auto get_image = reinterpret_cast<decltype(&XGetImage)>(dlsym(lib, "XGetImage"));
    Display* d = open && close && attributes && get_image ? open(display.c_str()) : nullptr;
    if (!d) return -1;
    const ::Window w = std::stoul(window);
    XWindowAttributes a{};
    XImage* img = attributes(d, w, &a)
                      ? get_image(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap)
                      : nullptr;
    int dark = img ? 0 : -1;
    for (int y = static_cast<int>(top * a.height); img && y < bottom * a.height; ++y)
        for (int x = static_cast<int>(left * a.width); x < right * a.width; ++x)
        {
            const unsigned long p = img->f.get_pixel(img, x, y);
            dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200;
        }
    if (img) img->f.destroy_image(img);
    close(d);
    return dark;
}

class LauncherWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
            GTEST_SKIP() << "no Xvfb or no xdotool";
        m_display = m_server.start();
        ASSERT_FALSE(m_display.empty()) << "Xvfb did not start";
        m_dir = e2e::fresh_demo_copy();
        // The note is switched off unless a test wants it.
        plat::profile_write_string("Demo", "ShowControlsMessage", "0", m_dir + "/varno.ini");
    }
    void TearDown() override
    {
        if (m_launcher > 0)
        {
            kill(m_launcher, SIGKILL);
            waitpid(m_launcher, nullptr, 0);
        }
        m_server.stop();
    }

    // The game started by the launcher runs headless for a short race.
    void start(std::vector<std::pair<std::string, std::string>> env = {{"RARA_HEADLESS", "1"},
                                                                       {"RARA_FRAMES", "120"}})
    {
        env.push_back({"DISPLAY", m_display});
        m_launcher = spawn(m_dir, {std::string(RARA_BINARY_DIR) + "/Q8XDemoApp"}, env,
                           m_dir + "/launcher.txt");
        ASSERT_FALSE(wait_window("Zarvex Demo").empty()) << output();
    }

    std::string xdotool(const std::string& args)
    {
        const std::string cmd =
            "DISPLAY=" + m_display + " /usr/bin/xdotool " + args + " 2>/dev/null";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r"))
        {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }
    // The id of the shown window of that title; empty when none came in 20 s.
    std::string wait_window(const std::string& title, int ms = 20000)
    {
        for (int waited = 0; waited < ms; waited += 50)
        {
            std::string id = xdotool("search --onlyvisible --name '^" + title + "$'");
            if (!id.empty()) return id.substr(0, id.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }
    bool window_gone(const std::string& title, int ms = 10000)
    {
        for (int waited = 0; waited < ms; waited += 50)
        {
            if (xdotool("search --onlyvisible --name '^" + title + "$'").empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Keys to the window of that title, as a window manager gives new
    // windows the focus.
    void keys(const std::string& title, const std::string& what)
    {
        const std::string id = wait_window(title);
        ASSERT_FALSE(id.empty()) << "no window " << title << "\n" << output();
        xdotool("mousemove --window " + id + " 3 3 windowfocus --sync " + id);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        xdotool(what);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The next message box: its text as the launcher also wrote it on
    // stderr; then closed with Enter.
    void expect_message(const std::string& text)
    {
        const std::string want = "Q8XDemoApp: " + text + "\n";
        std::string out;
        for (int waited = 0; waited < 20000 && messages(out) <= m_answered; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_GT(messages(out), m_answered) << "no message " << text << "\n" << out;
        size_t at = 0;
        for (int i = 0; i < m_answered; ++i)
            at = out.find("Q8XDemoApp: ", at) + 1;
        EXPECT_EQ(out.compare(out.find("Q8XDemoApp: ", at), want.size(), want), 0) << out;
        keys("Q8XDemoApp", "key Return");
        ++m_answered;
        // Closed, or the next message is already there.
        for (int waited = 0; waited < 10000; waited += 50)
        {
            if (messages(out) > m_answered ||
                xdotool("search --onlyvisible --name '^Q8XDemoApp$'").empty())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the message box stayed: " << text;
    }
    int messages(std::string& out)
    {
        out = output();
        return e2e::count(out, "Q8XDemoApp: ");
    }
    // Quit: the full-version dialog, then the program ends.
    void quit()
    {
        keys("Zarvex Demo", "key Escape");
        ASSERT_FALSE(wait_window("Full version").empty()) << output();
        keys("Full version", "key Return");
        int status = -1;
        for (int i = 0; i < 200 && waitpid(m_launcher, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(WIFEXITED(status)) << "the launcher did not end";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        m_launcher = -1;
    }
    std::string output() { return e2e::read_file(m_dir + "/launcher.txt"); }
    int game_ini(const char* section, const char* key)
    {
        return plat::profile_get_int(section, key, -99, m_dir + "/game.ini");
    }

    std::string m_display, m_dir;
    e2e::XvfbServer m_server;
    pid_t m_launcher = -1;
    int m_answered = 0;
};

TEST_F(LauncherWindow, EachCarWritesItsKeysAndAMissingGameIsShown)
{
    fs::remove(m_dir + "/rara.dat");
    start();
    struct Case
    {
        const char* keys;
        int car, league;
    } cases[] = {{"key Down", 1, 2}, {"key Up", 0, 0}};
    for (const Case& c : cases)
    {
        keys("Zarvex Demo", c.keys);
        keys("Zarvex Demo", "key Return");
        expect_message("File or path is not found");
        EXPECT_EQ(game_ini("Player", "Car"), c.car) << c.keys;
        EXPECT_EQ(game_ini("League", "League"), c.league) << c.keys;
        EXPECT_EQ(game_ini("Player", "Damage"), 0);
    }
    // The dialog stayed open through both; Quit shows the full version first.
    quit();
}

TEST_F(LauncherWindow, ATypedNameIsAnIllegalSelectionAndPlaysDore)
{
    fs::remove(m_dir + "/rara.dat");
    plat::profile_write_string("PLAYER", "CAR", "6", m_dir + "/game.ini");
    start();
    keys("Zarvex Demo", "key Down ctrl+a type Zoom");
    keys("Zarvex Demo", "key Return");
    expect_message("Illegal car selection, using Dore as default.");
    expect_message("File or path is not found");
    EXPECT_EQ(game_ini("Player", "Car"), 0);
    EXPECT_EQ(game_ini("League", "League"), 0);
    quit();
}

TEST_F(LauncherWindow, TheControlsNoteShowsUntilItsBoxIsTicked)
{
    fs::remove(m_dir + "/rara.dat");
    fs::remove(m_dir + "/varno.ini");
    start();
    keys("Zarvex Demo", "key Return");
    const std::string controls = wait_window("Controls");
    ASSERT_FALSE(controls.empty()) << output();
    // The "Note" box (7, 111 to 194, 142 of the dialog's 201 x 167 units)
    // holds its text, not only its frame.
    const int note =
        dark_pixels(m_display, controls, 12 / 201.0, 116 / 167.0, 189 / 201.0, 138 / 167.0);
    if (note >= 0)
    {
        EXPECT_GT(note, 200) << "an empty note";
    }
    keys("Controls", "key space Return");
    ASSERT_TRUE(window_gone("Controls"));
    expect_message("File or path is not found");
    EXPECT_EQ(plat::profile_get_string("Demo", "ShowControlsMessage", "", m_dir + "/varno.ini"),
              "0");
    // Not again: the next start goes straight to the game.
    keys("Zarvex Demo", "key Return");
    expect_message("File or path is not found");
    EXPECT_TRUE(xdotool("search --onlyvisible --name '^Controls$'").empty());
    EXPECT_EQ(e2e::count(output(), "File or path is not found"), 2);
    quit();
}

// Damaged pictures once ended the launcher inside the picture reader: now
// each is shown as none and the dialogs work as before.
TEST_F(LauncherWindow, BrokenPicturesAreShownAsNone)
{
    // The regression inputs: bitmap 132 cut to 2 bytes, the icon 0x40000000 pixels wide.
    const std::string fixtures = std::string(RARA_FIXTURES_DIR) + "/loaders/";
    fs::copy_file(fixtures + "launcher-bitmap-cut-to-2-bytes.bmp", m_dir + "/" + ld::k_bitmap_132,
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fixtures + "launcher-bitmap-width-0x40000000.bmp", m_dir + "/" + ld::k_icon_128,
                  fs::copy_options::overwrite_existing);
    // The full-version dialog's picture: a FIFO, which nothing writes.
    const std::string full = m_dir + "/" + ld::k_bitmap_143;
    fs::remove(full);
    ASSERT_EQ(mkfifo(full.c_str(), 0644), 0);
    start();
    quit();
}

TEST_F(LauncherWindow, PlayDemoStartsTheGameAndWaitsForIt)
{
    // The game reads its options from the launcher's environment: a short
    // headless race.
    start();
    keys("Zarvex Demo", "key Return");
    // Pressed while the game runs: the launcher answers only after the game ended.
    keys("Zarvex Demo", "key Escape");
    ASSERT_FALSE(wait_window("Full version", 60000).empty()) << output();
    const std::string log = e2e::read_file(m_dir + "/debug.txt");
    e2e::expect_in_order(log, {"==== Entry init_game ====", "Entry write_player_info",
                               "-===CSndEngine Exit done===-"});
    EXPECT_EQ(game_ini("Player", "Car"), 0);
    EXPECT_EQ(game_ini("PLAYER", "finished"), 0);
    keys("Full version", "key Return");
    int status = -1;
    for (int i = 0; i < 200 && waitpid(m_launcher, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(WIFEXITED(status));
    m_launcher = -1;
}

// The game in a window of its own took the keyboard; once it has gone the
// dialog has it again, so the first Escape (sent wherever the keyboard is,
// with no window manager to hand it back) asks to quit.
TEST_F(LauncherWindow, AfterTheGamesWindowTheFirstEscapeReachesTheDialog)
{
    start({{"RARA_WINDOWED", "1"}, {"RARA_FRAMES", "120"}});
    keys("Zarvex Demo", "key Return");
    for (int waited = 0; waited < 60000; waited += 50)
    {
        if (e2e::read_file(m_dir + "/debug.txt").find("Ready\n") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The game ends right after its last log line.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    xdotool("key Escape");
    ASSERT_FALSE(wait_window("Full version", 10000).empty()) << output();
    keys("Full version", "key Return");
    int status = -1;
    for (int i = 0; i < 200 && waitpid(m_launcher, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(WIFEXITED(status));
    m_launcher = -1;
}

// Alive, and not a zombie that nobody has reaped yet.
bool process_alive(pid_t pid)
{
    const std::string stat = e2e::read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}
bool process_gone(pid_t pid)
{
    for (int waited = 0; waited < 10000; waited += 50)
    {
        if (!process_alive(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
// The processor time the process has had, in clock ticks.
long cpu_ticks(pid_t pid)
{
    const std::string stat = e2e::read_file("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14)
            utime = std::stol(f);
        else if (i == 15)
            stime = std::stol(f);
    return utime + stime;
}

TEST_F(LauncherWindow, PlayIntroShowsTheMovieInItsOwnWindowThatEndsWithTheLauncher)
{
    start({});
    keys("Zarvex Demo", "key alt+i");
    const std::string movie = wait_window("Zarvex Intro");
    ASSERT_FALSE(movie.empty()) << output();
    const std::string geometry = xdotool("getwindowgeometry " + movie);
    EXPECT_NE(geometry.find("320x240"), std::string::npos) << geometry;
    const std::string pid_text = xdotool("getwindowpid " + movie);
    ASSERT_FALSE(pid_text.empty());
    const pid_t player = std::stoi(pid_text);
    // The four seconds of the movie are over: the player keeps its last
    // picture and sleeps until its window has an event.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const long before = cpu_ticks(player);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long used = cpu_ticks(player) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 10) << "ticks in 2 s after the movie's end";
    std::printf("the movie player after the movie's end: %ld clock ticks in 2 s\n", used);
    // The dialog answers while the movie window is open, and Quit closes it.
    quit();
    EXPECT_TRUE(window_gone("Zarvex Intro"));
    EXPECT_TRUE(process_gone(player));
}

// However the launcher ends, its movie window goes with it.
TEST_F(LauncherWindow, AKilledLauncherTakesItsMovieWindowAlong)
{
    start({});
    keys("Zarvex Demo", "key alt+i");
    const std::string movie = wait_window("Zarvex Intro");
    ASSERT_FALSE(movie.empty()) << output();
    const std::string pid_text = xdotool("getwindowpid " + movie);
    ASSERT_FALSE(pid_text.empty());
    // Killed while its full-version dialog is open: it has long since started
    // the movie and heard from the player.
    keys("Zarvex Demo", "key Escape");
    ASSERT_FALSE(wait_window("Full version").empty()) << output();
    kill(m_launcher, SIGKILL);
    waitpid(m_launcher, nullptr, 0);
    m_launcher = -1;
    EXPECT_TRUE(window_gone("Zarvex Intro"));
    EXPECT_TRUE(process_gone(std::stoi(pid_text)));
}
} // namespace
