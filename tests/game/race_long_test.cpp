// Ten minutes of a whole race with everything on (six racers, the police and
// the road traffic) and the player driven by the test at up to 130 km/h, far
// past the police car that waits on the first straight, for 21 draws of the
// race (one ctest entry each). No draw may end the program, and no racer may
// be held in one state: none reverses, attacks or waits in one state for more
// than 30 s of game time, none stands a minute in one chunk, and one that has
// finished stays finished; three more draws with a player who never drives,
// and three with one who stands for 400 s and then drives on.
// Each race runs in a child process of its own (a process runs the game only
// once) and sends its figures back through a pipe; the undrawn frames are
// skipped.
#include "race_driver.h"
#include "race_run.h"
#include "game/ai_fsm.h"
#include "game/ai_race.h"
#include "game/ev_arrest.h"
#include "game/gm_settings.h"
#include "game/plr_state.h"
#include "game/tr_main.h"
#include "platform/core/profile.h"
#include "tests/common/child_result.h"
#include "tests/common/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr double k_frame_ms = 40.0;
constexpr long k_race_frames = static_cast<long>(10 * 60 * 1000 / k_frame_ms);
constexpr double k_held_ms = 30000;  // the longest stay in a state but driving or finished
constexpr double k_still_ms = 60000; // the longest a racer may stand in one chunk
constexpr int k_away_chunks = 15;    // a player this far from where he stood has left its pile

struct t_racer_watch
{
    int state = -1;
    double in_state_ms = 0; // in the current state
    double still_ms = 0;    // without a new chunk, while not finished
    int last_chunk = -1;
    double longest_ms[FSM_STATES] = {}; // the longest stay in each state
    double longest_still_ms = 0;
    int held_state = -1; // a state held past the limit without getting on, -1 none
    int left_finish = 0; // frames in another state after state 9
    int finished = 0;
};

struct t_long_race
{
    int ok = 0;
    int result = -1;      // WinMain's
    long race_frames = 0; // frames of the race itself (input on, game running)
    int player_laps = 0;
    int arrests = 0;
    int chases = 0;   // police rows that took the player as target
    int got_away = 0; // a player who stood first has driven away from where he stood
    t_racer_watch racers[RACER_COUNT];
};

void watch_racer(t_racer_watch& w, int row, double still_limit_ms)
{
    const t_fsm_row& r = g_fsm_table[row];
    const int chunk = main_objects[r.m_object].m_chunk;
    if (w.finished && r.m_state != AI_STATE_FINISHED) ++w.left_finish;
    if (r.m_state == AI_STATE_FINISHED) w.finished = 1;
    w.in_state_ms = r.m_state == w.state ? w.in_state_ms + k_frame_ms : k_frame_ms;
    w.state = r.m_state;
    w.still_ms = chunk == w.last_chunk && !w.finished ? w.still_ms + k_frame_ms : 0;
    w.last_chunk = chunk;
    if (w.state >= 0 && w.state < FSM_STATES)
        w.longest_ms[w.state] = std::max(w.longest_ms[w.state], w.in_state_ms);
    w.longest_still_ms = std::max(w.longest_still_ms, w.still_ms);
    // Driving or finished a racer may stay in its state the whole race; in
    // any other state 30 s is a jam, and so is a minute in one chunk (backing
    // out of a pile and driving into it again).
    const bool long_state = w.state != AI_STATE_RACER_DRIVE && w.state != AI_STATE_FINISHED;
    if (w.held_state < 0 &&
        ((long_state && w.in_state_ms > k_held_ms) || w.still_ms > still_limit_ms))
        w.held_state = w.state;
}

// The player stands still for `stand_frames` of the race, then the test's
// driver takes over; the chunk rule holds from the moment he drives.
t_long_race run_long_race(std::uint32_t seed, long stand_frames)
{
    race_run::copy_demo();
    plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
    plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
    // Enough laps that the racers finish after some six minutes and the
    // player, slower, races on to the end of the ten.
    plat::profile_write_string("OPTIONS", "NRLAPS", "12", "game.ini");
    t_long_race out;
    race_driver::Driver driver(k_frame_ms, 130);
    int chased_before = 0, start_distance = 0;
    out.result = race_run::run(
        k_race_frames + static_cast<long>(10000 / k_frame_ms), seed,
        [&]
        {
            if (!g_game_running || main_objects.m_state != 1 || !g_player_input_on) return;
            ++out.race_frames;
            const bool drives = out.race_frames > stand_frames;
            if (drives) driver.frame();
            // The piles round a standing car are not held against the racers
            // until he has driven away from them: a roadblock placed ahead of
            // him while he stood, and the racers piled up in it, can hold him
            // a minute or more once he drives.
            if (out.race_frames == stand_frames + 1) start_distance = g_player_distance;
            if (stand_frames > 0 && drives && !out.got_away)
            {
                out.got_away = g_player_distance >= start_distance + k_away_chunks;
                for (t_racer_watch& w : out.racers)
                    w.still_ms = w.longest_still_ms = 0;
            }
            int chased = 0;
            for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
                chased +=
                    g_fsm_table[r].m_object >= 0 && g_fsm_table[r].m_target == g_player_object;
            out.chases += std::max(0, chased - chased_before);
            chased_before = chased;
            for (int i = 0; i < RACER_COUNT; ++i)
                if (g_fsm_table[i].m_object >= 0)
                    watch_racer(out.racers[i], i, drives ? k_still_ms : 1e30);
            if (out.race_frames == k_race_frames) race_run::close_game();
        },
        k_frame_ms, false);
    out.player_laps = g_laps_done;
    out.arrests = g_times_caught;
    out.ok = 1;
    return out;
}

// The race of `seed` in a child process in its own folder; not ok when the
// child ended without sending its figures (a fatal error ends it with 1).
t_long_race race_in_child(std::uint32_t seed, long stand_frames, int& status)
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
        const t_long_race r = run_long_race(seed, stand_frames);
        const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 2);
    }
    close(fds[1]);
    return result_from_child<t_long_race>(fds[0], pid, status);
}

// The race of the seed, ended normally after its ten minutes, every racer
// getting on: the checks of every kind of player.
t_long_race expect_racers_get_on(int seed, long stand_frames)
{
    int status = -1;
    const t_long_race race = race_in_child(static_cast<std::uint32_t>(seed), stand_frames, status);
    EXPECT_TRUE(race.ok) << "the race ended the program, status " << status;
    if (!race.ok) return race;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(race.result, 0);
    std::printf("seed %d: %.0f s raced, player laps %d, police chases of the player %d, "
                "arrests %d\n",
                seed, race.race_frames * k_frame_ms / 1000, race.player_laps, race.chases,
                race.arrests);
    EXPECT_EQ(race.race_frames, k_race_frames) << "the race went on for ten minutes";
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        const t_racer_watch& w = race.racers[i];
        std::printf("  racer %d: finished %d, longest without a new chunk %5.1f s, longest in "
                    "state",
                    i, w.finished, w.longest_still_ms / 1000);
        for (int s = 0; s < FSM_STATES; ++s)
            if (w.longest_ms[s] > 0) std::printf(" %d: %.1f s", s, w.longest_ms[s] / 1000);
        std::printf("\n");
        EXPECT_EQ(w.held_state, -1) << "racer " << i << " held in state " << w.held_state;
        EXPECT_EQ(w.left_finish, 0) << "racer " << i << " drove again after its finish";
    }
    return race;
}

class TenMinuteRace : public TempDirTest, public testing::WithParamInterface<int>
{
};

TEST_P(TenMinuteRace, NoRacerIsHeldInOneState)
{
    race_run::in_own_process(
        [&]
        {
            const t_long_race race = expect_racers_get_on(GetParam(), 0);
            EXPECT_GT(race.chases, 0) << "the police chased the player";
        });
}

INSTANTIATE_TEST_SUITE_P(Seeds, TenMinuteRace, testing::Range(1, 22));

// A player who never drives: the racers that attack him as they come round
// (following, blocking) run into his standing car and must back out of it
// instead of pressing on with full throttle for minutes. Only the states are
// held to their 30 s here: the racers shove his car down the road, the
// traffic queues behind it and the racers spin the queue round every lap;
// traffic that stands in the handled stretch round the player is never moved
// on, so such a pile can last as long as he stands in it.
class StandingPlayerRace : public TempDirTest, public testing::WithParamInterface<int>
{
};

TEST_P(StandingPlayerRace, NoAttackerStaysPinnedAgainstHim)
{
    race_run::in_own_process([&] { expect_racers_get_on(GetParam(), k_race_frames); });
}

INSTANTIATE_TEST_SUITE_P(Seeds, StandingPlayerRace, testing::Range(1, 4));

// The same player stands for the first 400 s, then drives on: he gets
// away from where he stood, and once he has left the pile round his car
// (the traffic he leaves behind is moved on ahead of him) no racer stands a
// minute in one chunk, whatever pile it was in when he drove off.
class StandThenDriveRace : public TempDirTest, public testing::WithParamInterface<int>
{
};

TEST_P(StandThenDriveRace, ThePileRoundHimClearsOnceHeDrivesOn)
{
    race_run::in_own_process(
        [&]
        {
            const t_long_race race = expect_racers_get_on(GetParam(), k_race_frames * 2 / 3);
            EXPECT_TRUE(race.got_away) << "he drove " << k_away_chunks << " chunks on";
        });
}

INSTANTIATE_TEST_SUITE_P(Seeds, StandThenDriveRace, testing::Range(1, 4));
} // namespace
