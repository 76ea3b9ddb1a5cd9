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

// Samples of the WAV at either end of the 16-bit range, and the loudest.
struct Extremes
{
    int at_full_scale = 0;
    int peak = 0;
};
Extremes extremes(const std::string& wav)
{
    Extremes e;
    for (size_t i = 44; i + 2 <= wav.size(); i += 2)
    {
        std::int16_t s;
        std::memcpy(&s, wav.data() + i, 2);
        const int a = std::abs(static_cast<int>(s));
        e.at_full_scale += a >= 32767;
        e.peak = std::max(e.peak, a);
    }
    return e;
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

// P pauses until a key (A, two seconds later): the speaker line is down for
// all of the pause and back up after it, until Escape asks to quit and Y
// answers; the race then ends normally.
TEST(Sound, APauseIsSilentTheSoundComesBackAndEscapeThenYesStillEnds)
{
    const std::string keys = "1000 down P\n1100 up P\n2900 down A\n3000 up A\n"
                             "4500 down ESCAPE\n4600 up ESCAPE\n4700 down Y\n4800 up Y\n";
    const e2e::Run r =
        e2e::run_rara(e2e::fresh_demo_copy(), "--frames 600 --audio-out out.wav", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    e2e::expect_in_order(r.log, {"Exiting game\n", "Exiting Sound Lib\n", "Ready\n"});
    const std::vector<int> peaks = peaks_per_tenth(e2e::read_file(r.dir + "/out.wav"));
    EXPECT_LT(peaks.size(), 60u); // ended at the quit, not at the frame limit
    size_t longest = 0, run = 0, last_silent = 0;
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        run = peaks[i] == 0 ? run + 1 : 0;
        if (run > longest) longest = run, last_silent = i;
    }
    EXPECT_GE(longest, 15u); // about the two seconds of the pause
    EXPECT_LE(longest, 21u);
    // Loud from just after the pause to the quit question, 1.5 s later.
    ASSERT_GT(peaks.size(), last_silent + 15);
    for (size_t i = last_silent + 2; i < last_silent + 15; ++i)
        EXPECT_GT(peaks[i], 500) << "silence at " << i / 10.0 << " s";
}
// A minute of the race with the throttle held from the start and the turbo
// at 40 s: the car runs into the barriers and stays against them with its
// wheels spinning, a police car chases it with the siren on, and the engine,
// the crashes, the scraping, the squeal and the music sound together. Their
// sum must never be cut off at full scale, and the race must stay loud.
TEST(Sound, AMinuteOfRacingIntoTheBarriersIsNeverClipped)
{
    const std::string dir = e2e::fresh_demo_copy();
    e2e::replace_in_file(dir + "/varno.ini", "DEBUGON=1", "DEBUGON=0");
    const e2e::Run r =
        e2e::run_rara(dir, "--frames 3600 --skip-unseen --seed 7 --audio-out out.wav",
                      "1000 down UP\n40000 down CONTROL\n42000 up CONTROL\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string wav = e2e::read_file(dir + "/out.wav");
    ASSERT_GT(wav.size(), 44u + 55u * k_rate * 4);
    const Extremes e = extremes(wav);
    EXPECT_EQ(e.at_full_scale, 0);
    EXPECT_GT(e.peak, 32767 / 4);
}
} // namespace
