/*
 * Drives the audio device in headless mode, where presenting a frame is what moves sound time on.
 * The first test plays a short buffer across six flips, closes the device, then reads the written
 * file back and checks its header fields and samples. The second changes the shared headless
 * configuration to make opening, or one format, fail, and puts it back afterwards.
 */
#include "platform/audio/mixer.h"
#include "platform/audio/audio_device.h"
#include "platform/core/app.h"
#include "platform/core/backend.h"
#include "platform/core/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace plat;

namespace
{
std::vector<std::uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty vector, which the caller's size check then
    // catches.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, size_t at)
{
    // The top byte is widened to unsigned before the shift, since 0x80 or more would otherwise
    // reach the sign bit of an int.
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

void flip(int n)
{
    for (int i = 0; i < n; ++i)
        present_frame(FrameView{});
}
} // namespace

TEST(AudioDevice, HeadlessMixesTheVirtualTimeOfEachFlipIntoTheAudioFile)
{
    // The default frame step of 1/60 s: an earlier test may have set another.
    const Options saved = options();
    options() = Options{};
    set_master_volume(MASTER_VOLUME_MAX);
    start_headless();
    const std::string path =
        (std::filesystem::temp_directory_path() / "rara_audio_device_test.wav").string();
    options().audio_out = path;
    std::string error;
    ASSERT_TRUE(audio_open(error)) << error;
    ASSERT_TRUE(audio_set_format(SoundFormat{2, 44100, 16, 4}));
    ASSERT_TRUE(audio_start());

    // A 50 ms one-shot: it plays for 2205 frames of the 4410 of six flips.
    SoundBuffer* b = nullptr;
    ASSERT_EQ(sound_create(SoundFormat{1, 44100, 16, 2}, 2205 * 2, b), SoundResult::ok);
    std::vector<std::int16_t> data(2205, 8000);
    sound_write(b, 0, data.data(), 2205 * 2);
    sound_play(b, false);
    // Two flips are 2 * 735 = 1470 frames, short of the buffer's 2205.
    flip(2); // 33 ms: still playing
    std::uint32_t status = 0;
    sound_get_status(b, status);
    EXPECT_EQ(status, SOUND_STATUS_PLAYING);
    flip(4);
    sound_get_status(b, status);
    EXPECT_EQ(status, 0u);
    sound_release(b);
    audio_close();
    options() = saved;

    auto wav = read_file(path);
    // This has to be an ASSERT: the fixed offsets read below are only in bounds at this size.
    ASSERT_EQ(wav.size(), 44u + 4410 * 4);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(le32(wav, 40), 4410u * 4);
    auto left = [&](size_t frame)
    {
        std::int16_t v;
        // Frames are 4 bytes with left first, so frame 2205 is read at 44 + 8820 = 8864.
        std::memcpy(&v, &wav[44 + 4 * frame], 2);
        return v;
    };
    const int heard = static_cast<int>(8000 * MIX_HEADROOM);
    EXPECT_EQ(left(0), heard);
    EXPECT_EQ(left(2204), heard);
    EXPECT_EQ(left(2205), 0);
    std::filesystem::remove(path);
}

TEST(AudioDevice, MissingDeviceAndRefusedFormatsAreReported)
{
    start_headless();
    headless_audio_config().present = false;
    std::string error;
    EXPECT_FALSE(audio_open(error));
    EXPECT_FALSE(audio_is_open());
    headless_audio_config().present = true;

    headless_audio_config().accepts = [](const SoundFormat& f) { return f.bits == 8; };
    ASSERT_TRUE(audio_open(error));
    // A refused format leaves the device open, so the 8-bit one can be tried next without
    // reopening.
    EXPECT_FALSE(audio_set_format(SoundFormat{2, 44100, 16, 4}));
    EXPECT_TRUE(audio_set_format(SoundFormat{2, 44100, 8, 2}));
    audio_close();
    headless_audio_config().accepts = nullptr;
}
