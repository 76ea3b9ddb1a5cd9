// A whole race of the player on the demo data, in this process: the game's
// own start-up, frames and shut-down, with a test-side driver that steers the
// player's car round the circuit through the input keys. The laps, split
// times, the finish and the best times reach "game.ini".
#include "race_driver.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "game/ai_radio.h"
#include "game/cm_main.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/tr_main.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/app.h"
#include "platform/core/keys.h"
#include "platform/core/options.h"
#include "platform/core/profile.h"
#include "tests/common/own_process.h"
#include "tests/common/temp_dir.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using race_driver::Driver;

std::string game_ini(const char* section, const std::string& key)
{
    return plat::profile_get_string(section, key, "", "game.ini");
}

class PlayerRace : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        const std::filesystem::path demo = std::filesystem::path(RARA_DEMO_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(demo))
            std::filesystem::copy_file(entry.path(), entry.path().filename());
        // The player alone on the road, one lap with split times.
        for (const auto& [key, value] : {std::pair{"NRLAPS", "1"},
                                         {"opponents", "0"},
                                         {"traffic", "0"},
                                         {"Police", "0"},
                                         {"BonusCountDown", "1"}})
            ASSERT_TRUE(plat::profile_write_string("OPTIONS", key, value, "game.ini"));
        ASSERT_TRUE(plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini"));
    }
};

TEST_F(PlayerRace, ALapWithItsSplitsAndTheFinishReachGameIni)
{
    // The whole game starts here: a program does that once.
    race_run::in_own_process(
        [&]
        {
            // Return, tapped every second, answers the finish message.
            std::string taps;
            for (int t = 20000; t < 300000; t += 1000)
                taps +=
                    std::to_string(t) + " down RETURN\n" + std::to_string(t + 100) + " up RETURN\n";
            // Nothing here reads a picture: the frames skip their 3D drawing.
            const plat::Options before = plat::options();
            plat::options().headless = true;
            plat::options().skip_unseen = true;
            plat::start_headless(taps);
            init_main(nullptr, 1);
            start_game();
            Driver driver;
            int frames = 0, held_frames = 0;
            // The police radio's place, each time it changes.
            std::vector<int> places = {g_cop_radio.m_player_location};
            while (g_game_running && frames < 60 * 240)
            {
                driver.frame();
                handle_game();
                handle_framecount_timing();
                if (my_handle_win_msg() == 1) break;
                g_cop_radio.update();
                held_frames += g_camera_hold_held;
                if (g_cop_radio.m_player_location != places.back())
                    places.push_back(g_cop_radio.m_player_location);
                ++frames;
            }
            const int held_at_end = g_camera_hold_held;
            int place_speech = 0;
            for (int l = 0; l < 10; ++l)
                place_speech += g_cop_radio.m_location_samples[l] >= 0;
            const int laps = g_laps_done, splits = g_best_split_count, lap_time = g_lap_times[0];
            const int first_split = g_best_split_times[0];
            const int last_split = splits > 0 ? g_best_split_times[splits - 1] : 0;
            exit_main();
            plat::options() = before;
            ASSERT_EQ(laps, 1) << "after " << frames << " frames at chunk " << g_player_chunk;
            ASSERT_GT(splits, 4);
            // The lap's camera hold starts at one trigger and ends at the other.
            EXPECT_GT(held_frames, 60) << "the camera hold never started";
            EXPECT_EQ(held_at_end, 0) << "the camera hold did not end";
            // The radio names each place of the lap as the car passes it.
            EXPECT_EQ(places, (std::vector<int>{0, 4, 5, 6, 7, 8, 9, 1, 2, 3}));
            EXPECT_EQ(place_speech, 10) << "every place has its speech loaded";
            EXPECT_EQ(game_ini("PLAYER", "finished"), "1");
            EXPECT_EQ(game_ini("PLAYER", "lapcount"), "1");
            EXPECT_EQ(game_ini("PLAYER", "lap_1_time"), std::to_string(lap_time));
            EXPECT_EQ(game_ini("BEST TIMES", "LAP_RECORD_E0_L0"), std::to_string(lap_time));
            EXPECT_EQ(game_ini("BEST TIMES", "TIME_CHECK_COUNT_E0_L0"), std::to_string(splits));
            EXPECT_EQ(game_ini("BEST TIMES", "TIME_CHECK_E0_C0_L0"), std::to_string(first_split));
            EXPECT_EQ(
                game_ini("BEST TIMES", "TIME_CHECK_E0_C" + std::to_string(splits - 1) + "_L0"),
                std::to_string(last_split));
            EXPECT_LT(last_split, lap_time);
            EXPECT_GE(std::stoi(game_ini("PLAYER", "tracktime")), lap_time);
        });
}
} // namespace
