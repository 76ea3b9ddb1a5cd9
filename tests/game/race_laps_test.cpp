// A whole race of the player on the demo data, in this process: the game's
// own start-up, frames and shut-down, with a test-side driver that steers the
// player's car round the circuit through the input keys. The laps, split
// times, the finish and the best times reach "game.ini".
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "game/ai_radio.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/tr_main.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/app.h"
#include "platform/core/keys.h"
#include "platform/core/profile.h"
#include "tests/common/temp_dir.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace
{
constexpr float k_pi = 3.14159265f;
constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39; // the demo's [INPUT] keys

constexpr int VK_DOWN = 40;

// Steers towards the middle lane of the driving side two chunks ahead at a
// modest speed; when the car is stuck (against a rail, turned across the
// road) it backs away with the wheels turned the other way.
struct Driver
{
    int slow_frames = 0, reversing = 0;

    void frame()
    {
        const int car = g_player_object;
        if (car < 0 || !g_player_input_on) return;
        const c_3dobject& body = _d3d_objects[main_objects[car].m_object3d];
        const D3DVECTOR target =
            rceng_get_waypoint_position(rceng_wrap_chunk(main_objects[car].m_chunk + 2), 1, 1);
        const float heading = body.m_rotation[1] * 2 * k_pi / table_entries_float;
        const float error =
            std::remainder(std::atan2(target.z - body.m_position.z, target.x - body.m_position.x) -
                               k_pi / 2 - heading,
                           2 * k_pi);
        slow_frames = std::abs(g_player_speed) < 5 ? slow_frames + 1 : 0;
        if (slow_frames > 90) reversing = 60, slow_frames = 0;
        const bool back = reversing > 0;
        reversing -= back;
        plat::set_key(VK_LEFT, back ? error < -0.04f : error > 0.04f);
        plat::set_key(VK_RIGHT, back ? error > 0.04f : error < -0.04f);
        plat::set_key(VK_UP, !back && g_player_speed < 70 &&
                                 (std::fabs(error) < 0.6f || g_player_speed < 25));
        plat::set_key(VK_DOWN, back || g_player_speed > 90);
    }
};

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
    // Return, tapped every second, answers the finish message.
    std::string taps;
    for (int t = 20000; t < 300000; t += 1000)
        taps += std::to_string(t) + " down RETURN\n" + std::to_string(t + 100) + " up RETURN\n";
    plat::start_headless(taps);
    init_main(nullptr, 1);
    start_game();
    Driver driver;
    int frames = 0;
    while (g_game_running && frames < 60 * 240)
    {
        driver.frame();
        handle_game();
        handle_framecount_timing();
        if (my_handle_win_msg() == 1) break;
        g_cop_radio.update();
        ++frames;
    }
    const int laps = g_laps_done, splits = g_time_check_count, lap_time = g_lap_times[0];
    const int first_split = g_best_split_times[0];
    const int last_split = splits > 0 ? g_best_split_times[splits - 1] : 0;
    exit_main();
    ASSERT_EQ(laps, 1) << "after " << frames << " frames at chunk " << g_player_chunk;
    ASSERT_GT(splits, 4);
    EXPECT_EQ(game_ini("PLAYER", "finished"), "1");
    EXPECT_EQ(game_ini("PLAYER", "lapcount"), "1");
    EXPECT_EQ(game_ini("PLAYER", "lap_1_time"), std::to_string(lap_time));
    EXPECT_EQ(game_ini("BEST TIMES", "LAP_RECORD_E0_L0"), std::to_string(lap_time));
    EXPECT_EQ(game_ini("BEST TIMES", "TIME_CHECK_COUNT_E0_L0"), std::to_string(splits));
    EXPECT_EQ(game_ini("BEST TIMES", "TIME_CHECK_E0_C0_L0"), std::to_string(first_split));
    EXPECT_EQ(game_ini("BEST TIMES", "TIME_CHECK_E0_C" + std::to_string(splits - 1) + "_L0"),
              std::to_string(last_split));
    EXPECT_LT(last_split, lap_time);
    EXPECT_GE(std::stoi(game_ini("PLAYER", "tracktime")), lap_time);
}
} // namespace
