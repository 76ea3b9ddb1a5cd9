// The game's sound front end on the headless device: static sources by type
// name, the music, the group volumes and the listener.
#include "game/snd_main.h"
#include "engine/cam_main.h"
#include "game/cm_main.h"
#include "game/ev_arrest.h"
#include "engine/obj_main.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/skelet2d.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/msg.h"
#include "tests/common/temp_dir.h"
#include "tests/sound_lib/sound_fixture.h"

#include <cstring>

namespace
{
D3DMATRIX identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// InitSndFxEngine makes the static sources in the order of [SndTypes], so source(i) belongs to
// type i of the SOUND.INI written here. The log goes to debug.txt, which several tests read back.
class SndMain : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // BEEP and Beep differ only in case, for the lookup tests. The last field is the group,
        // which decides the volume setting a source follows.
        write_file("SOUND.INI", "[SndGroups]\ncount=3\n0=MUSIC\n1=COPS\n2=FX\n"
                                "[SndTypes]\ncount=5\n"
                                "0=TUNE,tune.wav,0,100,0,0,MUSIC\n"
                                "1=BEEP,beep.wav,1,100,0,0,FX\n"
                                "2=Beep,beep.wav,0,100,0,0,FX\n"
                                "3=RADIO,beep.wav,0,100,0,0,COPS\n"
                                "4=HUM,tune.wav,0,100,100,0,FX\n");
        sndtest::write_wav("tune.wav", 1000);
        sndtest::write_wav("beep.wav", 1000);
        set_sound(1, 80, 40);
        g_music_info = {};
        g_music_info.m_count = 1;
        std::strcpy(g_music_info.m_names[0], "TUNE");
        // Well above the 17000000 bytes that music needs, so the music plays unless a test lowers
        // this.
        total_physical_memory = 64000000;
        g_player_object = -1; // no car: the listener stands still
        init_game_cameras();
        c_camera& cam = cameras[g_camera_slots[g_active_camera_slot]];
        cam.set_position(0, 0, 0); // at the origin, facing +z
        cam.m_orientation = identity();
        plat::start_headless();
        set_log_output(0, 1);
    }
    void TearDown() override
    {
        // Logging to debug.txt stops before the base class clears away the directory that holds
        // it.
        set_log_output(0, 0);
        // ExitSndFxEngine sets the pointer to null, so a test that has already called it does not
        // get a second exit here.
        if (g_static_sounds) ExitSndFxEngine();
        g_snd_engine.Exit();
        TempDirTest::TearDown();
    }
    static void set_sound(int on, int music, int sfx)
    {
        g_skelet2d_settings.sound_on = on;
        g_skelet2d_settings.sound_buffers = 16;
        g_skelet2d_settings.music_volume = music;
        g_skelet2d_settings.sfx_volume = sfx;
    }
    // Valid only after InitSndFxEngine and for an index in use, since the result of Get is
    // dereferenced unchecked.
    static CSndSource& source(int i) { return *g_snd_engine.m_Sources.Get(i); }
};

TEST_F(SndMain, MakesOneStaticSourcePerTypeAndLoopsTheMusic)
{
    InitSndFxEngine();
    ASSERT_EQ(g_static_sound_count, 5);
    const char* names[] = {"TUNE", "BEEP", "Beep", "RADIO", "HUM"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(g_static_sounds[i].name, names[i]);
        EXPECT_EQ(g_static_sounds[i].source, i);
        EXPECT_EQ(source(i).m_Type.m_Name, names[i]);
    }
    sndtest::mix(5000); // five times the tune's length
    // A sample played once would have ended after 1000 of the 5000 mixed, so still playing means
    // that it loops.
    EXPECT_TRUE(source(0).IsPlaying());
    EXPECT_EQ(source(0).m_PremasterVolume, 80);

    EXPECT_NE(snd_play_static_sample("BEEP", 0), 0);
    ExitSndFxEngine();
    EXPECT_EQ(g_static_sounds, nullptr);
    EXPECT_EQ(g_static_sound_count, 0);
}

TEST_F(SndMain, EffectsFollowTheEffectsVolumeButMusicAndPoliceDoNot)
{
    InitSndFxEngine();
    // Only the FX sources take the new 40. The music keeps the 80 it was started with, and COPS
    // stays at 100.
    snd_set_sfx_volume();
    EXPECT_EQ(source(0).m_PremasterVolume, 80);  // MUSIC
    EXPECT_EQ(source(1).m_PremasterVolume, 40);  // FX
    EXPECT_EQ(source(2).m_PremasterVolume, 40);  // FX
    EXPECT_EQ(source(3).m_PremasterVolume, 100); // COPS
}

TEST_F(SndMain, NamesDifferingInCaseAreTwoEntries)
{
    InitSndFxEngine();
    // This lookup compares case exactly and returns -1 for an unknown name.
    EXPECT_EQ(snd_find_static_source("BEEP"), 1);
    EXPECT_EQ(snd_find_static_source("Beep"), 2);
    EXPECT_EQ(snd_find_static_source("beep"), -1);
    // The library's own lookup ignores case and returns the first match, so "Beep" gives type 1,
    // BEEP. Code that needs the exact type has to go through snd_find_static_source.
    EXPECT_EQ(g_snd_engine.m_Types.Find("Beep"), g_snd_engine.m_Types.Get(1));
}

TEST_F(SndMain, WithSoundOffTheSettingsAreReadAndNothingPlays)
{
    set_sound(0, 80, 40);
    std::strcpy(g_music_info.m_names[0], "NOT_A_TYPE"); // not looked up, not even at exit
    InitSndFxEngine();
    EXPECT_EQ(g_static_sound_count, 5);
    // The sources are made even with sound off; they are just not started.
    EXPECT_EQ(g_snd_engine.m_Sources.m_Count, 5);
    EXPECT_FALSE(source(0).IsPlaying());
    // With sound on, the same call ends the program, as the death test below shows.
    EXPECT_EQ(snd_play_static_sample("NO_SUCH_TYPE", 0), 0); // not looked up
    ExitSndFxEngine();
}

TEST_F(SndMain, WithoutASoundDeviceTheRaceGoesOnSilently)
{
    // The device is missing only during the initialisation. The configuration is shared, so it is
    // put back at once for the tests that follow.
    plat::headless_audio_config().present = false;
    InitSndFxEngine();
    plat::headless_audio_config().present = true;
    // The failed start switches the sound setting off itself, and later calls then take the silent
    // path.
    EXPECT_EQ(skelet2d_get_sound(), 0);
    EXPECT_EQ(g_static_sound_count, 5);
    EXPECT_EQ(snd_play_static_sample("NO_SUCH_TYPE", 0), 0);
    const std::string log = read_file("debug.txt");
    const std::string warning =
        "Warning: Could not init SndEngine (sound card busy?) -> disabling all sound.";
    const std::size_t at = log.find(warning);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(log[at + warning.size()], '\n'); // the warning as it stands, without a line end
}

TEST_F(SndMain, MusicNeedsMoreThan17MillionBytes)
{
    struct Case
    {
        std::uint64_t memory;
        bool plays;
    };
    // The two sides of the limit: exactly 17000000 bytes is still too little, one byte more is
    // enough.
    for (const Case c : {Case{17000000, false}, Case{17000001, true}})
    {
        SCOPED_TRACE(c.memory);
        // Needed in each round: too little memory sets the music volume to 0, and the second round
        // would otherwise start with that.
        set_sound(1, 80, 40);
        total_physical_memory = c.memory;
        InitSndFxEngine();
        EXPECT_EQ(source(0).IsPlaying() != 0, c.plays);
        EXPECT_EQ(skelet2d_get_music_volume(), c.plays ? 80 : 0);
        ExitSndFxEngine();
    }
    EXPECT_NE(read_file("debug.txt")
                  .find("17000000 total memory: 17000000 needed for music -> disabling music\n"),
              std::string::npos);
}

TEST_F(SndMain, MusicVolumeZeroPlaysAndStopsNothing)
{
    set_sound(1, 0, 40);
    std::strcpy(g_music_info.m_names[0], "NOT_A_TYPE"); // never looked up
    InitSndFxEngine();
    EXPECT_FALSE(source(0).IsPlaying());
    // Leaving must skip the music name as well, or the unknown name would end the program here.
    ExitSndFxEngine();
}

TEST_F(SndMain, ListenerFollowsTheActiveCameraInSoundUnits)
{
    c_camera& cam = cameras[g_camera_slots[g_active_camera_slot]];
    cam.set_position(10, 20, 30);
    // Looking along +x: rows right, up, forward.
    cam.m_orientation = identity();
    cam.m_orientation._11 = 0, cam.m_orientation._13 = -1;
    cam.m_orientation._31 = 1, cam.m_orientation._33 = 0;
    InitSndFxEngine();
    snd_update_listener();
    float m[16], v[3];
    g_snd_engine.GetListener(m, v);
    // Positions are divided by ten, so (10, 20, 30) becomes 1, 2, 3 in the last row. The right and
    // up rows are taken over as they are, while the forward row (1, 0, 0) is negated to (-1, 0,
    // 0).
    const float want[16] = {0, 0, -1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], want[i]) << "element " << i;
    // Without a player's car the listener has no velocity, wherever the camera is.
    EXPECT_EQ(v[0], 0.0f);

    set_sound(0, 80, 40);
    cam.set_position(500, 0, 0);
    snd_update_listener(); // sound off: left as it was
    g_snd_engine.GetListener(m, v);
    // An update would have given 50, from 500 divided by ten; 1 is left from the earlier call.
    EXPECT_FLOAT_EQ(m[12], 1.0f);
}

// Main objects with 3D objects, for the sounds placed in the world.
class SndMainObjects : public SndMain
{
  protected:
    void SetUp() override
    {
        // The base comes first, then the tables: four slots each, which limits a test to four
        // objects.
        SndMain::SetUp();
        math3d_init(4096);
        main_objects.alloc(4);
        obj3d_init(4);
    }
    void TearDown() override
    {
        // Cleared before the tables go, so that the player's index does not point into a deleted
        // one.
        g_player_object = -1;
        obj3d_exit();
        main_objects.delete_array();
        SndMain::TearDown();
    }
    // An object at (x, 0, z) turned `heading` table units about the vertical.
    static int add_object(float x, float z, int heading, float vx, float vz)
    {
        const int o = main_objects.get_new();
        main_objects[o].m_object3d =
            obj3d_add_mesh_object(x, 0, z, 0, static_cast<float>(heading), 0, 0, 0, nullptr);
        // The velocity is in the object's own axes, with index 2 as forward; the listener code
        // turns it by the heading.
        main_objects[o].m_velocity[0] = vx;
        main_objects[o].m_velocity[2] = vz;
        return o;
    }
};

TEST_F(SndMainObjects, TheListenerMovesWithThePlayersCarTurnedByItsHeading)
{
    InitSndFxEngine();
    g_player_object = add_object(0, 0, 1024, 0, 10); // a quarter turn, 10 forward
    snd_update_listener();
    float m[16], v[3];
    g_snd_engine.GetListener(m, v);
    // 1024 table units are a quarter turn, so 10 forward becomes -10 along the world's x. Unlike
    // the position, the speed is not divided by ten. The small tolerance allows for rounding in
    // the rotation.
    EXPECT_NEAR(v[0], -10.0f, 1e-4);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_NEAR(v[2], 0.0f, 1e-4);
}

TEST_F(SndMainObjects, AnObjectsRangeReachesTenTimesItsTypeRangeInWorldUnits)
{
    InitSndFxEngine();
    snd_update_listener(); // at the origin, facing +z
    // HUM has a range of 100, which is 1000 world units: 900 lies inside it and 1100 outside.
    const int near_object = add_object(0, 900, 0, 0, 0);
    const int far_object = add_object(0, 1100, 0, 0, 0);
    snd_set_object_sound(near_object, "HUM");
    snd_set_object_sound(far_object, "hum"); // the library's lookup ignores case
    // m_user2 holds the index of the object's own source in the engine.
    const int near_source = main_objects[near_object].m_user2;
    EXPECT_EQ(near_source, 5); // after the five static sources
    EXPECT_EQ(main_objects[far_object].m_user2, 6);
    // A null name leaves the source the object already has.
    snd_set_object_sound(near_object, nullptr);
    EXPECT_EQ(main_objects[near_object].m_user2, near_source);

    EXPECT_NE(snd_play_object_sound(near_object, 1), 0);
    EXPECT_EQ(snd_play_object_sound(far_object, 1), 0);
    snd_update_object_sound(far_object, near_source, 1); // the same source out of range
    EXPECT_FALSE(source(near_source).IsPlaying());
    // The far object was added second to a fresh table, so its index is 1.
    EXPECT_NE(read_file("debug.txt").find("Handling sound source object 1\n"), std::string::npos);

    set_sound(0, 80, 40);
    EXPECT_EQ(snd_play_object_sound(near_object, 1), 0);
    // The log is compared as a whole: an update that went as far as handling the source would have
    // added a line.
    const std::string before = read_file("debug.txt");
    snd_update_object_sound(near_object, near_source, 1);
    EXPECT_FALSE(source(near_source).IsPlaying());
    EXPECT_EQ(read_file("debug.txt"), before); // not even looked at
}

using SndMainDeath = SndMain;

TEST_F(SndMainDeath, BadNamesAndIndicesEndTheProgram)
{
    // Each block runs in a child process, so the engine started there never exists in the test
    // itself and the next block can start it afresh.
    EXPECT_EXIT(
        {
            InitSndFxEngine();
            snd_play_static_sample("NO_SUCH_TYPE", 0);
        },
        testing::ExitedWithCode(1), "Static sample NO_SUCH_TYPE not found!");
    // With one name in the list only index 0 is valid, hence "1 of 1" in the message.
    g_music_info.m_index = 1;
    EXPECT_EXIT(InitSndFxEngine(), testing::ExitedWithCode(1), "Illegal index music \\(1 of 1\\)!");
    g_music_info.m_index = 0;
    // The name is 64 characters long, which is already too long, and the message gives the number
    // of the type.
    write_file("SOUND.INI", "[SndGroups]\ncount=1\n0=MUSIC\n[SndTypes]\ncount=1\n0=" +
                                std::string(64, 'X') + ",tune.wav,0,100,0,0,MUSIC\n");
    EXPECT_EXIT(InitSndFxEngine(), testing::ExitedWithCode(1), "Sound type name too long! Type: 0");
}

// The police speech is looked up at start-up with sound off too: a sample
// missing from SOUND.INI ends the program on every machine, not only on the
// ones that would play it.
TEST_F(SndMainDeath, AMissingSpeechSampleIsFatalWithSoundOffToo)
{
    // Unlike snd_play_static_sample, which returns 0 before any lookup when sound is off,
    // register_speech_samples looks its names up regardless. The fixture's SOUND.INI has no
    // ARREST_1A.
    set_sound(0, 80, 40);
    EXPECT_EXIT(
        {
            InitSndFxEngine();
            register_speech_samples();
        },
        testing::ExitedWithCode(1), "Static sample ARREST_1A not found!");
}
} // namespace
