// --skip-unseen leaves out the 3D drawing of frames nobody looks at; the race
// itself must not notice: the same log, results and sound as without it, and
// the screenshots show the same race.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace
{
// The log without what differs between any two runs: object addresses and
// the machine's free memory.
std::string comparable(const std::string& log)
{
    static const std::regex pointer("(This(-pointer)? = )[0-9A-F]{8}");
    std::istringstream in(std::regex_replace(log, pointer, "$1X"));
    std::string out, line;
    while (std::getline(in, line))
        if (line.find("Physical Memory") == std::string::npos &&
            line.find("Memory Load") == std::string::npos)
            out += line + "\n";
    return out;
}

// Pixels that differ between two 640 x 480 24-bit screenshots.
int differing_pixels(const std::string& a, const std::string& b)
{
    constexpr size_t k_header = 54, k_size = k_header + 640 * 480 * 3;
    if (a.size() != k_size || b.size() != k_size || a.compare(0, k_header, b, 0, k_header) != 0)
        return -1;
    int n = 0;
    for (size_t i = k_header; i < k_size; i += 3)
        n += a.compare(i, 3, b, i, 3) != 0;
    return n;
}

struct t_outcome
{
    std::string log, ini, sound, shot[2];
};

t_outcome race(const std::string& option)
{
    // Off the grid with the field, a screenshot in the race, steering into
    // the first bend, a second screenshot held over two frames.
    const std::string keys = "0 down UP\n"
                             "6000 down CONTROL\n6010 down F10\n6050 up F10\n6060 up CONTROL\n"
                             "7000 down LEFT\n7400 up LEFT\n"
                             "9000 down LCONTROL\n9005 down F10\n9030 up F10\n9040 up LCONTROL\n";
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(),
                                     "--frames 660 --seed 11 --audio-out out.wav " + option, keys);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    return {comparable(r.log),
            e2e::read_file(r.dir + "/game.ini"),
            e2e::read_file(r.dir + "/out.wav"),
            {e2e::read_file(r.dir + "/lvl00_00.bmp"), e2e::read_file(r.dir + "/lvl00_01.bmp")}};
}

TEST(SkipUnseen, TheRaceLogResultsSoundAndScreenshotsStayTheSame)
{
    const t_outcome drawn = race("");
    const t_outcome skipped = race("--skip-unseen");
    ASSERT_GT(drawn.log.size(), 100000u);
    EXPECT_TRUE(drawn.log == skipped.log) << "the logs differ";
    EXPECT_EQ(drawn.ini, skipped.ini);
    ASSERT_GT(drawn.sound.size(), 44u);
    EXPECT_TRUE(drawn.sound == skipped.sound) << "the sound differs";
    // Every frame starts from a cleared screen, so not even the strip at the
    // horizon that the 3D scene leaves uncovered shows what earlier frames
    // (drawn or not) left there.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(differing_pixels(drawn.shot[i], skipped.shot[i]), 0) << i;
}
} // namespace
