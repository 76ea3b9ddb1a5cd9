// The police speech of the arrest and of a chase given up, on the headless
// sound device: which sample each arrest plays, how often a chase that ended
// is talked about, silence at effects volume 0, the start-up look-up of the
// samples and the radio's arrest report.
#include "game/ai_radio.h"
#include "game/ev_arrest.h"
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
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Holds 24 names: 6 for arrests, 13 for starting a chase and 5 for quitting one. SOUND.INI is
// written from this list and played sources are matched against it, so a sample left out here
// would go uncounted.
std::vector<std::string> speech_names()
{
    std::vector<std::string> names = {"ARREST_1A", "ARREST_2A", "ARREST_3A",
                                      "ARREST_3B", "ARREST_3C", "ARREST_3D"};
    for (int i = 1; i <= 13; ++i)
        names.push_back("START_CHASE_" + std::to_string(i));
    for (int i = 1; i <= 5; ++i)
        names.push_back("QUIT_CHASE_" + std::to_string(i));
    return names;
}

class PoliceSpeech : public TempDirTest
{
  protected:
    // The sound files and settings are put in place first and InitSndFxEngine comes last, because
    // the engine starts from them.
    void SetUp() override
    {
        TempDirTest::SetUp();
        write_sounds("");
        g_skelet2d_settings.sound_on = 1;
        g_skelet2d_settings.sound_buffers = 16;
        g_skelet2d_settings.music_volume = 80;
        g_skelet2d_settings.sfx_volume = 60;
        g_skelet2d_settings.police_volume = 90;
        g_music_info = {};
        g_music_info.m_count = 1;
        std::strcpy(g_music_info.m_names[0], "TUNE");
        total_physical_memory = 64000000;
        g_player_object = 3;
        g_times_caught = 0;
        plat::start_headless();
        InitSndFxEngine();
    }
    // The engine stops before the test's folder is given up. A fresh radio drops the state and
    // source number left by the arrest report.
    void TearDown() override
    {
        ExitSndFxEngine();
        g_player_object = -1;
        g_times_caught = 0;
        g_cop_radio = c_cop_radio();
        TempDirTest::TearDown();
    }
    // The sound settings with every speech sample but `missing`.
    static void write_sounds(const std::string& missing)
    {
        std::string types = "0=TUNE,tune.wav,0,100,0,0,MUSIC\n";
        // Number 0 is the music, so speech starts at 1 and n ends as the total count: 25 with all
        // samples, 24 with one missing. Skipping a name leaves no gap in the numbering.
        int n = 1;
        for (const std::string& name : speech_names())
            if (name != missing)
                types += std::to_string(n++) + "=" + name + ",speech.wav,0,100,0,0,COPS\n";
        write_file("SOUND.INI", "[SndGroups]\ncount=2\n0=MUSIC\n1=COPS\n[SndTypes]\ncount=" +
                                    std::to_string(n) + "\n" + types);
        sndtest::write_wav("tune.wav", 44100);
        sndtest::write_wav("speech.wav", 4410);
    }
    static int source(const std::string& name)
    {
        // The index found is used directly, so ask only for a sample that the current sound
        // settings contain.
        return g_static_sounds[snd_find_static_source(name.c_str())].source;
    }
    static bool playing(int s) { return g_snd_engine.m_Sources.Get(s)->IsPlaying() != 0; }
    static void stop(int s) { g_snd_engine.m_Sources.Get(s)->Stop(); }
    // The sample names that n calls of `play` started, and how often.
    template <typename F> static std::map<std::string, int> played(int n, F play)
    {
        std::map<std::string, int> seen;
        for (int i = 0; i < n; ++i)
        {
            // A negative result means that nothing was said; otherwise it is the number of the
            // source that was started.
            const int s = play();
            if (s < 0)
            {
                ++seen["none"];
                continue;
            }
            EXPECT_TRUE(playing(s));
            // Stopped before the next call, so that the next check for a playing source cannot be
            // met by this one.
            stop(s);
            // Turns the source number back into a name by comparing it with the source of each
            // speech sample.
            for (const std::string& name : speech_names())
                if (source(name) == s) ++seen[name];
        }
        return seen;
    }
};

TEST_F(PoliceSpeech, EachArrestHasItsOwnReport)
{
    register_speech_samples();
    using counts = std::map<std::string, int>;
    g_times_caught = 1;
    EXPECT_EQ(played(5, ev_cops_play_arrest), (counts{{"ARREST_1A", 5}}));
    g_times_caught = 2;
    EXPECT_EQ(played(5, ev_cops_play_arrest), (counts{{"ARREST_2A", 5}}));
    // The third: one of four, each of them in turn by chance.
    g_times_caught = 3;
    const counts third = played(200, ev_cops_play_arrest);
    // Exactly four keys also rules out silence and samples of any other kind. With 200 calls, an
    // even choice gives about 50 each, so the bound of 20 leaves wide room for chance.
    EXPECT_EQ(third.size(), 4u);
    for (const char* name : {"ARREST_3A", "ARREST_3B", "ARREST_3C", "ARREST_3D"})
        EXPECT_GT(third.count(name) ? third.at(name) : 0, 20) << name;
    // These are the nearest counts on either side of the valid 1 to 3.
    for (int caught : {0, 4})
    {
        g_times_caught = caught;
        EXPECT_FATAL(ev_cops_play_arrest(),
                     "Illegal value for g_times_caught: " + std::to_string(caught));
    }
}

TEST_F(PoliceSpeech, AChaseOfThePlayerEndsWithWordsAnotherOnlyNowAndThen)
{
    register_speech_samples();
    // An even choice among five samples gives about 60 of the 300 calls each, twice the bound of
    // 30 below.
    const auto player = played(300, [] { return ev_cops_play_quit_chase(g_player_object); });
    EXPECT_EQ(player.count("none"), 0u);
    for (int i = 1; i <= 5; ++i)
    {
        const std::string name = "QUIT_CHASE_" + std::to_string(i);
        EXPECT_GT(player.count(name) ? player.at(name) : 0, 30) << name;
    }
    // A chase of a racer (or object 0, as the radio posts it): one in three.
    for (int object : {0, 7})
    {
        const auto other = played(600, [object] { return ev_cops_play_quit_chase(object); });
        // One in three of 600 calls is about 200 spoken; the limits of 140 and 260 allow for
        // chance. Neither object is the player, which SetUp made 3.
        const int spoken = 600 - other.at("none");
        EXPECT_GT(spoken, 140) << object;
        EXPECT_LT(spoken, 260) << object;
    }
}

TEST_F(PoliceSpeech, AtEffectsVolumeZeroThePoliceSaysNothing)
{
    register_speech_samples();
    // The test lowers the effects volume only; SetUp gave the police a volume of 90, which does
    // not keep the speech audible.
    skelet2d_set_sfx_volume(0);
    g_times_caught = 1;
    EXPECT_EQ(ev_cops_play_arrest(), -1);
    EXPECT_EQ(ev_cops_play_quit_chase(g_player_object), -1);
    for (const std::string& name : speech_names())
        EXPECT_FALSE(playing(source(name))) << name;
    g_times_caught = 7; // no sample is chosen at all, so no count is checked
    EXPECT_EQ(ev_cops_play_arrest(), -1);
}

TEST_F(PoliceSpeech, TheRadioReportsTheArrestWithTheArrestSample)
{
    register_speech_samples();
    g_cop_radio = c_cop_radio();
    g_times_caught = 2;
    ev_cops_radio_arrest();
    EXPECT_EQ(g_cop_radio.m_state, 9);
    // The report leaves the radio in state 9; after one update the sample is playing and the state
    // has moved on to 10.
    g_cop_radio.update();
    EXPECT_EQ(g_cop_radio.m_current_source, source("ARREST_2A"));
    EXPECT_TRUE(playing(source("ARREST_2A")));
    EXPECT_EQ(g_cop_radio.m_state, 10);
}

TEST_F(PoliceSpeech, EveryMissingSampleIsFatalAtStartUp)
{
    // Takes the first and last arrest names and the last of both numbered series, so a look-up
    // loop that ends one short is noticed.
    for (const char* missing : {"ARREST_1A", "ARREST_3D", "START_CHASE_13", "QUIT_CHASE_5"})
    {
        SCOPED_TRACE(missing);
        // SetUp started the engine with the full list, so it is shut down, the settings are
        // rewritten without the sample, and it is started again.
        ExitSndFxEngine();
        write_sounds(missing);
        InitSndFxEngine();
        EXPECT_FATAL(register_speech_samples(),
                     std::string("Static sample ") + missing + " not found!");
    }
}
} // namespace
