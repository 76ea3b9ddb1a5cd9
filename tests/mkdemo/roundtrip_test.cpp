/*
 * Writes the demo data set into the current directory before each test and reads it back through
 * the game's own loaders: texts, resource archive, settings and traffic types. The game keeps its
 * state in globals and reads settings from the ini file selected last, so the tests select the
 * file or load the texts before they look at results. One test saves a finished race and loads it
 * again; another generates the data twice and compares the two sets byte for byte.
 */
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/lan_main.h"
#include "game/plr_state.h"
#include "game/tr_main.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/inifile.h"
#include "platform/core/profile.h"
#include "tests/common/temp_dir.h"
#include "tools/mkdemo/mkdemo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
class MkdemoTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // A fatal failure in the set-up makes the framework skip the test body, so no test runs on
        // half-written files. The base set-up has to come first because the target path is
        // relative.
        ASSERT_TRUE(mkdemo::write_all("."));
    }
};

TEST_F(MkdemoTest, LanguageFileHoldsEveryTextInThreeLanguages)
{
    for (const char* language : {"0", "1", "2"})
    {
        // The language is a setting that takes effect with the next load of the texts, so it is
        // written before lan_load_texts.
        ASSERT_TRUE(plat::profile_write_string("SETTINGS", "language", language, "LANGUAGE.INI"));
        lan_load_texts();
        ASSERT_EQ(g_language_text_count, LAN_MAX_TEXTS);
        for (int i = 0; i < LAN_MAX_TEXTS; ++i)
            for (const char* p = g_language_texts[i]; *p; ++p)
                EXPECT_TRUE(*p >= 32 && *p < 127) << language << " text " << i;
        // The game-over screen slides texts 40, 42 and 43, of 19 characters at most.
        for (int i : {40, 42, 43})
            EXPECT_LE(std::strlen(g_language_texts[i]), 19u) << language << " text " << i;
    }
    // The loop ends with language 2 loaded, so this is that language's text 17.
    EXPECT_STREQ(g_language_texts[17], "IM ZIEL!");
}

TEST_F(MkdemoTest, ResourceArchiveOpensUnderItsSettingName)
{
    set_ini_filename("varno.ini");
    char base[32];
    read_ini_string_setting("IMG", "RCSFILE", base, sizeof base);
    EXPECT_STRNE(base, "rc"); // the image archive's name
    // Both archive files take the first eight characters of the setting as their base name; a
    // shorter value is used whole.
    std::string ind = std::string(base).substr(0, 8) + ".ind";
    std::string img = std::string(base).substr(0, 8) + ".img";
    ASSERT_EQ(init_fileio(ind.c_str(), img.c_str()), 0);
    std::FILE* f = rc_fopen("README.TXT");
    ASSERT_NE(f, nullptr);
    // The buffer starts zeroed and the read leaves its last byte alone, so the text is terminated
    // after up to 63 bytes.
    char text[64] = {};
    std::fread(text, 1, sizeof text - 1, f);
    EXPECT_EQ(std::string(text), read_file("readme.txt"));
    rc_fclose(f);
    exit_fileio();
}

TEST_F(MkdemoTest, FinishedRaceOfThreeLapsIsSavedAndReadBack)
{
    set_game_display();
    lan_load_texts();
    ini_load_all();
    EXPECT_EQ(g_nr_laps, 3);
    EXPECT_EQ(g_opponents, 1);
    EXPECT_NEAR(g_violation_limits.m_max_speed60 * 3.6f, 60.0f, 0.5f); // km/h
    EXPECT_EQ(g_lap_record, NO_RECORD);
    init_etappe_timer();

    // The race: three laps; the first set the lap record with its three
    // splits; the later laps passed no time check (each acts once a race).
    g_laps_done = 3;
    // The laps add up to the race time used below: 69500 + 71000 + 70250 = 210750.
    const int laps[3] = {69500, 71000, 70250};
    for (int i = 0; i < 3; ++i)
        g_lap_times[i] = laps[i];
    g_lap_record = 69500;
    g_race_record = 210750;
    g_best_split_count = 3;
    for (int c = 0; c < 3; ++c)
        g_best_split_times[c] = 17000 * (c + 1);
    g_player_finished = 1;
    g_player_track_time = 210750;
    g_player_race_position = 2;
    set_money(35000);
    set_damage(17);
    g_player_damage_mesh[1] = 2;
    g_player_damage_value[1] = 40.5f;
    g_checkpoint_duration = 3000;
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        g_racers[i].m_finish_time = 200000 + 1000 * i;
        // Leaves position 2 free for the player: the racers get 0, 1, 3, 4 and so on.
        g_racers[i].m_position = i < 2 ? i : i + 1;
        g_racers[i].m_dam[0] = i;
        // Multiples of 10.25 are exact in binary, as is the player's 40.5, so the reloaded values
        // can be compared without a tolerance.
        g_racers[i].m_val[0] = 10.25f * i;
    }
    ini_save_all();

    EXPECT_EQ(plat::profile_get_int("PLAYER", "lapcount", 0, "game.ini"), 3);
    EXPECT_EQ(plat::profile_get_int("PLAYER", "lap_2_time", 0, "game.ini"), 71000);
    EXPECT_EQ(plat::profile_get_int("PLAYER", "money", 0, "game.ini"), 35000);
    EXPECT_EQ(plat::profile_get_int("PLAYER", "checkpoint_money", 0, "game.ini"), 60);

    // The next start reads it all without a fatal error.
    ini_load_all();
    EXPECT_EQ(g_lap_record, 69500);
    EXPECT_EQ(g_race_record, 210750);
    EXPECT_EQ(g_best_split_count, 3);
    EXPECT_EQ(g_best_split_times[2], 51000);
    EXPECT_EQ(get_damage(), 17);
    EXPECT_EQ(g_player_race_position, 2);
    EXPECT_EQ(g_player_damage_mesh[1], 2);
    EXPECT_EQ(g_player_damage_value[1], 40.5f);
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        EXPECT_EQ(g_racers[i].m_finish_time, 200000 + 1000 * i);
        EXPECT_EQ(g_racers[i].m_position, i < 2 ? i : i + 1);
        EXPECT_EQ(g_racers[i].m_dam[0], i);
        EXPECT_EQ(g_racers[i].m_val[0], 10.25f * i);
    }
}
} // namespace

namespace
{
TEST_F(MkdemoTest, OutputIsDeterministic)
{
    std::filesystem::create_directory("again");
    write_file("again/debug.txt", "a log lying in the directory is not packed");
    ASSERT_TRUE(mkdemo::write_all("again"));
    // The iterator does not descend, and the check for regular files skips the folder "again"
    // itself. If the stray debug.txt were packed, the second archive would differ from the first.
    for (const auto& e : std::filesystem::directory_iterator("."))
    {
        if (e.is_regular_file())
        {
            EXPECT_EQ(read_file(e.path().string()),
                      read_file("again/" + e.path().filename().string()))
                << e.path();
        }
    }
}
} // namespace

namespace
{
TEST_F(MkdemoTest, TrafficTypesLoadWithSharesOfAHundredAndEvenLimits)
{
    g_etappe = 0;
    ai_nwtrf_load_traffic_types();
    ASSERT_GT(g_traffic_count, 0);
    int sum = 0;
    for (int i = 0; i < g_traffic_count; ++i)
    {
        sum += g_traffic_types[i].m_share;
        set_ini_filename("car_cfg.ini");
        bool model = false;
        for (int k = 0; k < read_ini_value_setting("traffic", "COUNT"); ++k)
        {
            char line[256];
            read_ini_string_setting("traffic", std::to_string(k).c_str(), line, sizeof line);
            // The comma belongs to the compared prefix, so a name that merely begins another
            // model's name does not match.
            model |= std::string(line).rfind(std::string(g_traffic_types[i].m_name) + ",", 0) == 0;
        }
        EXPECT_TRUE(model) << g_traffic_types[i].m_name;
    }
    EXPECT_EQ(g_traffic_random, 1);
    EXPECT_EQ(sum, 100);
    EXPECT_GT(g_max_traffic_right, 0);
    EXPECT_GT(g_max_traffic_left, 0);
    EXPECT_EQ(g_max_traffic_right % 2, 0);
    EXPECT_EQ(g_max_traffic_left % 2, 0);
}
} // namespace
