// The SDL window under a real X server (Xvfb): rara --windowed shows a window
// of the logical screen's size, full screen covers the desktop, and key
// presses made through the X server reach the game. The picture of the screen
// is taken with Xlib, loaded at run time, so the test needs no X library at
// build time; without Xvfb or Xlib it is skipped, and so is the keyboard
// test without xdotool.
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/xvfb_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
struct Xlib
{
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    decltype(&XOpenDisplay) open =
        lib ? reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(lib, "XOpenDisplay")) : nullptr;
    decltype(&XCloseDisplay) close =
        lib ? reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(lib, "XCloseDisplay")) : nullptr;
    decltype(&XGetImage) get_image =
        lib ? reinterpret_cast<decltype(&XGetImage)>(dlsym(lib, "XGetImage")) : nullptr;
    decltype(&XDefaultRootWindow) root =
        lib ? reinterpret_cast<decltype(&XDefaultRootWindow)>(dlsym(lib, "XDefaultRootWindow"))
            : nullptr;
    bool ok() const { return open && close && get_image && root; }
};

pid_t spawn(const std::string& dir, const std::string& display,
            const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        // The desktop libraries SDL loads (D-Bus and others) keep memory to the
        // end; a sanitizer build must not count that as the program's leak.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The bounding box and count of the pixels of the root window that are not
// the white desktop: the game's frame.
struct FrameArea
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long count = 0;
};

class Window : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0 || !m_x.ok()) GTEST_SKIP() << "no Xvfb or no Xlib";
        // A white root makes the game's frame stand out.
        m_display = m_server.start({"-wr"});
        ASSERT_FALSE(m_display.empty()) << "Xvfb did not start";
        m_conn = m_x.open(m_display.c_str());
        ASSERT_NE(m_conn, nullptr) << "cannot reach Xvfb on " << m_display;
    }
    void TearDown() override
    {
        if (m_conn) m_x.close(m_conn);
        m_server.stop();
    }

    FrameArea look()
    {
        FrameArea a;
        XImage* image =
            m_x.get_image(m_conn, m_x.root(m_conn), 0, 0, 1024, 768, AllPlanes, ZPixmap);
        if (!image) return a;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                if ((XGetPixel(image, x, y) & 0xFFFFFF) != 0xFFFFFF)
                {
                    ++a.count;
                    a.left = std::min(a.left, x);
                    a.top = std::min(a.top, y);
                    a.right = std::max(a.right, x + 1);
                    a.bottom = std::max(a.bottom, y + 1);
                }
        XDestroyImage(image);
        return a;
    }

    // Starts rara and looks at the screen until `shown` holds and the race
    // runs (at most 20 seconds, however slow the machine), then closes the
    // game as the desktop would and waits for its normal end.
    template <typename Shown>
    FrameArea run_and_look(const std::vector<std::string>& options, Shown shown, int& exit_code)
    {
        std::vector<std::string> args = {std::string(RARA_BINARY_DIR) + "/rara", "--frames",
                                         "3600"};
        args.insert(args.end(), options.begin(), options.end());
        const std::string dir = e2e::fresh_demo_copy();
        const pid_t game = spawn(dir, m_display, args);
        FrameArea a;
        for (int i = 0; i < 100; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            a = look();
            // The close request is sent once the race runs: start-up pumps
            // would take it before the main loop exists.
            if (shown(a) && e2e::read_file(dir + "/debug.txt").find("Entering main loop\n") !=
                                std::string::npos)
                break;
        }
        kill(game, SIGTERM);
        int status = 0;
        waitpid(game, &status, 0);
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return a;
    }

    // Presses the keys (xdotool names) together, as a player does, holds
    // them for a tenth of a second and lets them go in the opposite order.
    void press(const std::vector<std::string>& keys) const
    {
        std::vector<std::string> args = {"/usr/bin/xdotool"};
        for (const std::string& k : keys)
            args.insert(args.end(), {"keydown", k});
        args.insert(args.end(), {"sleep", "0.1"});
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            args.insert(args.end(), {"keyup", *k});
        const pid_t tool = spawn("", m_display, args);
        int status = 0;
        waitpid(tool, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    }

    // A tap as short as a keyboard's: about a millisecond between the press
    // and the release, far less than a frame.
    void tap(const std::string& key) const
    {
        const pid_t tool = spawn("", m_display, {"/usr/bin/xdotool", "key", "--delay", "2", key});
        int status = 0;
        waitpid(tool, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    }

    Xlib m_x;
    std::string m_display;
    e2e::XvfbServer m_server;
    Display* m_conn = nullptr;
};

TEST_F(Window, WindowedShowsTheLogicalScreenSize)
{
    int code = -1;
    // Nearly all of the frame differs from the white desktop (a white pixel
    // of the picture may not).
    const FrameArea a = run_and_look(
        {"--windowed"},
        [](const FrameArea& b) { return b.right - b.left >= 640 && b.bottom - b.top >= 480; },
        code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(a.right - a.left, 640);
    EXPECT_EQ(a.bottom - a.top, 480);
    EXPECT_LE(a.count, 640L * 480L); // nothing outside the frame is drawn
    EXPECT_GT(a.count, 640L * 480L / 2);
}

TEST_F(Window, FullScreenCoversTheDesktop)
{
    int code = -1;
    const FrameArea a = run_and_look(
        {}, [](const FrameArea& b) { return b.right - b.left >= 1024 && b.bottom - b.top >= 768; },
        code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(a.right - a.left, 1024);
    EXPECT_EQ(a.bottom - a.top, 768);
    EXPECT_GT(a.count, 1024L * 768L / 2);
}

// Purple pixels of the player's car in a screenshot.
long car_pixels(const e2e::Screenshot& s)
{
    long n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
        {
            int r, g, b;
            s.rgb(x, y, r, g, b);
            n += b > g + 60 && r > g + 40;
        }
    return n;
}

// Holds until `done` or `seconds` have passed; whether it came.
template <typename Done> bool wait_for(Done done, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The keyboard through SDL, as a player uses it: Ctrl+F10 writes a
// screenshot, key 2 changes the player camera to the one in the car (the car
// leaves the picture), and Escape then Y ends the race and the program.
TEST_F(Window, KeyPressesReachTheGame)
{
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "no xdotool";
    const std::string dir = e2e::fresh_demo_copy();
    const pid_t game =
        spawn(dir, m_display,
              {std::string(RARA_BINARY_DIR) + "/rara", "--windowed", "--frames", "36000"});
    int status = -1;
    const auto ended = [&] { return waitpid(game, &status, WNOHANG) == game; };
    const auto log = [&] { return e2e::read_file(dir + "/debug.txt"); };
    ASSERT_TRUE(
        wait_for([&] { return log().find("Entering main loop\n") != std::string::npos; }, 20))
        << "the race did not start";
    // The screenshots so far: one a frame while the keys are down.
    const auto shots = [&] { return e2e::read_screenshots(dir); };
    press({"ctrl", "F10"});
    ASSERT_TRUE(wait_for([&] { return !shots().empty(); }, 5)) << "Ctrl+F10 wrote no screenshot";
    const e2e::Screenshot behind = shots().back();
    EXPECT_EQ(behind.width, 640);
    EXPECT_GT(car_pixels(behind), 2000) << "the car seen from behind";

    // The camera keys act once the race runs, after the count-down: the key
    // is pressed again until the screenshot shows the view from the car.
    long seen = car_pixels(behind);
    for (int attempt = 0; attempt < 10 && seen > 200 && !ended(); ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        press({"2"});
        const std::size_t before = shots().size();
        press({"ctrl", "F10"});
        ASSERT_TRUE(wait_for([&] { return shots().size() > before; }, 5));
        seen = car_pixels(shots().back());
    }
    EXPECT_LE(seen, 200) << "key 2 did not change the camera";

    press({"Escape"});
    press({"y"});
    const bool quit = wait_for(ended, 20);
    if (!quit)
    {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    ASSERT_TRUE(quit) << "Escape and Y did not end the race";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(log().find("Ready\n"), std::string::npos);
}
// Taps shorter than a frame count once each: a tapped Escape asks the quit
// question and a tapped Y ends the race.
TEST_F(Window, TapsShorterThanAFrameReachTheGame)
{
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "no xdotool";
    const std::string dir = e2e::fresh_demo_copy();
    const pid_t game =
        spawn(dir, m_display,
              {std::string(RARA_BINARY_DIR) + "/rara", "--windowed", "--frames", "36000"});
    int status = -1;
    const auto ended = [&] { return waitpid(game, &status, WNOHANG) == game; };
    const auto log = [&] { return e2e::read_file(dir + "/debug.txt"); };
    ASSERT_TRUE(
        wait_for([&] { return log().find("Entering main loop\n") != std::string::npos; }, 20))
        << "the race did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tap("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tap("y");
    const bool quit = wait_for(ended, 20);
    if (!quit)
    {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    ASSERT_TRUE(quit) << "the tapped Escape and Y did not end the race";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
} // namespace
