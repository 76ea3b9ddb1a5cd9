/*
 * Checks the sample slots, the per-slot settings and the mixer volume on a headless audio device.
 * The fixture writes small WAV files into its own directory; the tests play or load them into the
 * global xvga_sound slots and look at which slot was chosen and what it holds. Playback moves on
 * as mix() pulls frames, so a test decides when a sample ends. init_xvga_sound() has to come
 * first, because with sound off the calls only return their failure values, and TearDown() closes
 * the sound again.
 */
#include "libraries/dxdraw/mixer.h"
#include "libraries/dxdraw/sound.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_file.h"
#include "platform/core/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A 16-bit mono WAV of `frames` frames of one value.
void write_wav(const std::string& name, int frames, int rate = 44100, int channels = 1,
               int bits = 16)
{
    // Bytes per frame: 2 channels of 8 bits give 2, so the 100 frames of s8.wav take 200 bytes.
    const int align = channels * bits / 8;
    std::uint8_t header[44];
    plat::make_wav_header(header, rate, channels, bits, static_cast<std::uint32_t>(frames * align));
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), 44);
    // Every byte is 0x20, which makes each 16-bit sample 0x2020; the level test below computes
    // with that value.
    std::vector<char> data(static_cast<size_t>(frames * align), 0x20);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Moves playback on by `frames` frames and throws the output away. The output is stereo, hence two
// values per frame.
void mix(size_t frames)
{
    std::vector<std::int16_t> out(frames * 2);
    plat::mix_output(out.data(), frames);
}

class Sound : public testing::Test
{
  protected:
    void SetUp() override
    {
        plat::start_headless();
        m_old = fs::current_path();
        m_dir = fs::temp_directory_path() / ("rara_sound_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        for (const char* n : {"a.wav", "b.wav", "c.wav", "d.wav"})
            write_wav(n, 100); // 100 frames: 2.3 ms
        write_wav("long.wav", 44100);
        write_wav("s8.wav", 100, 22050, 2, 8);
        // Four bytes are too few for a WAV header, so this file exists but cannot be loaded.
        std::ofstream("short.wav") << "RIFF";
    }
    void TearDown() override
    {
        exit_xvga_sound();
        // The `accepts` function set by the mode test refers to local variables of that test, so
        // it must not outlive it. The reset comes after the sound is closed.
        plat::headless_audio_config() = {};
        fs::current_path(m_old);
        fs::remove_all(m_dir);
    }
    fs::path m_old, m_dir;
};

using SoundDeath = Sound;
} // namespace

// Each case limits what the device accepts and records every format asked for, which shows both
// the order and the end of the search. With 8-bit only, six 16-bit formats are refused and the
// seventh is taken. With mono 11025 only, 13 formats are refused and the search fails, because
// that mode is never asked for.
TEST_F(Sound, ModesAreTriedFromTheBestDownAndModeZeroNever)
{
    struct Case
    {
        const char* what;
        bool present;
        std::function<bool(const plat::SoundFormat&)> accepts;
        int result;
        int tried; // formats asked for
        int last_rate, last_bits, last_channels;
    } cases[] = {
        {"every format", true, nullptr, 1, 1, 44100, 16, 2},
        {"8-bit only", true, [](const plat::SoundFormat& f) { return f.bits == 8; }, 1, 7, 44100, 8,
         2},
        {"mono 11025 only", true,
         [](const plat::SoundFormat& f) { return f.rate == 11025 && f.channels == 1; }, 0, 13,
         11025, 8, 2},
        {"no device", false, nullptr, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<plat::SoundFormat> asked;
        plat::headless_audio_config().present = c.present;
        plat::headless_audio_config().accepts = [&](const plat::SoundFormat& f)
        {
            asked.push_back(f);
            // A case without a function of its own accepts every format, so its first request
            // succeeds.
            return !c.accepts || c.accepts(f);
        };
        EXPECT_EQ(init_xvga_sound(8), c.result) << c.what;
        EXPECT_EQ(xvga_sound_initialised, c.result) << c.what;
        ASSERT_EQ(static_cast<int>(asked.size()), c.tried) << c.what;
        if (c.tried)
        {
            EXPECT_EQ(asked.back().rate, c.last_rate) << c.what;
            EXPECT_EQ(asked.back().bits, c.last_bits) << c.what;
            EXPECT_EQ(asked.back().channels, c.last_channels) << c.what;
        }
        // Closed inside the loop so that each case opens the device anew.
        exit_xvga_sound();
    }
}

TEST_F(Sound, SlotChoice)
{
    ASSERT_EQ(init_xvga_sound(3), 1);
    // A duplicate while playing, with its own buffer on the same sample.
    EXPECT_EQ(play_sound("a.wav", -100, 0), 0);
    // Names match without regard to case. Slot 0 is still playing, so a second slot gets its own
    // buffer, and both sounds can be heard together.
    EXPECT_EQ(play_sound("A.WAV", -100, 0), 1);
    EXPECT_NE(xvga_sound[0].buffer, xvga_sound[1].buffer);
    EXPECT_STREQ(xvga_sound[1].name, "A.WAV");
    EXPECT_EQ(sound_is_playing(1), 1);
    // Reuse after the end: the first slot of the name that is idle.
    mix(200);
    EXPECT_EQ(sound_is_playing(0), 0);
    EXPECT_EQ(play_sound("a.wav", -100, 0), 0);
    mix(200);
    // A free slot is used before any idle sample is thrown out.
    EXPECT_EQ(load_sound("b.wav", 0), 2);
    // All three in use and idle: the lowest age goes, the first of equal ages.
    // Ages are 3 at each use and drop by one at every eviction.
    EXPECT_EQ(load_sound("c.wav", 0), 0);
    EXPECT_EQ(xvga_sound[1].age, 2);
    EXPECT_EQ(load_sound("d.wav", 0), 1);
    EXPECT_STREQ(xvga_sound[1].name, "d.wav");
    EXPECT_EQ(xvga_sound[2].age, 1);
    EXPECT_EQ(load_sound("a.wav", 0), 2);
}

TEST_F(Sound, KeptSamplesAndPlayingLoopsAreEvictedLast)
{
    ASSERT_EQ(init_xvga_sound(3), 1);
    EXPECT_EQ(play_sound("long.wav", -100, SOUND_FLAG_LOOP), 0); // music: loops in slot 0
    EXPECT_EQ(load_sound("a.wav", SOUND_FLAG_KEEP), 1);
    EXPECT_EQ(xvga_sound[1].age, SOUND_AGE_KEPT);
    EXPECT_EQ(load_sound("b.wav", 0), 2);
    // Slot 0 is the lowest-numbered of the lowest age but plays: it is kept;
    // the kept sample is spared while another candidate exists.
    EXPECT_EQ(load_sound("c.wav", 0), 2);
    EXPECT_EQ(sound_is_playing(0), 1);
    EXPECT_STREQ(xvga_sound[1].name, "a.wav");

    // Every slot playing: the starting candidate goes, slot 1 when slot 0 is spared.
    play_sound("a.wav", -100, SOUND_FLAG_LOOP);
    play_sound("c.wav", -100, SOUND_FLAG_LOOP);
    EXPECT_EQ(play_sound("d.wav", -100, 0), 0);
    EXPECT_STREQ(xvga_sound[0].name, "d.wav");
    // A duplicate of the playing slot 0 with every slot playing: slot 1.
    EXPECT_EQ(play_sound("d.wav", -100, 0), 1);
    EXPECT_STREQ(xvga_sound[1].name, "d.wav");
    EXPECT_EQ(sound_is_playing(0), 1);
}

TEST_F(Sound, SamplesLoadFromTheirHeader)
{
    ASSERT_EQ(init_xvga_sound(4), 1);
    EXPECT_EQ(play_sound("missing.wav", -100, 0), -1);
    EXPECT_EQ(play_sound("short.wav", -100, 0), -1);
    // A failed load must not use up a slot, so the next good sample still gets slot 0.
    EXPECT_EQ(xvga_sound[0].in_use, 0);
    const int s = play_sound("s8.wav", -100, 0);
    ASSERT_EQ(s, 0);
    // 100 frames * 2 channels * 1 byte.
    EXPECT_EQ(xvga_sound[s].data_length, 200);
    EXPECT_EQ(get_sound_frequency(s), 22050);
    set_sound_frequency(s, 30000);
    EXPECT_EQ(get_sound_frequency(s), 30000);
    // A frequency of 0 brings back the rate from the file.
    set_sound_frequency(s, 0);
    EXPECT_EQ(get_sound_frequency(s), 22050);
    // The result tells whether the sound was playing: 1 for the first stop, 0 once it is idle.
    EXPECT_EQ(stop_sound(s), 1);
    EXPECT_EQ(stop_sound(s), 0);
    // -1 means that no value has been set yet; sound being off gives the same answer.
    EXPECT_EQ(get_sound_user_value(s), -1);
    set_sound_user_value(s, 17);
    EXPECT_EQ(get_sound_user_value(s), 17);
    EXPECT_EQ(release_sound(s), 1);
    EXPECT_EQ(xvga_sound[s].in_use, 0);
    // An empty slot within the range answers 0, while an index outside the range is fatal.
    EXPECT_EQ(get_sound_frequency(s), 0);
}

TEST_F(Sound, LongSampleLoadsWholeAndAShortFileLeavesTheRestSilent)
{
    // The header claims 100000 frames; the file holds 75000 of them.
    write_wav("cut.wav", 100000);
    // 44 header bytes and 75000 frames of 2 bytes remain, 150044 in all, while the header still
    // claims 200000 bytes of data.
    fs::resize_file("cut.wav", 44 + 2 * 75000);
    ASSERT_EQ(init_xvga_sound(4), 1);
    const int s = play_sound("cut.wav", -100, 0);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(xvga_sound[s].data_length, 200000);
    std::vector<std::int16_t> out(2 * 100000);
    plat::mix_output(out.data(), 100000);
    // The sample 0x2020 scaled by the volume gain and the mixer's headroom; the comparison allows
    // a difference of 1 for rounding.
    const int expected = static_cast<int>(0x2020 * plat::volume_gain(-100) * plat::MIX_HEADROOM);
    // Frames 32767, 32768 and 65536 lie around powers of two, where a copy made in blocks would
    // show a gap. 74999 is the last frame in the file, and from 75000 on there must be silence.
    for (size_t frame : {0, 32767, 32768, 65536, 74999})
        EXPECT_NEAR(out[2 * frame], expected, 1) << frame;
    for (size_t frame : {75000, 99999})
        EXPECT_EQ(out[2 * frame], 0) << frame;
}

TEST_F(Sound, AHeaderClaimingFarMoreThanTheFileGetsTheDataThatIsThere)
{
    // 100 frames behind a header claiming 256 MB: the buffer is not sized
    // from the claim, so the sample ends after its 100 frames.
    write_wav("claim.wav", 100);
    {
        std::fstream f("claim.wav", std::ios::in | std::ios::out | std::ios::binary);
        // The data size is at byte 40 of the header, lowest byte first, so these four bytes read
        // as 0x0FFFFFF0.
        f.seekp(40);
        const unsigned char claim[4] = {0xF0, 0xFF, 0xFF, 0x0F};
        f.write(reinterpret_cast<const char*>(claim), 4);
    }
    ASSERT_EQ(init_xvga_sound(4), 1);
    const int s = play_sound("claim.wav", -100, 0);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(xvga_sound[s].data_length, 0x0FFFFFF0); // the header's value, as logged
    // After 50 of the 100 frames the sample still plays; with 100 more it is past its end.
    mix(50);
    EXPECT_EQ(sound_is_playing(s), 1);
    mix(100);
    EXPECT_EQ(sound_is_playing(s), 0);
}

TEST_F(Sound, EveryCallDoesNothingWhileSoundIsOff)
{
    // Slot numbers far out of range: sound off is tested first.
    EXPECT_EQ(play_sound("a.wav", -100, 0), -1);
    EXPECT_EQ(load_sound("a.wav", 0), -1);
    EXPECT_EQ(stop_sound(99), 0);
    EXPECT_EQ(release_sound(99), 0);
    EXPECT_EQ(sound_is_playing(99), 0);
    EXPECT_EQ(set_sound_volume(99, 5), 0);
    EXPECT_EQ(set_sound_pan(99, 99999), 0);
    EXPECT_EQ(set_sound_frequency(99, 1), 0);
    EXPECT_EQ(get_sound_frequency(99), 0);
    EXPECT_EQ(set_sound_user_value(99, 1), 0);
    EXPECT_EQ(get_sound_user_value(99), -1);
}

// Every answer of the sound layer has its own text in the messages.
TEST(SoundResults, EachResultHasItsText)
{
    using plat::SoundResult;
    // `ok` is no error and has no text of its own, so it gets the general answer.
    const std::pair<SoundResult, const char*> cases[] = {
        {SoundResult::unsupported, "this function is not supported at this time"},
        {SoundResult::no_aggregation, "object doesn't support aggregation"},
        {SoundResult::out_of_memory, "not enough memory free for the direct sound subsystem"},
        {SoundResult::invalid_param, "invalid parameters passed to this function"},
        {SoundResult::allocated,
         "request failed because resources (like priority level) were already allocated"},
        {SoundResult::invalid_call,
         "this function is not valid for the current state of the object"},
        {SoundResult::priority_level_needed,
         "caller doesn't have the priority level needed for this function"},
        {SoundResult::bad_format, "specified format is not supported"},
        {SoundResult::no_driver, "no sound driver is installed/available"},
        {SoundResult::uninitialised, "unitialized error ; call the initialize function first"},
        {SoundResult::ok, "error unidentified"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ds_error_name(c.first), c.second);
}

TEST_F(SoundDeath, RangeChecksOfTheSetters)
{
    ASSERT_EQ(init_xvga_sound(4), 1);
    const int s = play_sound("long.wav", -100, 0);
    // Volumes from -10000 to -100 are legal, and the values one step outside, -10001 and -99, are
    // fatal.
    struct Case
    {
        int volume;
        bool fatal;
    } volumes[] = {{-100, false}, {-10000, false}, {0, true}, {-99, true}, {-10001, true}};
    for (const Case& c : volumes)
        if (c.fatal)
            EXPECT_EXIT(set_sound_volume(s, c.volume), testing::ExitedWithCode(1),
                        "attempt at setting buffer 0 to illegal volume " +
                            std::to_string(c.volume) + "Db");
        else
            EXPECT_EQ(set_sound_volume(s, c.volume), 1);
    // 0 is legal as the request for the file's own rate; otherwise the range is 100 to 100000,
    // both included.
    struct FreqCase
    {
        int hz;
        bool fatal;
    } freqs[] = {{0, false}, {100, false}, {100000, false}, {99, true}, {100001, true}, {-1, true}};
    for (const FreqCase& c : freqs)
        if (c.fatal)
            EXPECT_EXIT(set_sound_frequency(s, c.hz), testing::ExitedWithCode(1),
                        "illegal sound frequency " + std::to_string(c.hz) + "Hz");
        else
            EXPECT_EQ(set_sound_frequency(s, c.hz), 1);
    EXPECT_EQ(set_sound_pan(s, 10000), 1);
    EXPECT_EXIT(set_sound_pan(s, -10001), testing::ExitedWithCode(1), "to pan -10001Db");
    EXPECT_EXIT(play_sound("a.wav", 0, 0), testing::ExitedWithCode(1), "illegal volume 0Db");
    // Four slots have the indexes 0 to 3, so 4 is the first one refused.
    EXPECT_EXIT(set_sound_volume(4, -100), testing::ExitedWithCode(1),
                "sound buffer index illegal 4\n");
    EXPECT_EXIT(stop_sound(4), testing::ExitedWithCode(1),
                "illegal sound buffer index 4 \\[0..4\\]");
    EXPECT_EXIT(get_sound_user_value(-1), testing::ExitedWithCode(1),
                "sound buffer index illegal -1");
}

TEST_F(SoundDeath, SlotCountAndNameLengthAreChecked)
{
    // One slot is too few, and the two used below are accepted.
    EXPECT_EXIT(init_xvga_sound(1), testing::ExitedWithCode(1),
                "illegal number of sound buffers 1");
    ASSERT_EQ(init_xvga_sound(2), 1);
    const std::string name(40, 'x');
    EXPECT_EXIT(play_sound(name.c_str(), -100, 0), testing::ExitedWithCode(1),
                "sound file name too long");
    // 35 + 4 = 39 characters pass the length check and fail only because there is no such file,
    // while the 40 above end the program.
    EXPECT_EQ(play_sound(std::string(35, 'x').append(".wav").c_str(), -100, 0), -1); // 39: missing
}

TEST_F(SoundDeath, MixerLineVolume)
{
    EXPECT_EQ(get_mixer_volume(MIXER_DST_SPEAKERS), 65535);
    EXPECT_EQ(set_mixer_volume(MIXER_DST_SPEAKERS, 0), 0);
    EXPECT_EQ(get_mixer_volume(MIXER_DST_SPEAKERS), 0);
    EXPECT_EQ(plat::master_volume(), 0);
    // Full volume is set again because the master volume belongs to the platform and would still
    // be 0 for later tests.
    EXPECT_EQ(set_mixer_volume(MIXER_DST_SPEAKERS, 65535), 0);
    // These line types are known but have no volume here, so they return error values: -1 when
    // read and 10000 when set. An unknown type such as 5 ends the program.
    for (int type : {MIXER_DST_WAVEIN, MIXER_SRC_LINE, MIXER_SRC_WAVEOUT})
    {
        EXPECT_EQ(get_mixer_volume(type), -1) << type;
        EXPECT_EQ(set_mixer_volume(type, 100), 10000) << type;
    }
    EXPECT_EXIT(get_mixer_volume(5), testing::ExitedWithCode(1), "unknown device selected 5");
    EXPECT_EXIT(set_mixer_volume(MIXER_DST_SPEAKERS, 65536), testing::ExitedWithCode(1),
                "out of bounds 65536 \\[0..65535\\]");
}
