// The player's car in the real game: the throttle held from the start, the
// engine sound following the gears in the written sound, and the car seen
// from three player camera modes.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr int k_rate = 44100;

// The strongest period (in samples, 70 to 450) of each tenth of a second of
// a 16-bit stereo WAV, as a frequency.
std::vector<float> pitch_per_tenth(const std::string& wav)
{
    std::vector<float> out;
    if (wav.size() < 44) return out;
    const size_t frames = (wav.size() - 44) / 4, block = k_rate / 10;
    std::vector<float> mono(block);
    for (size_t b = 0; b + 1 < frames / block; ++b)
    {
        for (size_t i = 0; i < block; ++i)
        {
            std::int16_t l, r;
            std::memcpy(&l, wav.data() + 44 + 4 * (b * block + i), 2);
            std::memcpy(&r, wav.data() + 46 + 4 * (b * block + i), 2);
            mono[i] = (l + r) * 0.5f;
        }
        // The shortest period whose correlation comes near the strongest one.
        std::vector<double> c(450, 0.0);
        double best = 0;
        for (int lag = 70; lag < 450; ++lag)
        {
            for (size_t i = 0; i + lag < block; i += 3)
                c[lag] += mono[i] * mono[i + lag];
            best = std::max(best, c[lag]);
        }
        int best_lag = 0;
        for (int lag = 70; lag < 450 && !best_lag; ++lag)
            if (best > 0 && c[lag] >= 0.9 * best) best_lag = lag;
        out.push_back(best_lag ? static_cast<float>(k_rate) / best_lag : 0.0f);
    }
    return out;
}

TEST(Vehicle, TheEngineSoundRisesWithTheRpmAndDropsAtAShift)
{
    const std::string dir = e2e::fresh_demo_copy();
    // Only the gear loops sound: no music, no road-speed rumble, no other
    // car and no siren.
    e2e::replace_in_file(dir + "/varno.ini", "MUSICVOLUME=80", "MUSICVOLUME=0");
    for (const char* option : {"Police", "traffic", "opponents"})
        e2e::replace_in_file(dir + "/game.ini", std::string(option) + "=1",
                             std::string(option) + "=0");
    e2e::replace_in_file(dir + "/CAR_SND.INI", "Motor=ENGINE_MOTOR,-30,40,25,60",
                         "Motor=ENGINE_MOTOR,-30,40,0,0");
    const e2e::Run r = e2e::run_rara(dir, "--frames 660 --audio-out out.wav", "100 down UP\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    e2e::expect_in_order(r.log, {"playing enstart.wav", "playing motor.wav", "playing engine0.wav",
                                 "playing engine1.wav", "playing gear.wav", "playing engine2.wav",
                                 "playing engine3.wav"});
    const std::vector<float> f = pitch_per_tenth(e2e::read_file(r.dir + "/out.wav"));
    // A run of rising pitch over a second or more (each tenth at most a
    // little lower than the one before: the tyres' grip on the road varies
    // from one stretch to the next), ended by a drop: a shift up.
    int drops = 0;
    size_t from = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        if (f[i] >= f[i - 1] * 0.97f && f[i] < 400) continue;
        const size_t top = i - 1;
        if (top - from >= 10 && f[top] > f[from] * 1.15f && f[i] < f[top] * 0.95f) ++drops;
        from = i;
    }
    EXPECT_GE(drops, 1) << "the pitch climbs through a gear and falls at the shift";
}

// Purple body pixels of the player's car in a 24-bit screenshot.
long car_pixels(const std::string& bmp)
{
    long n = 0;
    for (size_t i = 54; i + 2 < bmp.size(); i += 3)
    {
        const auto b = static_cast<unsigned char>(bmp[i]),
                   g = static_cast<unsigned char>(bmp[i + 1]),
                   red = static_cast<unsigned char>(bmp[i + 2]);
        if (b > g + 60 && red > g + 40) ++n;
    }
    return n;
}

TEST(Vehicle, TheCarIsSeenFromThreeCameraModes)
{
    // Mode 1 (from behind), key 3 held (mode 5, from ahead) and, with the
    // developer keys of tweak mode, key 5 (mode 4, from beside): a
    // screenshot in each while the car drives, its wheels and lights on.
    const std::string dir = e2e::fresh_demo_copy();
    e2e::replace_in_file(dir + "/varno.ini", "tweak_mode=0", "tweak_mode=1");
    std::string keys = "100 down UP\n";
    const char* const modes[] = {"", "3", "5"};
    int t = 6000;
    for (const char* key : modes)
    {
        if (*key)
            keys += std::to_string(t - 500) + " down " + key + "\n" + std::to_string(t + 200) +
                    " up " + key + "\n";
        keys += e2e::ctrl_f10_keys(t, 30);
        t += 1500;
    }
    keys += "9500 down F\n9600 up F\n"; // tweak mode: the render surface as PICTURE.PCX
    const e2e::Run r = e2e::run_rara(dir, "--frames 600", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string pcx = e2e::read_file(r.dir + "/PICTURE.PCX");
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ(pcx.substr(0, 4), std::string("\x0a\x05\x01\x08", 4));
    EXPECT_EQ(static_cast<unsigned char>(pcx[pcx.size() - 769]), 12) << "the palette's mark";
    int shots = 0;
    for (int i = 0; i < 10; ++i)
    {
        const std::string bmp = e2e::read_file(r.dir + "/lvl00_0" + std::to_string(i) + ".bmp");
        if (bmp.empty()) continue;
        ++shots;
        ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u) << i;
        EXPECT_GT(car_pixels(bmp), 2000) << "screenshot " << i;
    }
    EXPECT_GE(shots, 3);
}
} // namespace
