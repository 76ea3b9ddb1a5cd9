// The sound settings ("SOUND.INI"): the groups and the sample types.
#include "game/snd_main.h"
#include "sound_lib/csndeng.h"
#include "tests/fuzz/common/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.INI", data, size);
    fuzz::run(
        []
        {
            // Without sound output, as the game reads them when sound is off.
            g_snd_engine.Init(16, 128, 0, 1);
            g_snd_engine.ReadSettings("FUZZ.INI");
        });
    fuzz::run(
        []
        {
            g_snd_engine.m_Sources.DeleteAll();
            g_snd_engine.m_Types.DeleteAll();
        });
    return 0;
}
