// The race as a player hears it: the sound starts with the game, the music
// and the count-down are mixed into the output, and a pause or a quit keeps
// the sound intact.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int k_rate = 44100;

// The loudest sample of each tenth of a second of a 44100 Hz stereo WAV.
std::vector<int> peaks_per_tenth(const std::string& wav)
{
    std::vector<int> peaks;
    if (wav.size() < 44) return peaks;
    const size_t frames = (wav.size() - 44) / 4, block = k_rate / 10;
    for (size_t b = 0; (b + 1) * block <= frames; ++b)
    {
        int peak = 0;
        for (size_t i = b * block * 2; i < (b + 1) * block * 2; ++i)
        {
            std::int16_t s;
            std::memcpy(&s, wav.data() + 44 + 2 * i, 2);
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        peaks.push_back(peak);
    }
    return peaks;
}

TEST(Sound, TheMusicAndTheCountDownAreHeard)
{
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 300 --audio-out out.wav");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    e2e::expect_in_order(r.log, {"InitSndFxEngine()\n", "-===Initting CSndEngine version 1.13",
                                 "Sound mode used (", "playing music1.wav", "Entering main loop\n",
                                 "Exiting game\n", "Exiting Sound Lib\n", "Ready\n"});
    e2e::expect_in_order(r.log, {"Calling 'start_game'", "playing strteng.wav", "playing go.wav"});
    EXPECT_EQ(r.log.find("disabling all sound"), std::string::npos);
    const std::vector<int> peaks = peaks_per_tenth(e2e::read_file(r.dir + "/out.wav"));
    ASSERT_GE(peaks.size(), 40u); // five seconds of race, give or take the start-up
    for (size_t i = 0; i < peaks.size(); ++i)
        EXPECT_GT(peaks[i], 500) << "silence at " << i / 10.0 << " s";
}

TEST(Sound, TheSoundComesBackAfterAPauseAndEscapeThenYesStillEnds)
{
    // P pauses until a key; then Escape asks to quit and Y answers it.
    const std::string keys = "500 down P\n600 up P\n700 down A\n800 up A\n"
                             "2500 down ESCAPE\n2600 up ESCAPE\n2700 down Y\n2800 up Y\n";
    const e2e::Run r =
        e2e::run_rara(e2e::fresh_demo_copy(), "--frames 600 --audio-out out.wav", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    e2e::expect_in_order(r.log, {"Exiting game\n", "Exiting Sound Lib\n", "Ready\n"});
    const std::vector<int> peaks = peaks_per_tenth(e2e::read_file(r.dir + "/out.wav"));
    ASSERT_GE(peaks.size(), 20u);
    EXPECT_LT(peaks.size(), 40u); // ended at the quit, not at the frame limit
    // The pause is silent; after it the speaker line is back up until the quit
    // question lowers it again.
    size_t i = 0;
    while (i < peaks.size() && peaks[i] != 0)
        ++i;
    ASSERT_LT(i, peaks.size()) << "the pause was not silent";
    while (i < peaks.size() && peaks[i] == 0)
        ++i;
    size_t loud = 0;
    for (++i; i < peaks.size() && peaks[i] > 500; ++i)
        ++loud;
    EXPECT_GE(loud, 8u); // most of the 1.7 s between the pause and the quit
}
TEST(Sound, APauseIsSilentAndTheSoundComesBack)
{
    // Two seconds of pause: the speaker line is down for all of it.
    const std::string keys = "1000 down P\n1100 up P\n2900 down A\n3000 up A\n";
    const e2e::Run r =
        e2e::run_rara(e2e::fresh_demo_copy(), "--frames 300 --audio-out out.wav", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::vector<int> peaks = peaks_per_tenth(e2e::read_file(r.dir + "/out.wav"));
    size_t longest = 0, run = 0, last_silent = 0;
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        run = peaks[i] == 0 ? run + 1 : 0;
        if (run > longest) longest = run, last_silent = i;
    }
    EXPECT_GE(longest, 15u); // about the two seconds of the pause
    EXPECT_LE(longest, 21u);
    ASSERT_GT(peaks.size(), last_silent + 5);
    for (size_t i = last_silent + 2; i < peaks.size(); ++i)
        EXPECT_GT(peaks[i], 500) << "silence at " << i / 10.0 << " s";
}
} // namespace
