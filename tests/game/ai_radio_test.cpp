// The police radio on the headless sound device: its sample tables, the
// location and car-type samples it copies, the sequences and the ducking.
#include "game/ai_radio.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/skelet2d.h"
#include "game/snd_main.h"
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/msg.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"
#include "tests/sound_lib/sound_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each test builds a road, calls init to fill the sample tables and load the places along that
// road, then posts an event and steps the radio with update. The radio picks a sample, waits until
// the headless device has played it and moves on, so virtual sound has to be mixed between
// updates. State 0 is idle. For a pursuit, states 1, 3, 5 and 7 start the call, car type, place
// and reply, and 2, 4, 6 and 10 wait for them to end.
class CopRadio : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string types = "0=TUNE,tune.wav,0,100,0,0,MUSIC\n"
                            "1=BEEP,beep.wav,0,100,0,0,FX\n"
                            "2=COPRADIO,beep.wav,0,100,0,0,COPS\n"
                            "3=RACER_2,car1.wav,0,100,0,0,COPS\n"
                            "4=RACER_3,car.wav,0,100,0,0,COPS\n";
        // The numbering goes on after the five types above. The eight names take 5 to 12, which
        // leaves n at 13, the count the file needs.
        int n = 5;
        // Two of eight start samples (the table ends at the first one missing).
        for (const char* name : {"START_PURSUIT_0", "START_PURSUIT_1", "CSTAY_0", "CSTAY_1",
                                 "BLOCK_0", "CBLOK_0", "MEGA_0", "MEGA_1"})
            types += std::to_string(n++) + "=" + name + ",speech.wav,0,100,0,0,COPS\n";
        write_file("SOUND.INI", "[SndGroups]\ncount=3\n0=MUSIC\n1=COPS\n2=FX\n[SndTypes]\ncount=" +
                                    std::to_string(n) + "\n" + types);
        sndtest::write_wav("tune.wav", 44100 * 4);
        sndtest::write_wav("beep.wav", 44100 * 4);
        sndtest::write_wav("speech.wav", 4410);
        // RACER_2 names car1.wav, whose stem leads to car1 to car8. RACER_3 names car.wav, which
        // has no 1 to split at.
        sndtest::write_wav("car.wav", 4410);
        for (int i = 1; i <= 8; ++i)
            sndtest::write_wav("car" + std::to_string(i) + ".wav", 4410);
        // The last digit is the place: trigger 57 gives place 9 and loads CE0L9.wav.
        for (int l = 0; l < 10; ++l)
            sndtest::write_wav("CE0L" + std::to_string(l) + ".wav", 4410);
        g_skelet2d_settings.sound_on = 1;
        g_skelet2d_settings.sound_buffers = 16;
        // Three different volumes show which setting a source took. The effects lie below the 30
        // that speech takes off, so the stop at 0 is tested too.
        g_skelet2d_settings.music_volume = 80;
        g_skelet2d_settings.sfx_volume = 25;
        g_skelet2d_settings.police_volume = 90;
        g_music_info = {};
        g_music_info.m_count = 1;
        std::strcpy(g_music_info.m_names[0], "TUNE");
        total_physical_memory = 64000000;
        g_etappe = 0;
        g_player_object = -1;
        plat::start_headless();
        set_log_output(0, 1);
        InitSndFxEngine();
        radio = c_cop_radio();
    }
    void TearDown() override
    {
        set_log_output(0, 0);
        ExitSndFxEngine();
        g_chunks.delete_array();
        g_road.m_chunks.delete_array();
        TempDirTest::TearDown();
    }
    // A road whose chunks carry these first trigger ids.
    static void road(const std::vector<int>& first_triggers)
    {
        // An empty list gives a road without chunks and so without places. Call this before init,
        // which reads the triggers.
        const int n = static_cast<int>(first_triggers.size());
        g_chunks.alloc(n);
        g_road.m_chunks.alloc(n);
        for (int i = 0; i < n; ++i)
        {
            g_chunks[g_chunks.get_new()].m_triggers[0] = first_triggers[i];
            // Road position i refers to chunk i, so the list gives the triggers in road order.
            g_road.m_chunks[g_road.m_chunks.get_new()] = i;
        }
    }
    static int source(const char* name)
    {
        // This is the source id that the radio's tables hold and that m_Sources.Get takes.
        return g_static_sounds[snd_find_static_source(name)].source;
    }
    static int volume(int s) { return g_snd_engine.m_Sources.Get(s)->m_PremasterVolume; }
    static bool playing(int s) { return g_snd_engine.m_Sources.Get(s)->IsPlaying() != 0; }
    // Runs the radio, letting each sample play to its end, until it is idle.
    std::vector<int> run_sequence()
    {
        std::vector<int> states;
        // The state is noted before each update, so the list starts with the state at the call and
        // leaves out the final 0. The limit of 100 turns a sequence that never goes idle into a
        // failed comparison instead of a hang.
        for (int i = 0; i < 100 && radio.m_state != 0; ++i)
        {
            states.push_back(radio.m_state);
            sndtest::mix(22050);
            radio.update();
        }
        return states;
    }
    static std::string log() { return read_file("debug.txt"); }
    c_cop_radio radio;
};

TEST_F(CopRadio, TablesTakeTheStaticSourcesUntilOneIsMissing)
{
    road({});
    radio.init();
    // The counts are table sizes, not samples found: the start table has 8 slots although only two
    // are filled.
    EXPECT_EQ(radio.m_start_count, 8);
    EXPECT_EQ(radio.m_response_count, 6);
    EXPECT_EQ(radio.m_block_count, 3);
    EXPECT_EQ(radio.m_block_response_count, 6);
    EXPECT_EQ(radio.m_mega_count, 2);
    EXPECT_EQ(radio.m_start_samples[0], source("START_PURSUIT_0"));
    EXPECT_EQ(radio.m_start_samples[1], source("START_PURSUIT_1"));
    EXPECT_EQ(radio.m_start_samples[2], -1);
    EXPECT_EQ(radio.m_mega_samples[1], source("MEGA_1"));
    EXPECT_EQ(radio.m_block_samples[1], -1);
    const std::string l = log();
    EXPECT_NE(l.find("COPRADIO:found sample START_PURSUIT_1\n"), std::string::npos);
    EXPECT_NE(l.find("COPRADIO:didn't find sample START_PURSUIT_2 max = 8\n"), std::string::npos);
    // The search stopped at number 2, so number 3 was not even looked up.
    EXPECT_EQ(l.find("START_PURSUIT_3"), std::string::npos);
    EXPECT_NE(l.find("COPRADIO:didn't find sample BLOCK_1 max = 3\n"), std::string::npos);
    // The police speech keeps the radio's own volume.
    EXPECT_EQ(volume(source("CSTAY_0")), 90);
}

TEST_F(CopRadio, LocationTriggersLoadTheirPlacesOnce)
{
    road({0, 49, 48, 13, 49, 57, 58});
    radio.init();
    for (int l : {0, 1, 9})
        EXPECT_GE(radio.m_location_samples[l], 0) << l;
    EXPECT_EQ(radio.m_location_samples[2], -1);
    EXPECT_EQ(g_snd_engine.m_Types.Find("CE0L9")->m_Filename, "CE0L9.wav");
    EXPECT_EQ(g_snd_engine.m_Types.Find("CE0L9")->m_GroupMask, g_snd_engine.ParseGroups("COPS"));
    const std::string l = log();
    EXPECT_NE(l.find("COPRADIO:found trigger 57 which is location 9\n"), std::string::npos);
    EXPECT_NE(l.find("COPRADIO: location allready loaded\n"), std::string::npos);
    EXPECT_NE(l.find("COPRADIO:Loading location type CE0L1 and wav CE0L1.wav\n"),
              std::string::npos);
    // Only the ids '0'..'9' move the player.
    EXPECT_EQ(radio.m_player_location, 0);
    // The place is the id less 48, so 52 gives 4. The ids 47 and 58 lie just outside the range and
    // leave it at 4.
    radio.set_location(52);
    EXPECT_EQ(radio.m_player_location, 4);
    radio.set_location(47);
    radio.set_location(58);
    EXPECT_EQ(radio.m_player_location, 4);
}

TEST_F(CopRadio, CarTypeSamplesShareTheStemBeforeTheOne)
{
    road({});
    radio.init();
    radio.add_car_type(2);
    EXPECT_EQ(radio.m_car_count, 8);
    for (int n = 0; n < 8; ++n)
    {
        const CSndType* t = g_snd_engine.m_Types.Find(("R2" + std::to_string(n)).c_str());
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->m_Filename, "car" + std::to_string(n + 1) + ".wav");
        // Slot n must play the type made for it, not merely hold some valid source.
        EXPECT_EQ(g_snd_engine.m_Sources.Get(radio.m_car_samples[n])->m_Type.m_Name, t->m_Name);
    }
    EXPECT_NE(log().find("COPRADIO:carname= car\n"), std::string::npos);
    // The exit happens in the death test's child process, so this process and its radio carry on.
    EXPECT_EXIT(radio.add_car_type(3), testing::ExitedWithCode(1),
                literal("illegal wav name for car (car.wav)"));
}

TEST_F(CopRadio, APursuitSpeaksCallCarPlaceAndReplyWithTheRestTurnedDown)
{
    road({48, 0, 0});
    radio.init();
    radio.add_car_type(2);
    const int music = source("TUNE"), fx = source("BEEP");
    EXPECT_EQ(volume(music), 80);
    // The next picks are the slots that hold samples.
    radio.m_start_index = 7;
    // The index steps on before it is used and wraps at the table size: 7 becomes 0 of 8, and 5
    // becomes 0 of 6.
    radio.m_response_index = 5;
    radio.post_event(RADIO_PURSUIT_START, 7);
    EXPECT_EQ(radio.m_state, 1);
    // Music drops by 30, from 80 to 50, while the speech below stays at 90.
    EXPECT_EQ(volume(music), 50);
    EXPECT_EQ(volume(fx), 0); // 25 - 30 stops at 0
    EXPECT_EQ(volume(source("START_PURSUIT_0")), 90);
    // A second event while it speaks is dropped.
    radio.post_event(RADIO_ROADBLOCK, 7);
    EXPECT_EQ(radio.m_pending_event, RADIO_PURSUIT_START);

    radio.update();
    const int call = radio.m_current_source;
    EXPECT_TRUE(playing(call));
    EXPECT_EQ(radio.m_state, 2);
    // Nothing was mixed since the call began, so it cannot have ended.
    radio.update();
    EXPECT_EQ(radio.m_state, 2); // waits while the call plays
    const std::vector<int> rest = run_sequence();
    EXPECT_EQ(rest, (std::vector<int>{2, 3, 4, 5, 6, 7, 10}));
    EXPECT_EQ(radio.m_pending_event, RADIO_NONE);
    // Going idle brings back the full volumes, also for the effects that had stopped at 0.
    EXPECT_EQ(volume(music), 80);
    EXPECT_EQ(volume(fx), 25);
    const std::string l = log();
    for (const char* line :
         {"CRS_START_PURSUIT (num=8)\n", "CRS_START_CAR (num=8)\n", "CRS_RESPONSE (num=6)\n"})
        EXPECT_NE(l.find(line), std::string::npos) << line;
}

TEST_F(CopRadio, MissingSamplesEndTheSequenceQuietly)
{
    road({});
    radio.init();
    radio.add_car_type(2);
    // No location on this track: the pursuit ends after the car type.
    radio.m_start_index = 7;
    radio.post_event(RADIO_PURSUIT_START, 0);
    EXPECT_EQ(run_sequence(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_NE(log().find("Illegal locationsample -1 for playerlocation 0\n"), std::string::npos);
    // The block table has one sample of three: the round robin reaches an
    // empty slot within three roadblocks.
    int quiet = 0;
    for (int i = 0; i < 3; ++i)
    {
        radio.post_event(RADIO_ROADBLOCK, 0);
        const std::vector<int> s = run_sequence();
        // A sequence of state 11 alone means the slot was empty and the radio went idle at once.
        quiet += s == std::vector<int>{11};
    }
    // Three events visit each of the three slots once, wherever the round starts, and only slot 0
    // is filled.
    EXPECT_EQ(quiet, 2);
}

TEST_F(CopRadio, TheRoundRobinNeverRepeatsASample)
{
    road({});
    radio.init();
    // An empty slot is -1, so -2 cannot match the first pick.
    int last = -2;
    // With two samples the picks must alternate, and six events go round three times.
    for (int i = 0; i < 6; ++i)
    {
        radio.post_event(RADIO_MEGAPHONE, 0);
        radio.update();
        EXPECT_NE(radio.m_current_source, last);
        last = radio.m_current_source;
        // The update above already started the sample, so only the wait in state 10 is left.
        EXPECT_EQ(run_sequence(), (std::vector<int>{10}));
    }
}

TEST_F(CopRadio, ACarTypeWithoutSamplesEndsTheProgram)
{
    road({});
    radio.init();
    radio.post_event(RADIO_PURSUIT_START, 0);
    // This jumps past the call to the car type, for which no add_car_type has filled the table.
    radio.m_state = 3;
    EXPECT_EXIT(radio.update(), testing::ExitedWithCode(1), literal("No car samples found"));
}
} // namespace
