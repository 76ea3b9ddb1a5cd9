// WAV sounds: loaded into a sound slot, played looping and mixed for a moment
// (the mixer reads the samples as the header describes them), then released.
#include "libraries/dxdraw/sound.h"
#include "platform/audio/mixer.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cstdint>

namespace
{
void release_all_slots()
{
    for (int i = 0; i < xvga_sound_count; ++i)
        if (xvga_sound[i].in_use) release_sound(i);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_SOUND);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.wav", data, size);
    fuzz::run(
        []
        {
            const int slot = play_sound("FUZZ.wav", 0, SOUND_FLAG_LOOP);
            if (slot < 0) return;
            set_sound_frequency(slot, 11025);
            std::int16_t out[2 * 512];
            plat::mix_output(out, 512);
            stop_sound(slot);
        });
    fuzz::run(release_all_slots);
    return 0;
}
