/*
 * Checks how settings pass between the ini files and the globals that hold them, in both
 * directions. The tests edit keys in the fixture's files, call ini_load_all and read the globals,
 * or fill the globals with end_race, call ini_save_all and look at the keys. Out-of-range input
 * has two outcomes here: some values are quietly brought into range, others stop the program with
 * a message. Files and globals outlive a load, so the loops over cases rewrite the files before
 * they change one key.
 */
#include "game/ai_race.h"
#include "game/gm_settings.h"
#include "game/plr_state.h"
#include "game/tr_main.h"
#include "libraries/dxdraw/inifile.h"
#include "settings_fixture.h"
#include "tests/common/death.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST_F(SettingsTest, LoadsEverySetting)
{
    // The resolution has to be set before loading because it chooses the list of wait screens:
    // with 1 the names come from the section wait_hi, and 2 is refused.
    g_screen_res = 1;
    g_8bit_mode = 0;
    ini_load_all();
    EXPECT_EQ(g_track_count, 2);
    const t_track_info& t = g_track_info[0];
    EXPECT_EQ(t.m_circuit, 1);
    EXPECT_STREQ(t.m_name, "LOOP");
    // The file holds picture names without an extension. The loader appends .pcx, so the field
    // needs room for four characters more than the longest name of nine.
    EXPECT_STREQ(t.m_pcx[TRACK_PCX_ROAD], "ROAD.pcx");
    EXPECT_STREQ(t.m_pcx[TRACK_PCX_SKY_HI], "SKYHI.pcx");
    EXPECT_STREQ(t.m_title, "BIG LOOP");
    EXPECT_EQ(t.m_byte_value, 7);
    EXPECT_EQ(t.m_track_time, 300);
    EXPECT_EQ(t.m_ambient[2], 3);
    EXPECT_EQ(g_player_car, 3);
    EXPECT_EQ(g_player_race_position, 2);
    EXPECT_EQ(get_damage(), 20);
    EXPECT_EQ(g_player_damage_mesh[7], -1);
    EXPECT_EQ(g_player_damage_value[0], 1.5f);
    EXPECT_EQ(g_etappe, 1);
    EXPECT_EQ(g_league, 1);
    EXPECT_EQ(g_direction, 1);
    EXPECT_EQ(g_nr_laps, 1); // point-to-point track
    EXPECT_EQ(g_visible_chunks, 40);
    EXPECT_EQ(g_racers[4].m_first_value, 9);
    EXPECT_EQ(g_racers[4].m_position, 4);
    EXPECT_EQ(g_racers[4].m_finish_time, 1000);
    EXPECT_EQ(g_racers[4].m_dam[7], 4);
    EXPECT_EQ(g_racers[4].m_val[0], 12.75f);
    EXPECT_EQ(g_lap_record, NO_RECORD);
    EXPECT_EQ(g_race_record, NO_RECORD);
    EXPECT_EQ(g_best_split_count, 0);
    EXPECT_STREQ(g_wait_screen_names[1], "HI1.PCX");
    EXPECT_EQ(g_music_info.m_count, 3);
    EXPECT_STREQ(g_music_info.m_names[2], "A_VERY_LONG_M"); // first 13 characters
    // Loading moves on to the tune after the one stored in LAST and writes the new index back, so
    // that the next load goes one further.
    EXPECT_EQ(g_music_info.m_index, 1);
    EXPECT_EQ(plat::profile_get_int("MUSIC", "LAST", -1, "varno.ini"), 1);
    EXPECT_EQ(g_intel_general.m_stop_speed, 3.0f);
    EXPECT_EQ(g_intel_general.m_give_up_dist, 500);
    EXPECT_EQ(g_violation_limits.m_max_speed60, 16.75f);
    EXPECT_EQ(g_violation_limits.m_max_speed80, 0.0f); // missing: every car speeds
    EXPECT_EQ(g_violation_limits.m_no_max_speed, 50.0f);
}

// These values are corrected instead of refused. Position 9 becomes 6 and -3 becomes 0, damage 150
// becomes 100 and 3 visible chunks become 10. With no opponents the stored position 2 gives way to
// 0, and a lap record of 0 counts as no record.
TEST_F(SettingsTest, FallbacksThatAreNoError)
{
    struct Case
    {
        const char *file, *section, *key, *value;
        // A lambda without captures converts to this plain function pointer. It reads its global
        // when called, after the load, not when the table is built.
        int (*get)();
        int expected;
    } cases[] = {
        {"game.ini", "OPTIONS", "VISIBLECHUNKS", "3", [] { return g_visible_chunks; }, 10},
        {"game.ini", "PLAYER", "position", "9", [] { return g_player_race_position; }, 6},
        {"game.ini", "PLAYER", "position", "-3", [] { return g_player_race_position; }, 0},
        {"game.ini", "Options", "opponents", "0", [] { return g_player_race_position; }, 0},
        {"game.ini", "PLAYER", "DAMAGE", "150", [] { return get_damage(); }, 100},
        {"game.ini", "OPTIONS", "NRLAPS", "5", [] { return g_nr_laps; }, 1}, // point-to-point
        {"game.ini", "ETAPPE", "ETAPPE", "0", [] { return g_nr_laps; }, 3},  // circuit
        {"varno.ini", "MUSIC", "LAST", "2", [] { return g_music_info.m_index; }, 0},
        {"varno.ini", "MUSIC", "LAST", "-7", [] { return g_music_info.m_index; }, 0},
        {"game.ini", "BEST TIMES", "LAP_RECORD_E1_L1", "0", [] { return g_lap_record; }, NO_RECORD},
        {"game.ini", "BEST TIMES", "RACE_RECORD_E1_L1", "61000", [] { return g_race_record; },
         61000},
    };
    for (const Case& c : cases)
    {
        // Back to the fixture's files, so that a case differs from them by its own key alone; the
        // load before has also changed LAST.
        write_files();
        set(c.file, c.section, c.key, c.value);
        ini_load_all();
        EXPECT_EQ(c.get(), c.expected) << c.key << "=" << c.value;
    }
    write_files();
    set("varno.ini", "MUSIC", "LAST", "2"); // the last tune: the list starts again
    ini_load_all();
    EXPECT_EQ(plat::profile_get_int("MUSIC", "LAST", -1, "varno.ini"), 0);
}

// Track, racer and checkpoint numbers in the messages count from zero, like the ini keys. Picture
// names count from one, so the fourth name in its line, TENCHARSXX, is picture 4.
TEST_F(SettingsTest, RangeChecksAreFatal)
{
    // A track line has exactly 14 fields: a number, the name, six pictures, the display name and
    // five more numbers; 13 and 15 are both refused. Damage lists need exactly eight values.
    // NRLAPS is refused at 0 and 1000 although track 1 is point-to-point and would run one lap
    // anyway, so its range check does not depend on the kind of track.
    struct Case
    {
        const char *file, *section, *key, *value, *text;
    } cases[] = {
        {"varno.ini", "MAPS", "COUNT", "0", "Invalid nmb of tracks 0"},
        {"varno.ini", "MAPS", "COUNT", "31", "Invalid nmb of tracks 31"},
        {"varno.ini", "MAPS", "COUNT", "3", "No valid ini settings for track 2"},
        {"varno.ini", "MAPS", "1", "0,a,b,c,d,e,f,g,h,0,1,2,3",
         "Invalid number of arguments for track 1"},
        {"varno.ini", "MAPS", "1", "0,a,b,c,d,e,f,g,h,0,1,2,3,4,5",
         "Invalid number of arguments for track 1"},
        {"varno.ini", "MAPS", "1", "0,FOURTEEN_CHARS,b,c,d,e,f,g,h,0,1,2,3,4",
         "Stage name too long for track 1"},
        {"varno.ini", "MAPS", "1", "0,a,b,c,d,TENCHARSXX,f,g,h,0,1,2,3,4",
         "Picture name 4 too long for track 1 (max. 9)"},
        {"varno.ini", "MAPS", "1", "0,a,b,c,d,e,f,g,THIRTY_CHARACTERS_OF_TRACK_NAM,0,1,2,3,4",
         "Display name too long for track 1 (max. 29)"},
        {"game.ini", "ETAPPE", "ETAPPE", "2", "Invalid etappe 2"},
        {"game.ini", "ETAPPE", "ETAPPE", "-1", "Invalid etappe -1"},
        {"game.ini", "PLAYER", "CAR", "11", "(set_player_info) "},
        {"game.ini", "PLAYER", "CAR", "-1", "Invalid car -1"},
        {"game.ini", "PLAYER", "DAMAGE_MESH", "", "No valid ini settings for damage"},
        {"game.ini", "PLAYER", "DAMAGE_VALUE", "1,2,3,4,5,6,7",
         "Invalid number of arguments for player damage"},
        {"varno.ini", "MUSIC", "COUNT", "0", "Invalid nmb of musics 0"},
        {"varno.ini", "MUSIC", "COUNT", "4", "No valid ini settings for music 3"},
        {"game.ini", "RACERS", "COUNT", "5", "Invalid nmb of racers 5 (3)"},
        {"game.ini", "RACERS", "4", "", "No valid ini settings for racer 4"},
        {"game.ini", "RACERS", "2", "1,2", "Invalid number of arguments for racer 2"},
        {"game.ini", "RACERS", "DAM3", "1,2,3,4,5,6,7,8,9",
         "Invalid number of arguments for racer 3"},
        {"game.ini", "RACERS", "VAL5", "", "No valid ini settings for racer 5"},
        {"game.ini", "OPTIONS", "NRLAPS", "0", "Incorrect value for nr of laps!\nValue 0"},
        {"game.ini", "OPTIONS", "NRLAPS", "1000", "Incorrect value for nr of laps!\nValue 1000"},
        {"game.ini", "BEST TIMES", "TIME_CHECK_COUNT_E1_L1", "10",
         "Incorrect nr of time checks! Time checks: 10"},
        {"game.ini", "BEST TIMES", "TIME_CHECK_COUNT_E1_L1", "-1",
         "Incorrect nr of time checks! Time checks: -1"},
        {"game.ini", "BEST TIMES", "TIME_CHECK_COUNT_E1_L1", "2",
         "Value not found for checkpoint! Track: 1, Checkpoint: 0"},
        {"varno.ini", "wait_hi", "1", "", "No fname found for PCX! \n Etappe:1 Resolution: 1"},
        {"varno.ini", "wait_hi", "0", "THIRTEEN.PCX1", "Filename too long in ini-file! Length: 13"},
        // Damage values that reached the collisions as NaN, infinities or beyond the int range.
        {"game.ini", "PLAYER", "DAMAGE_VALUE", "0,nan,0,0,0,0,0,0",
         "Invalid DAMAGE_VALUE nan for region 1 (allowed 0 to 1e+06)"},
        {"game.ini", "PLAYER", "DAMAGE_VALUE", "0,0,0,0,0,0,0,1e38",
         "Invalid DAMAGE_VALUE 1e+38 for region 7 (allowed 0 to 1e+06)"},
        {"game.ini", "PLAYER", "DAMAGE_VALUE", "-0.5,0,0,0,0,0,0,0",
         "Invalid DAMAGE_VALUE -0.5 for region 0 (allowed 0 to 1e+06)"},
        {"game.ini", "RACERS", "VAL5", "0,0,inf,0,0,0,0,0",
         "Invalid VAL5 inf for region 2 (allowed 0 to 1e+06)"},
    };
    for (const Case& c : cases)
    {
        write_files();
        set(c.file, c.section, c.key, c.value);
        EXPECT_FATAL(ini_load_all(), c.text) << c.key << "=" << c.value;
    }
    write_files();
    remove("game.ini", "PLAYER", "DAMAGE_MESH"); // a missing list is as fatal as an empty one
    EXPECT_FATAL(ini_load_all(), "No valid ini settings for damage");
    write_files();
    g_screen_res = 2;
    // Called directly, as no file is wrong here: the resolution itself is what has no list of
    // names.
    EXPECT_FATAL(load_wait_screen_names(), "Unknown resolution! \n Resolution was 2");
    g_screen_res = 1;
}

// The counterpart of the table above: values on or just inside a limit must load. The stage name
// has 13 characters, the picture name 9, the wait screen's file name 12 and the display name 28 of
// the 29 allowed.
TEST_F(SettingsTest, LimitsThatJustFit)
{
    set("varno.ini", "MAPS", "1",
        "0,THIRTEEN_CHAR,NINE_CHAR,c,d,e,f,g,TWENTY_NINE_CHARACTERS_TRACK,0,1,2,3,4");
    set("varno.ini", "wait_hi", "0", "TWELVE_C.PCX");
    set("game.ini", "BEST TIMES", "TIME_CHECK_COUNT_E1_L1", "9");
    // A count of 9 needs the values C0 to C8, or the load stops at the first one that is absent.
    for (int c = 0; c < 9; ++c)
        set("game.ini", "BEST TIMES", ("TIME_CHECK_E1_C" + std::to_string(c) + "_L1").c_str(),
            std::to_string(1000 * (c + 1)).c_str());
    set("game.ini", "PLAYER", "DAMAGE_VALUE", "1000000,0,0,0,0,0,0,0");
    set("INTEL.INI", "VIOLATIONS", "NoMaxSpeed", "2000");
    ini_load_all();
    EXPECT_EQ(g_player_damage_value[0], 1.0e6f);
    EXPECT_EQ(g_violation_limits.m_no_max_speed, 500.0f);
    EXPECT_STREQ(g_track_info[1].m_name, "THIRTEEN_CHAR");
    EXPECT_STREQ(g_track_info[1].m_pcx[TRACK_PCX_ROAD], "NINE_CHAR.pcx");
    EXPECT_EQ(std::strlen(g_track_info[1].m_title), 28u);
    EXPECT_EQ(g_best_split_count, 9);
    EXPECT_EQ(g_best_split_times[8], 9000);
}

// Read unsigned, -1 is the highest limit there is; any limit beyond the drive
// tables' top speed of 500 m/s is that top speed, not 1e9 m/s.
TEST_F(SettingsTest, SpeedLimitsBeyondTheTopSpeedAreTheTopSpeed)
{
    // The file counts in quarters of a metre per second: 2001 / 4 = 500.25 is the first value to
    // be cut, while 1999 gives 499.75 and stays. Quarters are exact in a float, so the results can
    // be compared for equality.
    const struct
    {
        const char* key;
        const char* value;
        float limit; // m/s
    } cases[] = {
        {"MaxSpeed60", "-1", 500},       {"MaxSpeed80", "5000", 500},
        {"MaxSpeed120", "2001", 500},    {"NoMaxSpeed", "2147483647", 500},
        {"NoMaxSpeed", "1999", 499.75f},
    };
    for (const auto& c : cases)
    {
        write_files();
        set("INTEL.INI", "VIOLATIONS", c.key, c.value);
        ini_load_all();
        const t_violation_limits& v = g_violation_limits;
        // The keys are compared as std::string because == on two const char pointers would compare
        // addresses.
        const float got = std::string(c.key) == "MaxSpeed60"    ? v.m_max_speed60
                          : std::string(c.key) == "MaxSpeed80"  ? v.m_max_speed80
                          : std::string(c.key) == "MaxSpeed120" ? v.m_max_speed120
                                                                : v.m_no_max_speed;
        EXPECT_EQ(got, c.limit) << c.key << "=" << c.value;
    }
}

// The state of a race that just ended.
void end_race(bool finished, int laps)
{
    // Sets the globals directly, so a load has to come before this call or it would overwrite
    // them. The laps get 60000, 61000, 62000 and so on, and their number must fit g_lap_times.
    g_player_finished = finished;
    g_laps_done = laps;
    for (int i = 0; i < laps; ++i)
        g_lap_times[i] = 60000 + 1000 * i;
    set_money(1234);
    g_player_track_time = 181500;
    g_player_race_position = 1;
    // 12.75 has an exact binary form and survives being written with six decimals, so it can be
    // compared for equality after a save and a load.
    g_player_damage_value[3] = 12.75f;
    g_lap_record = 60000;
    g_race_record = 181500;
    g_best_split_count = 2;
    g_best_split_times[0] = 20000;
    g_best_split_times[1] = 40000;
    g_checkpoint_speed = 50;
    g_checkpoint_duration = 2500;
}

TEST_F(SettingsTest, UnfinishedRaceWritesOnlyLapsAndTheFlag)
{
    // Loading first sets the etappe and league that go into the names of the record keys. The two
    // lap keys added next stand for a longer race saved earlier; one is in capitals, unlike the
    // name it is looked up by.
    ini_load_all();
    set("game.ini", "PLAYER", "lap_3_time", "1");
    set("game.ini", "PLAYER", "LAP_4_TIME", "1");
    const std::string before_racers = plat::profile_get_string("RACERS", "VAL0", "", "game.ini");
    end_race(false, 1);
    ini_save_all();
    EXPECT_EQ(plat::profile_get_int("PLAYER", "finished", -1, "game.ini"), 0);
    EXPECT_EQ(plat::profile_get_int("PLAYER", "lap_1_time", -1, "game.ini"), 60000);
    EXPECT_EQ(plat::profile_get_int("PLAYER", "lapcount", -1, "game.ini"), 1);
    // Lap times of the earlier, longer race are gone.
    EXPECT_FALSE(plat::profile_find("PLAYER", "lap_3_time", "game.ini"));
    EXPECT_FALSE(plat::profile_find("PLAYER", "lap_4_time", "game.ini"));
    EXPECT_TRUE(plat::profile_find("PLAYER", "CAR", "game.ini")); // other keys stay
    // end_race has set money and a lap record, and neither may reach the file from a race that was
    // not finished.
    EXPECT_FALSE(plat::profile_find("PLAYER", "money", "game.ini"));
    EXPECT_FALSE(plat::profile_find("BEST TIMES", "LAP_RECORD_E1_L1", "game.ini"));
    EXPECT_EQ(plat::profile_get_string("RACERS", "VAL0", "", "game.ini"), before_racers);
}

TEST_F(SettingsTest, FinishedRaceIsWrittenAndReadBack)
{
    ini_load_all();
    end_race(true, 3);
    g_racers[2].m_val[0] = 12.75f;
    g_racers[2].m_position = 5;
    ini_save_all();
    // Asked for by another spelling of the file name, which must lead to the same game.ini.
    EXPECT_EQ(plat::profile_get_int("PLAYER", "money", -1, "GAME.INI"), 1234);
    EXPECT_EQ(plat::profile_get_int("PLAYER", "checkpoint_money", -1, "game.ini"), 50);
    EXPECT_EQ(plat::profile_get_int("PLAYER", "tracktime", -1, "game.ini"), 181500);
    EXPECT_EQ(plat::profile_get_int("PLAYER", "lap_3_time", -1, "game.ini"), 62000);
    // end_race changed region 3; the other regions keep the values loaded before it.
    EXPECT_EQ(plat::profile_get_string("PLAYER", "DAMAGE_VALUE", "", "game.ini"),
              "1.500000,2.000000,3.000000,12.750000,5.000000,6.000000,7.000000,8.000000");
    EXPECT_EQ(plat::profile_get_string("RACERS", "2", "", "game.ini"), "9,5,1000");
    EXPECT_EQ(plat::profile_get_int("BEST TIMES", "TIME_CHECK_COUNT_E1_L1", -1, "game.ini"), 2);

    ini_load_all(); // the next start takes it all
    EXPECT_EQ(g_lap_record, 60000);
    EXPECT_EQ(g_race_record, 181500);
    EXPECT_EQ(g_best_split_count, 2);
    EXPECT_EQ(g_best_split_times[1], 40000);
    EXPECT_EQ(g_racers[2].m_val[0], 12.75f);
    EXPECT_EQ(g_racers[2].m_position, 5);
    EXPECT_EQ(g_player_damage_value[3], 12.75f);
    // The file now holds 1234, so loading must set the money without taking over that key.
    EXPECT_EQ(get_money(), 0); // money starts at 0 in every race
}

TEST_F(SettingsTest, ResetPlayerFinishedReachesGameIniInAnySpelling)
{
    set("game.ini", "PLAYER", "finished", "1");
    // Called without a load before it, so it must not depend on loaded settings.
    reset_player_finished();
    EXPECT_EQ(plat::profile_get_int("PLAYER", "finished", -1, "game.ini"), 0);
    // The directory is listed because asking whether GAME.INI exists would also find game.ini on a
    // file system that ignores case; the listing gives the stored spelling.
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_NE(e.path().filename(), "GAME.INI"); // no second file beside game.ini
}
} // namespace
