/*
 * Gives an end-to-end test a private folder of demo data, runs the real program there through the
 * shell, and hands back its exit code, log and error text. A test makes a copy first, may then
 * edit its data files, and only then runs the game, whose screenshots are read back from the same
 * folder. The copies made are noted in one shared list, which a test listener empties when the
 * test ends. Screenshots are held as raw file bytes, and a pixel's place is worked out on each
 * read.
 */
#include "tests/e2e/e2e_util.h"
#include "tests/common/log_order.h"
#include "tests/common/stale_dirs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace e2e
{
namespace
{
// The copies made during the current test. A test that passed leaves none
// behind (thousands of runs would fill the disk); a failed test keeps its
// copy for a look.
std::vector<fs::path> g_copies;

class RemoveCopies : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        // A skipped test does not count as passed in GoogleTest, so it is asked for separately;
        // only a failure keeps its folder.
        const bool passed = !info.result() || info.result()->Passed() || info.result()->Skipped();
        for (const fs::path& dir : g_copies)
        {
            // With an error code the removal does not throw, so a folder that cannot be deleted
            // does not disturb the test run.
            std::error_code ec;
            if (passed) fs::remove_all(dir, ec);
        }
        // Cleared after a failure too, or the next passing test would delete the folder that the
        // failed one left for a look.
        g_copies.clear();
    }
};

// Runs during static initialization, so linking this code is enough to register the listener;
// GoogleTest owns it from then on.
const bool g_remove_copies = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new RemoveCopies);
    return true;
}();
} // namespace

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so callers see a missing file as one
    // without content.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int count(const std::string& text, const std::string& what)
{
    // Matches do not overlap: "aa" is found twice in "aaaa". The text sought must not be empty,
    // because the search advances by its length.
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        ++n;
    return n;
}

void expect_in_order(const std::string& log, std::initializer_list<const char*> lines)
{
    ::expect_in_order(log, std::vector<std::string>(lines.begin(), lines.end()));
}

void replace_in_file(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = read_file(path);
    const size_t at = text.find(from);
    // The assertion leaves only this function: the file stays as it was and the calling test goes
    // on, marked as failed.
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary) << text;
}

std::string ctrl_f10_keys(int at_ms, int hold_ms)
{
    // CONTROL encloses F10 by 20 ms on either side. For 300 and a hold of 20: CONTROL down at 300,
    // F10 down at 320, F10 up at 340, CONTROL up at 360.
    const auto line = [](int ms, const char* what) { return std::to_string(ms) + what; };
    return line(at_ms, " down CONTROL\n") + line(at_ms + 20, " down F10\n") +
           line(at_ms + 20 + hold_ms, " up F10\n") + line(at_ms + 40 + hold_ms, " up CONTROL\n");
}

Screenshot read_screenshot(const std::string& path)
{
    Screenshot s;
    s.bytes = read_file(path);
    if (s.bytes.size() < 54 || s.bytes.compare(0, 2, "BM") != 0) return s;
    std::int32_t width = 0, height = 0;
    std::memcpy(&width, s.bytes.data() + 18, 4);
    std::memcpy(&height, s.bytes.data() + 22, 4);
    // BMP rows are padded to a multiple of four bytes: a width of 2 has 6 bytes of pixels and a
    // row of 8.
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (width <= 0 || height <= 0 || s.bytes.size() < 54 + row * static_cast<std::size_t>(height))
        return s;
    // The size is set only once the whole picture is known to be there, which is what makes
    // loaded() true.
    s.width = width;
    s.height = height;
    return s;
}

std::vector<Screenshot> read_screenshots(const std::string& dir, int track)
{
    std::vector<Screenshot> shots;
    for (;;)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/lvl%2.2d_%2.2d.bmp", track,
                      static_cast<int>(shots.size()));
        Screenshot s = read_screenshot(dir + name);
        // A damaged picture ends the list just as a missing number does.
        if (!s.loaded()) return shots;
        shots.push_back(std::move(s));
    }
}

void Screenshot::rgb(int x, int y, int& r, int& g, int& b) const
{
    std::uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 10, 4);
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // Rows are stored from the bottom up, each pixel as blue, green, red. In a 640x480 picture
    // with its data at byte 54, pixel (0, 0) is at 54 + 479 * 1920 = 919734. The coordinates are
    // not checked.
    const std::size_t at = offset + static_cast<std::size_t>(height - 1 - y) * row + x * 3;
    b = static_cast<unsigned char>(bytes[at]);
    g = static_cast<unsigned char>(bytes[at + 1]);
    r = static_cast<unsigned char>(bytes[at + 2]);
}

int Screenshot::differing(const Screenshot& other, int x, int y, int w, int h) const
{
    int n = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
        {
            int r, g, b, r2, g2, b2;
            rgb(xx, yy, r, g, b);
            other.rgb(xx, yy, r2, g2, b2);
            n += r != r2 || g != g2 || b != b2;
        }
    return n;
}

double Screenshot::blue_share(int x, int y, int w, int h) const
{
    int n = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
        {
            int r, g, b;
            rgb(xx, yy, r, g, b);
            n += b > r + 40 && b >= g;
        }
    return static_cast<double>(n) / (w * h);
}

std::string fresh_demo_copy(bool with_paths)
{
    return fresh_demo_copy_as("", with_paths);
}

std::string fresh_demo_copy_as(const std::string& tag, bool with_paths)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parametrized test's names hold slashes: the copy stays one folder.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + tag;
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir =
        fs::temp_directory_path() / ("rara_e2e_" + std::to_string(getpid()) + "_" + name);
    remove_stale_test_dirs("rara_e2e_");
    // The same test and tag give the same path, so an earlier copy must go before the new one is
    // written.
    fs::remove_all(dir);
    // rara.dat stays a link to the game program, not a copy of it.
    fs::copy(fs::path(RARA_DEMO_DIR), dir,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove(dir / "debug.txt");
    // The demo ships with the log off, as a player's copy would; the tests
    // read what the game logs, so their copy switches it on.
    replace_in_file((dir / "varno.ini").string(), "DEBUGON=0", "DEBUGON=1");
    if (!with_paths) fs::remove(dir / "etappe0.pth");
    g_copies.push_back(dir);
    return dir.string();
}

Run run_rara(const std::string& dir, const std::string& args, const std::string& script)
{
    Run r;
    r.dir = dir;
    std::string cmd =
        "cd '" + dir + "' && '" + std::string(RARA_BINARY_DIR) + "/rara' --headless " + args;
    if (!script.empty())
    {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the game starts.
        std::ofstream(dir + "/input.txt") << script;
        cmd += " --input input.txt";
    }
    cmd += " 2> stderr.txt";
    const int status = std::system(cmd.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.log = read_file(dir + "/debug.txt");
    r.stderr_text = read_file(dir + "/stderr.txt");
    return r;
}
} // namespace e2e
