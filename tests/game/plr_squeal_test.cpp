// The player's tyre-squeal sound on the headless sound device: the "SLIP"
// source follows the squeal level in volume and pitch and stops when the
// tyres grip.
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/plr_drive.h"
#include "game/skelet2d.h"
#include "game/snd_main.h"
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/sound.h"
#include "tests/common/temp_dir.h"
#include "tests/sound_lib/sound_fixture.h"

#include <cstring>

namespace
{
constexpr int k_rate = 22050; // the sample's own frequency

class TyreSqueal : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        write_file("SOUND.INI", "[SndGroups]\ncount=3\n0=MUSIC\n1=COPS\n2=FX\n"
                                "[SndTypes]\ncount=2\n"
                                "0=TUNE,tune.wav,0,100,0,0,MUSIC\n"
                                "1=SLIP,slip.wav,0,100,0,0,FX\n");
        sndtest::write_wav("tune.wav", 1000);
        sndtest::write_wav("slip.wav", 44100, k_rate);
        g_skelet2d_settings.sound_on = 1;
        g_skelet2d_settings.sound_buffers = 16;
        g_skelet2d_settings.music_volume = 80;
        g_skelet2d_settings.sfx_volume = 50;
        g_music_info = {};
        g_music_info.m_count = 1;
        std::strcpy(g_music_info.m_names[0], "TUNE");
        total_physical_memory = 64000000;
        m_player = g_player_object;
        g_player_object = -1; // no car: the listener stands still
        plat::start_headless();
        set_log_output(0, 1);
        InitSndFxEngine();
        snd_set_sfx_volume();
        init_player_car_sounds();
    }
    void TearDown() override
    {
        g_tyre_squeal = 0;
        g_player_object = m_player;
        set_log_output(0, 0);
        ExitSndFxEngine();
        init_player_car_sounds(); // no sources: no stale ones for the next test
        TempDirTest::TearDown();
    }
    static CSndSource& slip()
    {
        return *g_snd_engine.m_Sources.Get(g_static_sounds[snd_find_static_source("SLIP")].source);
    }
    int m_player = -1;
};

// Volume 60 + 5 x level up to 100, pitch raised by 4 x level - 4 percent.
TEST_F(TyreSqueal, VolumeAndPitchFollowTheLevelAndGripStopsIt)
{
    const struct
    {
        int level, volume, pitch;
    } cases[] = {{1, 65, 0}, {4, 80, 12}, {8, 100, 28}, {9, 100, 32}, {10, 100, 36}, {3, 75, 8}};
    for (const auto& c : cases)
    {
        g_tyre_squeal = c.level;
        plr_tyre_squeal_sound();
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        CSndSource& s = slip();
        ASSERT_TRUE(s.IsPlaying());
        EXPECT_EQ(s.m_Volume, c.volume);
        // What is heard: scaled by the effects volume of the settings.
        EXPECT_EQ(s.GetEffectiveVolume(), c.volume / 2);
        EXPECT_EQ(s.m_Pitch, c.pitch);
        EXPECT_EQ(get_sound_frequency(s.m_SndBuffer), k_rate + k_rate * c.pitch / 100);
    }
    g_tyre_squeal = 0;
    plr_tyre_squeal_sound();
    EXPECT_FALSE(slip().IsPlaying());
}

// With the effects volume at 0 the squeal neither starts nor stops.
TEST_F(TyreSqueal, EffectsVolumeZeroLeavesTheSourceAlone)
{
    g_skelet2d_settings.sfx_volume = 0;
    g_tyre_squeal = 6;
    plr_tyre_squeal_sound();
    EXPECT_FALSE(slip().IsPlaying());
    g_skelet2d_settings.sfx_volume = 50;
    plr_tyre_squeal_sound();
    ASSERT_TRUE(slip().IsPlaying());
    g_skelet2d_settings.sfx_volume = 0;
    g_tyre_squeal = 0;
    plr_tyre_squeal_sound();
    EXPECT_TRUE(slip().IsPlaying());
}
} // namespace
