// The engine sounds "CAR_SND.INI", read for each body type of the demo
// against the demo's sound types. A set that loads has at most six gears and
// volumes of 0 to 100, and its pitch and volume stay within their records'
// ends at every rpm and speed, the int limits included.
#include "game/car_snd.h"
#include "game/snd_main.h"
#include "sound_lib/csndeng.h"
#include "sound_lib/csslist.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <algorithm>
#include <climits>

namespace
{
void check_record(const CCarSound::t_sound_record& r, float width)
{
    if (r.min_volume < 0 || r.min_volume > 100 || r.max_volume < 0 || r.max_volume > 100)
        fuzz::broken("an engine-sound volume outside 0..100");
    for (int value : {INT_MIN, -1, 0, 1, 3500, 7000, INT_MAX})
    {
        int pitch = 0, volume = 0;
        CCarSound::Interpolate(r, CCarSound::RangePosition(value, width), &pitch, &volume);
        if (pitch < std::min(r.min_pitch, r.max_pitch) ||
            pitch > std::max(r.min_pitch, r.max_pitch))
            fuzz::broken("a pitch beyond its record's ends");
        if (volume < 0 || volume > 100) fuzz::broken("a volume beyond 0..100");
    }
}

void check(const CCarSound& s)
{
    if (s.m_gear_count < 0 || s.m_gear_count > 6) fuzz::broken("a gear count beyond 0..6");
    const float rpm = CCarSound::Width(s.m_min_rpm, s.m_max_rpm);
    for (int g = 0; g < s.m_gear_count; ++g)
        check_record(s.m_gears[g], rpm);
    check_record(s.m_motor, CCarSound::Width(s.m_min_speed, s.m_max_speed));
}

// The static sources of the sound types; each input's sources go after it.
int g_static_sources = 0;

void drop_input_sources()
{
    CSndSourceList& list = g_snd_engine.m_Sources;
    for (int i = g_static_sources; i < list.m_Count; ++i)
    {
        delete list.m_Items[i];
        list.m_Items[i] = nullptr;
    }
    list.m_Count = g_static_sources;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    // The sound types the records name, once, without sound output.
    if (!fuzz::run(
            []
            {
                g_snd_engine.Init(16, 128, 0, 1);
                g_snd_engine.ReadSettings("SOUND.INI");
            }))
        fuzz::broken("the demo's sound types did not load");
    g_static_sources = g_snd_engine.m_Sources.m_Count;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("CAR_SND.INI", data, size);
    for (int type = 0; type < 3; ++type)
        fuzz::run(
            [type]
            {
                CCarSound s;
                s.Load(type, "CAR_SND.INI");
                check(s);
            });
    drop_input_sources();
    return 0;
}
