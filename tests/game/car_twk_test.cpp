// The tuning screens driven by scripted keys: each screen is opened with
// its keys, values are changed, and what the saving items wrote is read back.
#include "game/car_drive.h"
#include "game/car_twk.h"
#include "game/ai_fsm.h"
#include "game/ai_racer.h"
#include "game/gm_settings.h"
#include "game/plr_drive.h"
#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "tests/common/death.h"
#include "platform/core/keys.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The keys come one after the other, each held 40 ms; "A+B+C" holds
// the three together.
void play(std::initializer_list<const char*> taps)
{
    plat::start_headless();
    plat::release_all_keys(); // only the script's keys are down
    // The first keys are down at once, as when the screen is opened.
    double t = plat::now_ms();
    std::ostringstream s;
    for (const char* tap : taps)
    {
        std::vector<std::string> keys;
        std::string k;
        for (const char* p = tap;; ++p)
            if (*p == '+' || *p == '\0')
            {
                keys.push_back(k);
                k.clear();
                if (!*p) break;
            }
            else
                k += *p;
        for (const std::string& key : keys)
            s << static_cast<long>(t) << " down " << key << "\n";
        for (const std::string& key : keys)
            s << static_cast<long>(t + 40) << " up " << key << "\n";
        t += 100;
    }
    plat::start_headless(s.str());
    // A screen that waits for a key that never comes fails the test.
    plat::clock_set_time_limit(plat::now_ms() / 1000 + 120);
}

class Tuning : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        reset_tables();
    }
    // The tables and settings each case starts from.
    static void reset_tables()
    {
        for (int r = 0; r < DRIVE_TABLE_RECORDS; ++r)
        {
            for (int f = 0; f < PHY_FIELDS; ++f)
                g_phys_params[r].m_values[f] = static_cast<float>(r * 100 + f);
            for (int f = 0; f < DRV_FIELDS; ++f)
                g_drive_params[r].m_values[f] = static_cast<float>(r * 1000 + f);
        }
        g_league = 1;
        g_player_car = 2;
        g_tweak_mode = 1;
        g_upgrade_motor = g_upgrade_tyres = g_upgrade_gearbox = 0;
        g_twk_racer = 0;
        g_twk_copy_target = 9;
        for (int r = 0; r < FSM_RACER_ROWS; ++r)
            g_fsm_table[r] = t_fsm_row{};
    }
    void TearDown() override
    {
        g_tweak_mode = 0;
        plat::release_all_keys();
        plat::clock_set_time_limit(0); // play()'s limit would end a later test's long run
        TempDirTest::TearDown();
    }

    static std::vector<float> table(const char* name, size_t floats)
    {
        const std::string bytes = read_file(name);
        std::vector<float> v(bytes.size() / 4);
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
        EXPECT_EQ(v.size(), floats) << name;
        return v;
    }
};

TEST_F(Tuning, CarWeightIsChangedAndSavedByTheKeysOfThePhysicsScreen)
{
    // Ctrl+Space+C opens it; three down to "- Car characteristics", the
    // weight up twice and down once, back, back, then "- Save and leave".
    play({"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "SPACE", "SPACE", "ADD", "ADD", "SUBTRACT",
          "ESCAPE", "ESCAPE", "SPACE"});
    twk_check_keys();
    EXPECT_FLOAT_EQ(g_phys_params[2].m_values[PHY_WEIGHT], 250);
    const std::vector<float> v = table("PHYS1.DAT", DRIVE_TABLE_RECORDS * PHY_FIELDS);
    ASSERT_EQ(v.size(), 20u * 43u);
    for (int r = 0; r < DRIVE_TABLE_RECORDS; ++r)
        for (int f = 0; f < PHY_FIELDS; ++f)
            EXPECT_FLOAT_EQ(v[r * PHY_FIELDS + f], r == 2 && f == 0 ? 250.0f : r * 100 + f)
                << r << " " << f;
    EXPECT_FALSE(std::filesystem::exists("PHYS1.DAT.tmp"));
}

TEST_F(Tuning, JustLeaveAndEscapeWriteNothing)
{
    // "- Suspension characteristics" (Up wraps to it) opens nothing.
    for (auto taps :
         {std::initializer_list<const char*>{"CONTROL+SPACE+C", "UP", "SPACE", "DOWN", "SPACE"},
          std::initializer_list<const char*>{"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "SPACE",
                                             "SPACE", "ADD", "ESCAPE", "ESCAPE", "ESCAPE"}})
    {
        play(taps);
        twk_check_keys();
        EXPECT_FALSE(std::filesystem::exists("PHYS1.DAT"));
    }
    // The change of the second round stays in memory.
    EXPECT_FLOAT_EQ(g_phys_params[2].m_values[PHY_WEIGHT], 250);
}

TEST_F(Tuning, NothingOpensOutsideTweakModeOrWithoutAllThreeKeys)
{
    g_tweak_mode = 0;
    play({"CONTROL+SPACE+C", "SPACE"});
    twk_check_keys();
    g_tweak_mode = 1;
    play({"CONTROL+C", "SPACE"});
    twk_check_keys();
    EXPECT_FALSE(std::filesystem::exists("PHYS1.DAT"));
}

TEST_F(Tuning, TheSettingsScreenSwitchesUpgradesAndCopiesTheCar)
{
    // Motor on, tyres on; the player car down to 0 and no further; the copy
    // target up to 10 and no further; F12 copies car 0 into 10.
    play({"CONTROL+SPACE+C", "DOWN", "DOWN", "SPACE", "SPACE", "DOWN", "DOWN", "SPACE", "RIGHT",
          "LEFT", "LEFT", "LEFT", "LEFT", "PRIOR", "PRIOR", "F12", "ESCAPE", "ESCAPE"});
    twk_check_keys();
    EXPECT_EQ(g_upgrade_motor, 1);
    EXPECT_EQ(g_upgrade_gearbox, 0);
    EXPECT_EQ(g_upgrade_tyres, 1);
    EXPECT_EQ(g_player_car, 0);
    EXPECT_EQ(g_twk_copy_target, 10);
    for (int f = 0; f < PHY_FIELDS; ++f)
        EXPECT_FLOAT_EQ(g_phys_params[10].m_values[f], f);
    EXPECT_FALSE(std::filesystem::exists("PHYS1.DAT"));
}

TEST_F(Tuning, UpgradesPickTheColumnThatTheEngineTyreAndGearScreensEdit)
{
    struct Case
    {
        int motor, tyres, gearbox;
        std::initializer_list<const char*> taps;
        int field;
        float expected;
    } cases[] = {
        // Engine parameter C: field 13, 14 with the motor upgrade.
        {0,
         0,
         0,
         {"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "DOWN", "SPACE", "DOWN", "DOWN", "SPACE",
          "ADD", "ESCAPE", "ESCAPE", "SPACE"},
         13,
         213 + 5},
        {1,
         0,
         0,
         {"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "DOWN", "SPACE", "DOWN", "DOWN", "SPACE",
          "ADD", "ESCAPE", "ESCAPE", "SPACE"},
         14,
         214 + 5},
        // Rear tyre parameter A: field 29, 30 with the tyre upgrade.
        {0,
         1,
         0,
         {"CONTROL+SPACE+C", "UP", "UP", "SPACE", "SPACE", "ADD", "ESCAPE", "ESCAPE", "SPACE"},
         30,
         230 + 1},
        // The friction factor is one field for both tyre screens.
        {0,
         0,
         0,
         {"CONTROL+SPACE+C", "UP", "UP", "SPACE", "UP", "SPACE", "SUBTRACT", "ESCAPE", "ESCAPE",
          "SPACE"},
         41,
         241 - 0.005f},
        // The first ratio of the upgraded gearbox (field 21): Left twice
        // stops at 0, Right adds 0.1.
        {0,
         0,
         1,
         {"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "DOWN", "SPACE", "DOWN", "DOWN", "DOWN",
          "SPACE", "R", "RIGHT", "LEFT", "LEFT", "RIGHT", "ESCAPE", "ESCAPE", "SPACE"},
         21,
         0.1f},
    };
    for (const Case& c : cases)
    {
        reset_tables();
        g_upgrade_motor = c.motor;
        g_upgrade_tyres = c.tyres;
        g_upgrade_gearbox = c.gearbox;
        play(c.taps);
        twk_check_keys();
        for (int f = 0; f < PHY_FIELDS; ++f)
            EXPECT_FLOAT_EQ(g_phys_params[2].m_values[f], f == c.field ? c.expected : 200 + f)
                << c.field << " " << f;
        EXPECT_TRUE(std::filesystem::exists("PHYS1.DAT"));
        std::filesystem::remove("PHYS1.DAT");
    }
}

TEST_F(Tuning, RacerSpeedsAreTunedAndSavedByTheKeysOfTheRacerScreen)
{
    // Ctrl+Space+R; racer 2; the speed screen: gear 1 +1 and +10, gear 2
    // -1; Escape in the main menu keeps it open; Up wraps to "Save and
    // resume game".
    play({"CONTROL+SPACE+R",
          "SPACE",
          "ADD",
          "ADD",
          "SUBTRACT",
          "ESCAPE",
          "DOWN",
          "DOWN",
          "DOWN",
          "DOWN",
          "DOWN",
          "DOWN",
          "SPACE",
          "ADD",
          "RIGHT",
          "DOWN",
          "SUBTRACT",
          "ESCAPE",
          "ESCAPE",
          "UP",
          "SPACE"});
    twk_check_keys();
    EXPECT_EQ(g_twk_racer, 1);
    const std::vector<float> v = table("CARS1.DAT", DRIVE_TABLE_RECORDS * DRV_FIELDS);
    ASSERT_EQ(v.size(), 20u * 31u);
    for (int r = 0; r < DRIVE_TABLE_RECORDS; ++r)
        for (int f = 0; f < DRV_FIELDS; ++f)
        {
            float want = r * 1000 + f;
            if (r == 1 && f == DRV_MAX_SPEED) want += 11;
            if (r == 1 && f == DRV_MAX_SPEED + 1) want -= 1;
            EXPECT_FLOAT_EQ(v[r * DRV_FIELDS + f], want) << r << " " << f;
        }
}

// A slow starter runs its race 5 m/s slower in top gear, and a racer on a
// boost 5 faster, in memory only: the saved table is the one the race
// loaded, or every save and restart would take the slow starter's 5 m/s
// off again until the start refuses the table.
TEST_F(Tuning, TheRacerTableIsSavedWithoutTheRacersOwnSpeedChanges)
{
    ai_racer_apply_type(0, "SLOW_START");
    g_fsm_table[2].m_active_boost = 0;
    g_drive_params[2].m_values[DRV_MAX_SPEED + 5] += RACER_BOOST_SPEED;
    ASSERT_FLOAT_EQ(g_drive_params[0].m_values[DRV_MAX_SPEED + 5], 23 - 5);
    play({"CONTROL+SPACE+R", "UP", "SPACE"}); // Up wraps to "Save and resume game"
    twk_check_keys();
    const std::vector<float> v = table("CARS1.DAT", DRIVE_TABLE_RECORDS * DRV_FIELDS);
    ASSERT_EQ(v.size(), 20u * 31u);
    for (int r = 0; r < DRIVE_TABLE_RECORDS; ++r)
        for (int f = 0; f < DRV_FIELDS; ++f)
            EXPECT_FLOAT_EQ(v[r * DRV_FIELDS + f], r * 1000 + f) << r << " " << f;
    EXPECT_FLOAT_EQ(g_drive_params[0].m_values[DRV_MAX_SPEED + 5], 18) << "the race keeps its own";
}

TEST_F(Tuning, RacerScreenEditorsLimitsAndTheFivePerCentSteps)
{
    // Racer number stops at 1; steer speed +0.5; brake R to 0; acceleration
    // gear 6 (Up wraps) +0.01; speeds up 5 % and down 5 %; "Resume game".
    g_twk_racer = 0;
    play({"CONTROL+SPACE+R",
          "SPACE",
          "SUBTRACT",
          "ESCAPE",
          "DOWN",
          "SPACE",
          "ADD",
          "ESCAPE",
          "DOWN",
          "DOWN",
          "DOWN",
          "SPACE",
          "R",
          "ESCAPE",
          "UP",
          "UP",
          "UP",
          "UP",
          "UP",
          "SPACE",
          "UP",
          "ADD",
          "ESCAPE",
          "UP",
          "UP",
          "UP",
          "SPACE",
          "UP",
          "UP",
          "UP",
          "UP",
          "SPACE",
          "UP",
          "UP",
          "SPACE"});
    twk_check_keys();
    EXPECT_EQ(g_twk_racer, 0);
    EXPECT_FLOAT_EQ(g_drive_params[0].m_values[DRV_STEER_SPEED], 30.5f);
    EXPECT_FLOAT_EQ(g_drive_params[0].m_values[DRV_BRAKE], 0);
    EXPECT_FLOAT_EQ(g_drive_params[0].m_values[DRV_ACCELERATION + 5], 11.01f);
    for (int r = 0; r < DRIVE_TABLE_RECORDS; ++r)
        for (int f = DRV_MAX_SPEED; f < DRV_MAX_SPEED + 6; ++f)
            EXPECT_NEAR(g_drive_params[r].m_values[f], (r * 1000 + f) * 0.9975f,
                        1e-3f * (r * 1000 + f));
    EXPECT_FALSE(std::filesystem::exists("CARS1.DAT"));
}

// The tables keep what the next race loads: an edit that would leave a
// value it refuses is not made, and says so.
TEST_F(Tuning, EditsTheNextRaceCouldNotLoadAreRefusedAndTheValueKept)
{
    // The car screen: R on the wheel radius (a divisor), then on the weight;
    // the settings screen: Left to car 1, whose record holds a NaN.
    g_phys_params[1].m_values[PHY_AIR_SURFACE] = std::numeric_limits<float>::quiet_NaN();
    play({"CONTROL+SPACE+C",
          "DOWN",
          "DOWN",
          "DOWN",
          "SPACE",
          "DOWN",
          "DOWN",
          "DOWN",
          "SPACE",
          "R",
          "ESCAPE",
          "SPACE",
          "R",
          "ESCAPE",
          "ESCAPE",
          "DOWN",
          "DOWN",
          "SPACE",
          "LEFT",
          "ESCAPE",
          "ESCAPE"});
    twk_check_keys();
    EXPECT_FLOAT_EQ(g_phys_params[2].m_values[PHY_WHEEL_RADIUS], 203);
    EXPECT_FLOAT_EQ(g_phys_params[2].m_values[PHY_WEIGHT], 0);
    EXPECT_EQ(g_player_car, 2);

    // The speed screen: gear 1 of racer 1 from 18 down by 10 twice, the
    // second step below 0.1 m/s; then 5 % down, which would take racer 6's
    // 0.104 m/s below it: nothing is scaled.
    g_drive_params[5].m_values[DRV_MAX_SPEED + 2] = 0.104f;
    play({"CONTROL+SPACE+R", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "SPACE", "LEFT",
          "LEFT", "ESCAPE", "UP", "UP", "UP", "SPACE", "UP", "UP", "SPACE"});
    twk_check_keys();
    EXPECT_FLOAT_EQ(g_drive_params[0].m_values[DRV_MAX_SPEED], 8);
    EXPECT_FLOAT_EQ(g_drive_params[5].m_values[DRV_MAX_SPEED + 2], 0.104f);
    EXPECT_FLOAT_EQ(g_drive_params[0].m_values[DRV_MAX_SPEED + 1], 19);
}

TEST_F(Tuning, AFailedWriteKeepsTheOldFileAndIsShown)
{
    // A folder where the table is: the new table cannot replace it.
    std::filesystem::create_directories("PHYS1.DAT/old");
    play({"SPACE", "ESCAPE"});
    EXPECT_FALSE(twk_save_table("PHYS%d.DAT", g_phys_params, sizeof g_phys_params));
    EXPECT_TRUE(std::filesystem::is_directory("PHYS1.DAT/old"));
    EXPECT_FALSE(std::filesystem::exists("PHYS1.DAT.tmp"));
}

TEST_F(Tuning, ATableThatCannotBeOpenedIsFatal)
{
    std::filesystem::create_directories("CARS1.DAT.tmp");
    EXPECT_FATAL(twk_save_table("CARS%d.DAT", g_drive_params, sizeof g_drive_params),
                 "Could not save CARS1.DAT file");
}
} // namespace

#include "platform/core/msg.h"
#include "tests/game/display2d_fixture.h"

namespace
{
TEST_F(Tuning, AWindowCloseLeavesTheScreensAndReachesTheMainLoop)
{
    play({"CONTROL+SPACE+R"});
    plat::post_quit_message(0);
    twk_check_keys();
    plat::Msg m;
    bool quit = false;
    while (plat::peek_message(m, true))
        quit = quit || m.message == plat::WM_QUIT;
    EXPECT_TRUE(quit);
    EXPECT_FALSE(std::filesystem::exists("CARS1.DAT"));
}

class TuningScreen : public Display2d
{
  protected:
    void TearDown() override
    {
        g_tweak_mode = 0;
        plat::release_all_keys();
        plat::clock_set_time_limit(0); // play()'s limit would end a later test's long run
        Display2d::TearDown();
    }
};

// The screen is drawn on the visible screen: yellow text on blue, the
// title at the top left and the lines below it.
TEST_F(TuningScreen, TheMenuIsYellowOnBlue)
{
    for (int r = 0; r < DRIVE_TABLE_RECORDS; ++r)
        g_phys_params[r] = t_phys_params{};
    g_tweak_mode = 1;
    g_player_car = 0;
    play({"CONTROL+SPACE+C", "DOWN", "DOWN", "SPACE", "ESCAPE", "ESCAPE"});
    twk_check_keys();
    const std::vector<std::uint16_t> p = pixels(0);
    int blue = 0, yellow = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const std::uint16_t v = p[y * 640 + x];
            blue += v == 0x001F;
            yellow += v == 0xFFE0;
        }
    EXPECT_GT(blue, 10000);
    EXPECT_GT(yellow, 500);
}

// Opened over the race, a screen blanks the whole area of its 20 lines: no
// row of the race picture shows between the menu's lines.
TEST_F(TuningScreen, TheMenuCoversTheRacePictureBehindIt)
{
    for (int r = 0; r < DRIVE_TABLE_RECORDS; ++r)
        g_phys_params[r] = t_phys_params{};
    g_tweak_mode = 1;
    g_player_car = 0;
    constexpr std::uint16_t green = 0x07E0; // the race picture
    clear_focus(0, green);
    play({"CONTROL+SPACE+C", "DOWN", "DOWN", "SPACE", "ESCAPE", "ESCAPE"});
    twk_check_keys();
    const std::vector<std::uint16_t> p = pixels(0);
    int race = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 504; ++x)
            race += p[y * 640 + x] == green;
    EXPECT_EQ(race, 0);
}
} // namespace
