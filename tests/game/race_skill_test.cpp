// The racers' skill decides the race on average: over a few draws of the
// whole race the normal racers take less time than the novice, who comes
// home behind both kinds. The skilled are not always placed or timed ahead
// of the normal ones: two of them drive aggressively, run into the field
// and the player and lose their time backing out of the jams, so their
// mean time is compared with nobody's. A process runs the game only once, so each draw
// runs in a child process of its own, in its own folder, and sends its
// results back through a pipe.
#include "race_driver.h"
#include "race_run.h"
#include "game/ai_fsm.h"
#include "game/ai_main.h"
#include "game/ai_race.h"
#include "game/ai_racer.h"
#include "game/gm_settings.h"
#include "game/tr_main.h"
#include "platform/core/profile.h"
#include "tests/common/child_result.h"
#include "tests/common/own_process.h"
#include "tests/common/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct t_racer_result
{
    int skill = 0;      // AI_TYPE_NOVICE, _NORMAL or _SKILLED
    int position = -1;  // 0..6 among the racers and the player
    int finish_ms = 0;  // the racer's race time
    int laps = 0;       // laps counted
    int reverse_ms = 0; // time spent backing out of a jam
};

struct t_race_result
{
    int ok = 0;
    t_racer_result racers[RACER_COUNT];
    int player_laps = 0;
    int player_lap_ms[3] = {};
};

// Headless, a race's frames are exactly as long as the frame step, and
// without traffic or police few random draws reach the race: seeds alone
// give hardly two different races. Each draw therefore also runs at its own
// frame step, as machines of different speed would: the game's movements
// are independent of the frame rate, its collisions and jams are not.
constexpr double k_frame_ms = 40.0;
constexpr double k_frame_ms_per_draw = 0.25;
// The field spins to a stop just past the finish line, round the police car
// that stands on the first straight; a player two laps behind can take a
// minute to get through it. 400 s brings him home.
constexpr long k_race_flips = 10000;

// One whole race in this (child) process. The test's driver lets the field
// get away for 3 s, then brings the player home at up to 110 km/h, backing
// away and round when its car is pinned.
t_race_result run_race(std::uint32_t seed, bool traffic)
{
    const double frame_ms = k_frame_ms + k_frame_ms_per_draw * (seed - 1);
    race_run::copy_demo();
    plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
    plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
    plat::profile_write_string("OPTIONS", "Police", "0", "game.ini");
    plat::profile_write_string("OPTIONS", "traffic", traffic ? "1" : "0", "game.ini");
    t_race_result out;
    long frames = 0, done_at = -1, driving = 0;
    race_driver::Driver driver(frame_ms, 110);
    race_driver::PinnedWatch pinned(frame_ms);
    race_run::run(
        k_race_flips, seed,
        [&]
        {
            if (!g_game_running || main_objects.m_state != 1) return;
            ++frames;
            if (g_player_input_on && ++driving > 3000 / frame_ms)
            {
                // Pinned behind a car that stands in its lane (the route police
                // car jammed in the finished field), the player backs away.
                pinned.frame(driver);
                driver.frame();
            }
            bool all = g_laps_done >= g_nr_laps;
            for (int i = 0; i < RACER_COUNT; ++i)
            {
                t_racer_result& r = out.racers[i];
                const t_fsm_row& row = g_fsm_table[i];
                if (row.m_state == AI_STATE_REVERSE) r.reverse_ms += static_cast<int>(frame_ms);
                r.laps = row.m_laps;
                all = all && g_racers[i].m_finished;
            }
            if (done_at < 0 && all) done_at = frames;
            if (done_at >= 0 && frames == done_at + 5) race_run::close_game();
        },
        frame_ms, false);
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        t_racer_result& r = out.racers[i];
        r.skill = g_fsm_table[i].m_type_flags & (AI_TYPE_NOVICE | AI_TYPE_NORMAL | AI_TYPE_SKILLED);
        r.position = g_racers[i].m_position;
        r.finish_ms = g_racers[i].m_finish_time;
    }
    out.player_laps = g_laps_done;
    for (int k = 0; k < 3; ++k)
        out.player_lap_ms[k] = g_lap_times[k];
    out.ok = 1;
    return out;
}

// The race of `seed` run in a child process in its own folder.
t_race_result race_in_child(std::uint32_t seed, bool traffic)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const std::filesystem::path dir = "seed" + std::to_string(seed);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        const t_race_result r = run_race(seed, traffic);
        const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    int status = 0;
    return result_from_child<t_race_result>(fds[0], pid, status);
}

const char* skill_name(int skill)
{
    return skill == AI_TYPE_NOVICE ? "NOVICE" : skill == AI_TYPE_NORMAL ? "NORMAL" : "SKILLED";
}

class RaceSkill : public TempDirTest
{
};

struct t_skill_means
{
    double position = 0, finish_ms = 0;
    int count = 0;
};

// Sixteen draws of the race without road traffic (RARA_SKILL_SEEDS and
// RARA_SKILL_TRAFFIC=1 measure other draws, and the race with traffic,
// whose jams can undo the order). Even without traffic a racer can lose a
// quarter of a minute backing out of a jam, and over four draws the jams
// that fell to the normal racers decided their mean time against the
// novice's; over sixteen the skill shows. Besides the mean places and times
// the test prints every racer's race for the record.
TEST_F(RaceSkill, SkilledRacersFinishAheadOfTheNovicesOnAverage)
{
    // Its races are forked from a program that has run no other test.
    race_run::in_own_process(
        [&]
        {
            const char* env_seeds = std::getenv("RARA_SKILL_SEEDS");
            const char* env_traffic = std::getenv("RARA_SKILL_TRAFFIC");
            const int seeds = env_seeds ? std::atoi(env_seeds) : 16;
            const bool traffic = env_traffic && std::atoi(env_traffic) != 0;
            t_skill_means by_skill[AI_TYPE_SKILLED + 1];
            double racer_position[RACER_COUNT] = {}, racer_ms[RACER_COUNT] = {};
            for (int seed = 1; seed <= seeds; ++seed)
            {
                const t_race_result race = race_in_child(static_cast<std::uint32_t>(seed), traffic);
                ASSERT_TRUE(race.ok) << "seed " << seed;
                EXPECT_EQ(race.player_laps, 3) << "the player brought home, seed " << seed;
                std::printf("seed %d: player laps %d %d %d\n", seed, race.player_lap_ms[0],
                            race.player_lap_ms[1], race.player_lap_ms[2]);
                for (int i = 0; i < RACER_COUNT; ++i)
                {
                    const t_racer_result& r = race.racers[i];
                    std::printf("  racer %d %-7s position %d time %6d reversing %5d ms\n", i,
                                skill_name(r.skill), r.position, r.finish_ms, r.reverse_ms);
                    EXPECT_EQ(r.laps, 3) << "racer " << i << ", seed " << seed;
                    ASSERT_TRUE(r.skill == AI_TYPE_NOVICE || r.skill == AI_TYPE_NORMAL ||
                                r.skill == AI_TYPE_SKILLED)
                        << "racer " << i << " has one skill";
                    t_skill_means& m = by_skill[r.skill];
                    m.position += r.position, m.finish_ms += r.finish_ms, ++m.count;
                    racer_position[i] += r.position / static_cast<double>(seeds);
                    racer_ms[i] += r.finish_ms / static_cast<double>(seeds);
                }
            }
            for (int i = 0; i < RACER_COUNT; ++i)
                std::printf("racer %d mean position %.2f mean time %.0f\n", i, racer_position[i],
                            racer_ms[i]);
            for (int skill : {AI_TYPE_NOVICE, AI_TYPE_NORMAL, AI_TYPE_SKILLED})
            {
                t_skill_means& m = by_skill[skill];
                ASSERT_GT(m.count, 0) << skill_name(skill);
                m.position /= m.count, m.finish_ms /= m.count;
                std::printf("%-7s mean position %.2f mean time %.0f\n", skill_name(skill),
                            m.position, m.finish_ms);
            }
            const t_skill_means &novice = by_skill[AI_TYPE_NOVICE],
                                &normal = by_skill[AI_TYPE_NORMAL],
                                &skilled = by_skill[AI_TYPE_SKILLED];
            EXPECT_LT(skilled.position, novice.position);
            EXPECT_LT(normal.position, novice.position);
            EXPECT_LT(normal.finish_ms, novice.finish_ms);
        });
}
} // namespace
