// Whole races of three laps against the six computer racers and the road
// traffic, run in this process by the game's own main loop, with a test-side
// driver that brings the player's car home. Most of a race's time would go
// into its pixels: the pictures that nobody looks at are not drawn, and the
// race runs in the small screen mode. Each runs the game once, and a process
// can run it only once: run them one at a time (ctest does).
#include "race_driver.h"
#include "race_run.h"
#include "tests/common/temp_dir.h"
#include "engine/obj_main.h"
#include "game/ai_main.h"
#include "game/ai_race.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/tob_main.h"
#include "game/tr_main.h"
#include "game/winmain.h"
#include "platform/core/profile.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double k_frame_ms = 1000.0 / 30;
constexpr long k_most_frames = static_cast<long>(600 * 1000 / k_frame_ms);
constexpr int VK_RETURN = 13, VK_ESCAPE = 27;

std::string game_ini(const char* section, const std::string& key)
{
    return plat::profile_get_string(section, key, "<none>", "game.ini");
}

std::vector<int> ints_of(const std::string& list)
{
    std::vector<int> v;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        v.push_back(std::stoi(item));
    return v;
}

class FullRace : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        race_run::copy_demo();
        plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
        plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
        // The police would stop the test's driver, who keeps to no limit.
        plat::profile_write_string("OPTIONS", "Police", "0", "game.ini");
    }
};

// Racers i and j, both still racing, whose progress differs by two chunks or
// more must be ranked in that order (one chunk may pass between the ranking
// and the racers' own step of a frame); the player likewise against each.
struct t_position_watch
{
    long frames = 0;
    int disorder = 0;

    void frame()
    {
        ++frames;
        for (int i = 0; i < RACER_COUNT; ++i)
        {
            const t_racer_info& a = g_racers[i];
            if (a.m_finished || a.m_object < 0) continue;
            const int pa = ai_state_of(a.m_object).m_progress;
            if (!g_player_finished)
            {
                if (pa >= g_player_distance + 2 && a.m_position > g_player_race_position)
                    ++disorder;
                if (g_player_distance >= pa + 2 && g_player_race_position > a.m_position)
                    ++disorder;
            }
            for (int j = 0; j < RACER_COUNT; ++j)
            {
                const t_racer_info& b = g_racers[j];
                if (i == j || b.m_finished || b.m_object < 0) continue;
                if (pa >= ai_state_of(b.m_object).m_progress + 2 && a.m_position > b.m_position)
                    ++disorder;
            }
        }
    }
};

TEST_F(FullRace, ThePlayerBroughtHomeAfterThreeLapsWritesEveryResult)
{
    race_run::in_own_process(
        [&]
        {
            race_driver::Driver driver(k_frame_ms);
            // The racers that finished stand where they slid to a stop past the
            // line; a lap behind them, the driver goes round their pile.
            race_driver::PinnedWatch pinned(k_frame_ms);
            t_position_watch watch;
            long frames = 0;
            int finished_before_player[RACER_COUNT] = {}, clock_time[RACER_COUNT] = {};
            bool seen_finish = false;
            race_run::run(
                k_most_frames, 7,
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1 || g_player_object < 0) return;
                    ++frames;
                    if (g_game_state == 0) watch.frame();
                    if (g_game_state == 3 && !seen_finish)
                    {
                        seen_finish = true;
                        // Return answers the finish message once it shows.
                        const double now = plat::now_ms();
                        race_run::current_backend()->press_at(now + 2000, VK_RETURN, true);
                        race_run::current_backend()->press_at(now + 2100, VK_RETURN, false);
                        for (int i = 0; i < RACER_COUNT; ++i)
                            finished_before_player[i] = g_racers[i].m_finished,
                            clock_time[i] = g_racers[i].m_finish_time;
                    }
                    pinned.frame(driver);
                    driver.frame();
                },
                k_frame_ms, false);
            ASSERT_TRUE(seen_finish) << "after " << frames << " frames, laps " << g_laps_done;

            // The player: three laps that add up to the race time.
            EXPECT_EQ(game_ini("PLAYER", "finished"), "1");
            EXPECT_EQ(game_ini("PLAYER", "lapcount"), "3");
            int sum = 0;
            for (int lap = 1; lap <= 3; ++lap)
            {
                const int t = std::stoi(game_ini("PLAYER", "lap_" + std::to_string(lap) + "_time"));
                EXPECT_EQ(t, g_lap_times[lap - 1]) << lap;
                EXPECT_GT(t, 20000) << lap;
                EXPECT_LT(t, 240000) << lap; // with a few stops against the rails
                sum += t;
            }
            EXPECT_EQ(game_ini("PLAYER", "lap_4_time"), "<none>");
            const int race_time = std::stoi(game_ini("PLAYER", "tracktime"));
            EXPECT_EQ(race_time, g_player_track_time);
            EXPECT_NEAR(race_time, sum, 3 * k_frame_ms);
            EXPECT_EQ(game_ini("PLAYER", "money"), std::to_string(get_money()));
            EXPECT_EQ(game_ini("PLAYER", "radarbonus"), std::to_string(g_speed_cameras_destroyed));
            EXPECT_EQ(game_ini("PLAYER", "checkpoint_money"),
                      std::to_string(g_checkpoint_duration / g_checkpoint_speed));
            EXPECT_EQ(game_ini("PLAYER", "damage"), std::to_string(get_damage()));
            EXPECT_EQ(ints_of(game_ini("PLAYER", "DAMAGE_MESH")).size(), 8u);
            const int player_position = std::stoi(game_ini("PLAYER", "position"));
            EXPECT_EQ(player_position, g_player_race_position);

            // The racers: those home before the player keep their clocks, the others
            // get a longer estimate; the positions rank the times around the player.
            std::set<int> positions;
            int ahead_of_player = 0;
            for (int i = 0; i < RACER_COUNT; ++i)
            {
                const std::vector<int> r = ints_of(game_ini("RACERS", std::to_string(i)));
                ASSERT_EQ(r.size(), 3u) << i;
                const int position = r[1], time = r[2];
                std::printf("racer %d position %d time %d%s\n", i, position, time,
                            finished_before_player[i] ? "" : " (estimated)");
                EXPECT_EQ(r[0], 0) << i;
                if (finished_before_player[i])
                {
                    EXPECT_EQ(time, clock_time[i]) << i;
                    EXPECT_LT(time, race_time) << i;
                }
                else
                    EXPECT_GE(time, race_time) << i;
                EXPECT_GT(time, 60000) << i;
                EXPECT_LT(time, 600000) << i;
                ahead_of_player += time < race_time;
                positions.insert(position);
                EXPECT_NE(position, player_position) << i;
                for (int j = 0; j < RACER_COUNT; ++j)
                {
                    const int other = ints_of(game_ini("RACERS", std::to_string(j)))[2];
                    if (other < time)
                    {
                        EXPECT_GT(position, ints_of(game_ini("RACERS", std::to_string(j)))[1]);
                    }
                }
                EXPECT_EQ(ints_of(game_ini("RACERS", "DAM" + std::to_string(i))).size(), 8u) << i;
            }
            EXPECT_EQ(positions.size(), 6u);
            EXPECT_EQ(player_position, ahead_of_player);

            // The best times of this track and league.
            EXPECT_EQ(game_ini("BEST TIMES", "LAP_RECORD_E0_L0"),
                      std::to_string(*std::min_element(g_lap_times, g_lap_times + 3)));
            EXPECT_EQ(game_ini("BEST TIMES", "RACE_RECORD_E0_L0"), std::to_string(race_time));
            const int splits = std::stoi(game_ini("BEST TIMES", "TIME_CHECK_COUNT_E0_L0"));
            EXPECT_EQ(splits, g_best_split_count);
            for (int c = 0; c < splits; ++c)
                EXPECT_EQ(game_ini("BEST TIMES", "TIME_CHECK_E0_C" + std::to_string(c) + "_L0"),
                          std::to_string(g_best_split_times[c]));

            // During the race the positions followed the progress.
            EXPECT_GT(watch.frames, 1000);
            EXPECT_EQ(watch.disorder, 0);
        });
}
// The lines of a settings file, for comparing two states of it.
std::multiset<std::string> lines_of(const std::string& path)
{
    std::multiset<std::string> lines;
    std::stringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line))
        lines.insert(line);
    return lines;
}

std::vector<std::string> minus(const std::multiset<std::string>& a,
                               const std::multiset<std::string>& b)
{
    std::vector<std::string> d;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d));
    return d;
}

TEST_F(FullRace, QuittingAfterALapWritesOnlyTheLapsAndTheFlag)
{
    race_run::in_own_process(
        [&]
        {
            const std::multiset<std::string> before = lines_of("game.ini");
            race_driver::Driver driver(k_frame_ms);
            bool asked = false;
            race_run::run(
                k_most_frames, 7,
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1 || g_player_object < 0) return;
                    driver.frame();
                    if (g_laps_done == 1 && !asked)
                    {
                        // Escape asks whether to quit, Y answers it.
                        asked = true;
                        const double now = plat::now_ms();
                        race_run::ObservedBackend* b = race_run::current_backend();
                        b->press_at(now + 100, VK_ESCAPE, true);
                        b->press_at(now + 300, VK_ESCAPE, false);
                        b->press_at(now + 500, 'Y', true);
                        b->press_at(now + 700, 'Y', false);
                    }
                },
                k_frame_ms, false);
            ASSERT_TRUE(asked);
            EXPECT_EQ(g_laps_done, 1);
            EXPECT_FALSE(g_player_finished);
            const std::multiset<std::string> after = lines_of("game.ini");
            // The lap so far and the lap count; the flag stays 0; nothing of money,
            // damage, the racers or the best times.
            const std::vector<std::string> gone = minus(before, after),
                                           added = minus(after, before);
            EXPECT_EQ(gone, std::vector<std::string>{"lapcount=0"});
            EXPECT_EQ(added, (std::vector<std::string>{
                                 "lap_1_time=" + std::to_string(g_lap_times[0]), "lapcount=1"}));
            EXPECT_EQ(game_ini("PLAYER", "finished"), "0");
        });
}
} // namespace
