#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <vector>

using namespace plat;

namespace
{
// A mono 16-bit buffer of `frames` frames, every sample `value`.
SoundBuffer* make_constant(int frames, std::int16_t value, int rate = MIX_RATE)
{
    SoundBuffer* b = nullptr;
    SoundFormat f{1, rate, 16, 2};
    EXPECT_EQ(sound_create(f, static_cast<std::uint32_t>(frames) * 2, b), SoundResult::ok);
    std::vector<std::int16_t> data(static_cast<size_t>(frames), value);
    EXPECT_EQ(sound_write(b, 0, data.data(), static_cast<std::uint32_t>(frames) * 2),
              SoundResult::ok);
    return b;
}

// What the output holds for a sum of `sum` below the mixer's bend.
int heard(double sum)
{
    return static_cast<int>(std::lround(sum * MIX_HEADROOM));
}

std::vector<std::int16_t> mix(size_t frames)
{
    std::vector<std::int16_t> out(frames * 2);
    mix_output(out.data(), frames);
    return out;
}

// Frames (from the start) whose left channel is not silent.
size_t audible_frames(const std::vector<std::int16_t>& out)
{
    size_t n = 0;
    for (size_t i = 0; i < out.size() / 2; ++i)
        if (out[2 * i] != 0) n = i + 1;
    return n;
}

std::uint32_t status_of(SoundBuffer* b)
{
    std::uint32_t s = 0;
    EXPECT_EQ(sound_get_status(b, s), SoundResult::ok);
    return s;
}

class AudioMixer : public testing::Test
{
  protected:
    void SetUp() override { set_master_volume(MASTER_VOLUME_MAX); }
    void TearDown() override
    {
        for (SoundBuffer* b : m_made)
            sound_release(b);
        EXPECT_EQ(sound_buffer_count(), 0);
        set_master_volume(MASTER_VOLUME_MAX); // the process's: the next test hears it
    }
    SoundBuffer* keep(SoundBuffer* b)
    {
        m_made.push_back(b);
        return b;
    }
    std::vector<SoundBuffer*> m_made;
};
} // namespace

TEST(AudioGainLaw, VolumeAndPanInHundredthsOfADecibel)
{
    struct Case
    {
        long volume;
        double gain;
    } cases[] = {
        {0, 1.0}, {-2000, 0.1}, {-600, std::pow(10.0, -0.3)}, {-4000, 0.01}, {-10000, 0.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(volume_gain(c.volume), c.gain, 1e-9) << c.volume;

    struct PanCase
    {
        long pan;
        double left, right;
    } pans[] = {{0, 1, 1}, {2000, 0.1, 1}, {-2000, 1, 0.1}, {10000, 0, 1}, {-10000, 1, 0}};
    for (const PanCase& c : pans)
    {
        double l, r;
        pan_gains(c.pan, l, r);
        EXPECT_NEAR(l, c.left, 1e-9) << c.pan;
        EXPECT_NEAR(r, c.right, 1e-9) << c.pan;
    }
}

TEST_F(AudioMixer, OutputFollowsVolumePanAndMasterGain)
{
    SoundBuffer* b = keep(make_constant(1000, 10000));
    ASSERT_EQ(sound_set_volume(b, -2000), SoundResult::ok);
    ASSERT_EQ(sound_set_pan(b, 2000), SoundResult::ok); // to the right: the left is lowered
    ASSERT_EQ(sound_play(b, true), SoundResult::ok);
    auto out = mix(10);
    EXPECT_EQ(out[0], heard(100));
    EXPECT_EQ(out[1], heard(1000));

    // New settings are reached within a few milliseconds (without a step).
    sound_set_pan(b, 0);
    set_master_volume(MASTER_VOLUME_MAX / 2);
    out = mix(300);
    EXPECT_NEAR(out[0], heard(100), 5);
    EXPECT_NEAR(out[1], heard(1000), 5);
    EXPECT_NEAR(out[2 * 299], heard(500), 1);
    EXPECT_NEAR(out[2 * 299 + 1], heard(500), 1);
}

// Four full-scale buffers at full volume, each a ramp from the lowest sample
// to the highest: their sum sweeps four times the range of one output
// sample. The output rises with the sum all the way (never cut flat at full
// scale, never at full scale itself) and, while the sum is within one and a
// half full-scale samples, is the sum times the headroom, one buffer to
// another as loud as they were set.
TEST_F(AudioMixer, ALoudSumIsBentBelowFullScaleNotCutFlat)
{
    constexpr int frames = 2000;
    std::vector<std::int16_t> ramp(frames);
    for (int i = 0; i < frames; ++i)
        ramp[static_cast<size_t>(i)] =
            static_cast<std::int16_t>(-32767 + 65534LL * i / (frames - 1));
    for (int k = 0; k < 4; ++k)
    {
        SoundBuffer* b = keep(make_constant(frames, 0));
        ASSERT_EQ(sound_write(b, 0, ramp.data(), frames * 2), SoundResult::ok);
        ASSERT_EQ(sound_play(b, false), SoundResult::ok);
    }
    const auto out = mix(frames);
    for (int i = 0; i < frames; ++i)
    {
        const int v = out[2 * static_cast<size_t>(i)];
        const int sum = 4 * ramp[static_cast<size_t>(i)];
        ASSERT_LT(std::abs(v), 32767) << "sum " << sum;
        if (std::abs(sum) <= 3 * 32767 / 2)
        {
            ASSERT_NEAR(v, heard(sum), 1) << "sum " << sum;
        }
        if (i > 0)
        {
            ASSERT_GT(v, out[2 * static_cast<size_t>(i - 1)]) << "sum " << sum;
        }
    }
}

// A looping tone whose loop joins seamlessly, mixed a game frame (1/60 s) at
// a time while its volume, pan and pitch change between the frames as a
// moving car's sound does. The wave must stay smooth: its third difference,
// which a step in the wave makes hundreds of times larger than a smooth
// tone's, stays near that of the tone itself.
TEST_F(AudioMixer, ChangesBetweenFramesAndTheLoopWrapMakeNoStepInTheWave)
{
    // A low tone, as an engine's is: the straight lines between its samples
    // that the resampling draws then bend it little at each sample.
    constexpr int rate = 22050, period = 200, periods = 12; // 110 Hz
    constexpr double amplitude = 16000;
    SoundBuffer* b = nullptr;
    ASSERT_EQ(sound_create(SoundFormat{1, rate, 16, 2}, period * periods * 2, b), SoundResult::ok);
    keep(b);
    std::vector<std::int16_t> tone(period * periods);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(std::lround(
            amplitude * std::sin(2 * 3.14159265358979323846 * static_cast<double>(i) / period)));
    sound_write(b, 0, tone.data(), static_cast<std::uint32_t>(tone.size() * 2));
    ASSERT_EQ(sound_play(b, true), SoundResult::ok);

    struct Step
    {
        long volume, pan;
        std::uint32_t hz;
    };
    // Steps of a 3D source's volume (39 hundredths of a decibel), its pan and
    // a pitch of a few per cent, and one large jump of each.
    const Step steps[] = {{-100, 0, 22050},    {-139, 100, 22050},  {-178, 200, 22270},
                          {-139, -100, 22491}, {-100, -300, 22270}, {-2000, 2000, 22050},
                          {-100, 0, 22050},    {-217, 150, 21829},  {-100, 0, 22050}};
    constexpr size_t frame = MIX_RATE / 60;
    std::vector<std::int16_t> out;
    for (int k = 0; k < 120; ++k)
    {
        const Step& st = steps[k % std::size(steps)];
        sound_set_volume(b, st.volume);
        sound_set_pan(b, st.pan);
        sound_set_frequency(b, st.hz);
        const auto part = mix(frame);
        out.insert(out.end(), part.begin(), part.end());
    }
    // Over 18 turns of the loop and every frame boundary.
    double worst = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 3; i < out.size() / 2; ++i)
        {
            auto v = [&](size_t j) { return static_cast<double>(out[2 * j + ch]); };
            worst = std::max(worst, std::abs(v(i) - 3 * v(i - 1) + 3 * v(i - 2) - v(i - 3)));
        }
    // The tone alone, resampled: about 8, and the rounding to 16 bits adds
    // up to 8; the small changes bring it to some 30, and the quickest fade
    // (19 dB in the few milliseconds) to some 60. One 0.39 dB step of the
    // volume at the tone's peak alone would give some 2000, the large jump
    // some 28000.
    EXPECT_LT(worst, 80) << "the largest third difference of the mixed wave";
}

TEST_F(AudioMixer, OneShotStopsAtItsEndWithPositionBackAtZero)
{
    SoundBuffer* b = keep(make_constant(300, 1000));
    ASSERT_EQ(sound_play(b, false), SoundResult::ok);
    // The status says playing from the call on, before any mixing.
    EXPECT_EQ(status_of(b), SOUND_STATUS_PLAYING);
    auto out = mix(200);
    std::uint32_t pos = 0;
    sound_get_position(b, pos);
    EXPECT_EQ(pos, 400u); // 200 frames of 2 bytes
    out = mix(200);
    EXPECT_EQ(audible_frames(out), 100u);
    EXPECT_EQ(status_of(b), 0u);
    sound_get_position(b, pos);
    EXPECT_EQ(pos, 0u);
}

TEST_F(AudioMixer, LoopKeepsPlayingAndStopKeepsThePosition)
{
    SoundBuffer* b = keep(make_constant(100, 1000));
    sound_play(b, true);
    EXPECT_EQ(status_of(b), SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
    auto out = mix(250);
    EXPECT_EQ(audible_frames(out), 250u);
    sound_stop(b);
    EXPECT_EQ(status_of(b), 0u);
    std::uint32_t pos = 0;
    sound_get_position(b, pos);
    EXPECT_EQ(pos, 100u); // 250 frames into a 100-frame loop: frame 50
    EXPECT_EQ(audible_frames(mix(50)), 0u);

    // Playing once again goes on from there: 50 frames are left.
    sound_play(b, false);
    EXPECT_EQ(audible_frames(mix(200)), 50u);
    ASSERT_EQ(sound_set_position(b, 180), SoundResult::ok); // frame 90
    sound_play(b, false);
    EXPECT_EQ(audible_frames(mix(200)), 10u);
}

TEST_F(AudioMixer, FrequencyResamplesAndZeroMeansTheSamplesOwnRate)
{
    SoundBuffer* b = keep(make_constant(441, 1000, 22050));
    std::uint32_t hz = 0;
    sound_get_frequency(b, hz);
    EXPECT_EQ(hz, 22050u);
    sound_play(b, false);
    EXPECT_EQ(audible_frames(mix(2000)), 882u); // half the rate: twice as long

    ASSERT_EQ(sound_set_frequency(b, 44100), SoundResult::ok);
    sound_play(b, false);
    EXPECT_EQ(audible_frames(mix(2000)), 441u);

    ASSERT_EQ(sound_set_frequency(b, SOUND_FREQUENCY_ORIGINAL), SoundResult::ok);
    sound_get_frequency(b, hz);
    EXPECT_EQ(hz, 22050u);
}

TEST_F(AudioMixer, SampleFormatsConvertTo16BitStereo)
{
    // 8-bit unsigned stereo: 0xC0 is +64 steps, 0x40 is -64 steps.
    SoundBuffer* b = nullptr;
    ASSERT_EQ(sound_create(SoundFormat{2, MIX_RATE, 8, 2}, 20, b), SoundResult::ok);
    keep(b);
    std::uint8_t data[20];
    for (int i = 0; i < 10; ++i)
    {
        data[2 * i] = 0xC0;
        data[2 * i + 1] = 0x40;
    }
    sound_write(b, 0, data, sizeof data);
    sound_play(b, false);
    auto out = mix(4);
    EXPECT_EQ(out[0], heard(64 * 256));
    EXPECT_EQ(out[1], heard(-64 * 256));
}

TEST_F(AudioMixer, DuplicateSharesTheSampleWithItsOwnState)
{
    SoundBuffer* a = keep(make_constant(100, 1000));
    sound_set_volume(a, -2000);
    SoundBuffer* d = nullptr;
    ASSERT_EQ(sound_duplicate(a, d), SoundResult::ok);
    keep(d);
    long v = 0;
    sound_get_volume(d, v);
    EXPECT_EQ(v, -2000); // settings are copied
    sound_set_volume(d, 0);
    sound_play(a, false);
    mix(60);
    EXPECT_EQ(status_of(d), 0u); // the duplicate did not start with the original
    sound_play(d, false);
    auto out = mix(10);
    EXPECT_EQ(out[0], heard(100 + 1000)); // both play, each at its own volume
    std::uint32_t pa = 0, pd = 0;
    sound_get_position(a, pa);
    sound_get_position(d, pd);
    EXPECT_EQ(pa, 140u);
    EXPECT_EQ(pd, 20u);

    // New sample data written into the original is heard in the duplicate.
    std::int16_t loud[100];
    for (auto& s : loud)
        s = 3000;
    sound_stop(a);
    sound_write(a, 0, loud, sizeof loud);
    out = mix(1);
    EXPECT_EQ(out[0], heard(3000));

    // Releasing the original leaves the duplicate playing.
    sound_release(a);
    m_made.erase(m_made.begin());
    EXPECT_EQ(mix(1)[0], heard(3000));
}

TEST_F(AudioMixer, OutOfRangeSettingsAndStaleBuffersAreRefused)
{
    SoundBuffer* b = keep(make_constant(10, 1));
    EXPECT_EQ(sound_set_volume(b, 1), SoundResult::invalid_param);
    EXPECT_EQ(sound_set_volume(b, -10001), SoundResult::invalid_param);
    EXPECT_EQ(sound_set_pan(b, 10001), SoundResult::invalid_param);
    EXPECT_EQ(sound_set_frequency(b, 99), SoundResult::invalid_param);
    EXPECT_EQ(sound_set_frequency(b, 100001), SoundResult::invalid_param);
    EXPECT_EQ(sound_set_position(b, 20), SoundResult::invalid_param);
    EXPECT_EQ(sound_write(b, 18, "abcd", 4), SoundResult::invalid_param);

    SoundBuffer* bad = nullptr;
    EXPECT_EQ(sound_create(SoundFormat{1, MIX_RATE, 12, 2}, 10, bad), SoundResult::invalid_param);
    EXPECT_EQ(sound_create(SoundFormat{1, MIX_RATE, 16, 2}, 1, bad), SoundResult::invalid_param);
    EXPECT_EQ(sound_create(SoundFormat{1, MIX_RATE, 16, 2}, 0xFFFFFFF0u, bad),
              SoundResult::invalid_param);

    SoundBuffer* gone = make_constant(10, 1);
    sound_release(gone);
    EXPECT_EQ(sound_play(gone, false), SoundResult::invalid_param);
    EXPECT_EQ(sound_release(gone), SoundResult::invalid_param);
}

namespace
{
// Moving on without mixing (a headless run without a sound file) must leave
// every buffer where mixing would: a resampled loop, a one-shot that ends,
// a silent buffer; in blocks of any size; also with many buffers at once,
// one-shots ending at different frames among loops of odd rates, and one
// buffer that is not playing.
TEST_F(AudioMixer, MovingOnWithoutMixingEndsWhereMixingWould)
{
    auto start = [&]
    {
        std::vector<SoundBuffer*> b = {keep(make_constant(1000, 100, 22050)),
                                       keep(make_constant(700, 200)),
                                       keep(make_constant(900, 300, 32000))};
        EXPECT_EQ(sound_set_frequency(b[0], 30011), SoundResult::ok);
        EXPECT_EQ(sound_set_volume(b[2], SOUND_VOLUME_MIN), SoundResult::ok);
        EXPECT_EQ(sound_play(b[0], true), SoundResult::ok);
        EXPECT_EQ(sound_play(b[1], false), SoundResult::ok);
        EXPECT_EQ(sound_play(b[2], true), SoundResult::ok);
        const struct
        {
            int frames, rate;
            std::uint32_t hz;
            bool loop;
        } more[] = {{601, 11025, 0, false}, {257, 44100, 61237, true},
                    {500, 8000, 0, false},  {1234, 22050, 17777, true},
                    {640, 48000, 0, true},  {2600, 44100, 45001, false},
                    {90, 11025, 0, true}};
        for (const auto& m : more)
        {
            b.push_back(keep(make_constant(m.frames, 400, m.rate)));
            if (m.hz)
            {
                EXPECT_EQ(sound_set_frequency(b.back(), m.hz), SoundResult::ok);
            }
            EXPECT_EQ(sound_play(b.back(), m.loop), SoundResult::ok);
        }
        b.push_back(keep(make_constant(500, 500)));
        return b;
    };
    auto state = [](const std::vector<SoundBuffer*>& b)
    {
        std::vector<std::uint32_t> s;
        for (SoundBuffer* x : b)
        {
            std::uint32_t p = 0;
            EXPECT_EQ(sound_get_position(x, p), SoundResult::ok);
            s.push_back(p);
            s.push_back(status_of(x));
        }
        return s;
    };
    const std::vector<SoundBuffer*> mixed = start();
    for (size_t n : {1u, 735u, 2048u, 333u})
        mix(n);
    const std::vector<std::uint32_t> after_mixing = state(mixed);
    for (SoundBuffer* b : mixed)
        sound_stop(b);
    const std::vector<SoundBuffer*> moved = start();
    for (size_t n : {1u, 735u, 2048u, 333u})
        mix_advance(n);
    EXPECT_EQ(state(moved), after_mixing);
    EXPECT_EQ(status_of(moved[1]), 0u); // the one-shot has ended
}
} // namespace
