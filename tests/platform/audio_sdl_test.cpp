#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace plat;

// SDL's dummy driver pulls on its own thread like a sound card, without one.
TEST(AudioSdl, TheDeviceThreadPullsFromTheMixer)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto device = make_sdl_audio_device(error);
    if (!device) GTEST_SKIP() << "no SDL audio: " << error;
    EXPECT_TRUE(device->accepts(SoundFormat{1, 11025, 8, 1}));

    SoundBuffer* b = nullptr;
    ASSERT_EQ(sound_create(SoundFormat{1, 44100, 16, 2}, 44100 * 2, b), SoundResult::ok);
    ASSERT_TRUE(device->start());
    ASSERT_EQ(sound_play(b, true), SoundResult::ok);
    std::uint32_t pos = 0;
    for (int i = 0; i < 200 && pos == 0; ++i) // up to two seconds
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sound_get_position(b, pos); // takes the lock the callback holds while mixing
    }
    EXPECT_GT(pos, 0u);
    // Buffers come and go while the thread mixes.
    for (int i = 0; i < 200; ++i)
    {
        SoundBuffer* d = nullptr;
        ASSERT_EQ(sound_duplicate(b, d), SoundResult::ok);
        sound_play(d, false);
        sound_release(d);
    }
    device.reset();
    sound_release(b);
}
