// The player's road triggers on a small circuit: the engine fires them as the
// car crosses chunk boundaries, and the laps, splits, checkpoint bonuses,
// speed limits and the speed camera follow.
#include "game/tr_main.h"

#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/cm_main.h"
#include "game/ev_main.h"
#include "game/gfx_dash.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/skelet2d.h"
#include "game/winmain.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/clock.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"

#include <vector>

namespace
{
constexpr int N = 20;    // chunks of the test circuit
constexpr int START = 8; // start line and finish
constexpr int ARM = 14;  // arms the finish
constexpr int LAP_CLOCK = 0, CHECKPOINT_CLOCK = 11;

class Triggers : public TempDirTest
{
  protected:
    int car = -1;

    void SetUp() override
    {
        TempDirTest::SetUp();
        // A virtual clock of its own from zero, on whole milliseconds: the
        // splits and lap times are checked to the millisecond.
        plat::clock_set_virtual(false);
        plat::clock_set_virtual(true);
        g_skelet2d_settings.sound_on = 0; // the samples play into nothing
        make_circuit();
        main_objects.alloc(4);
        car = main_objects.get_new();
        main_objects[car] = c_obj_main();
        g_player_object = car;
        put(START - 1);
        g_player_chunk = START - 1; // where the cameras and the race start look
        init_game_cameras();
        init_game_actions();
        gm_init_timer(LAP_CLOCK, 0x7FFFFFFF, 0);
        gm_init_timer(CHECKPOINT_CLOCK, 5000, 1);
        init_race_clock();
        g_nr_laps = 3;
        g_lap_record = NO_RECORD;
        g_race_record = NO_RECORD;
        g_best_split_count = 0;
        g_bonus_countdown = 1;
        g_etappe = 0;
        g_track_info[0].m_circuit = 1;
        g_checkpoint_duration = 5000;
        g_player_finished = 0;
        g_player_race_position = 3;
        g_hud_message = -1;
        g_player_speed = 0;
        g_opponents = 0; // the player alone: no racer's clock starts with the race
        set_game_state(0);
        init_all_triggers();
    }
    void TearDown() override
    {
        g_player_object = -1;
        exit_game_actions();
        TempDirTest::TearDown();
    }

    // A circuit of N chunks, none carrying a trigger but the ones set here.
    static void make_circuit(std::vector<std::pair<int, int>> triggers = {
                                 {START, TRIGGER_START_LINE},
                                 {START, TRIGGER_FINISH_LINE},
                                 {ARM, TRIGGER_ARM_FINISH}})
    {
        g_chunks.alloc(N);
        g_road.m_chunks.alloc(N);
        for (int i = 0; i < N; ++i)
        {
            const int slot = g_chunks.get_new();
            g_chunks[slot].m_triggers[0] = g_chunks[slot].m_triggers[1] = 0;
            g_road.m_chunks[g_road.m_chunks.get_new()] = slot;
        }
        for (const auto& [chunk, id] : triggers)
            set_trigger(chunk, id);
    }
    static void set_trigger(int chunk, int id)
    {
        std::int32_t* t = g_chunks[chunk].m_triggers;
        (t[0] == 0 ? t[0] : t[1]) = id;
    }
    void put(int chunk) { main_objects[car].m_chunk = main_objects[car].m_previous_chunk = chunk; }
    // One chunk boundary, as the player's car handler crosses it.
    void step(int to)
    {
        c_obj_main& o = main_objects[car];
        o.m_previous_chunk = o.m_chunk;
        o.m_chunk = (to + N) % N;
        rceng_check_chunk_triggers(car);
    }
    // Drives forward to chunk `to` (once round when `to` is behind), `ms` per chunk.
    void drive_to(int to, double ms = 100)
    {
        do
        {
            plat::clock_advance(ms);
            step(main_objects[car].m_chunk + 1);
        } while (main_objects[car].m_chunk != to);
    }
    void reverse_to(int to)
    {
        while (main_objects[car].m_chunk != to)
            step(main_objects[car].m_chunk - 1);
    }
};

TEST_F(Triggers, SpeedSignsSetTheLimitAndTheCameraFlashesOnlyAboveItDrivingForward)
{
    EXPECT_EQ(g_speed_limit, 70); // from the start of the race
    const struct
    {
        int id, limit;
    } signs[] = {{4, 50}, {6, 100}, {8, 120}, {5, 70}};
    for (const auto& s : signs)
    {
        g_trigger_table[s.id](car);
        EXPECT_EQ(g_speed_limit, s.limit) << "trigger " << s.id;
    }
    const struct
    {
        int speed;
        bool forward;
        bool flash;
    } passes[] = {{71, true, true}, {70, true, false}, {150, false, false}, {0, true, false}};
    set_trigger(3, TRIGGER_SPEED_CAMERA);
    for (const auto& p : passes)
    {
        g_player_speed = p.speed;
        put(p.forward ? 2 : 3);
        step(p.forward ? 3 : 2);
        EXPECT_EQ(game_action_busy(GA_SPEED_CAMERA_FLASH) != 0, p.flash)
            << p.speed << " km/h " << (p.forward ? "forward" : "backward");
        if (p.flash) end_game_action(GA_SPEED_CAMERA_FLASH);
    }
}

TEST_F(Triggers, LapsAreCountedOncePerForwardCrossingOfAnArmedFinish)
{
    drive_to(START); // the start line starts the clocks
    EXPECT_EQ(g_start_line_armed, 0);
    EXPECT_EQ(gm_timer_paused(3), 0);
    drive_to(START); // a whole lap: 20 chunks of 100 ms
    EXPECT_EQ(g_laps_done, 1);
    EXPECT_EQ(g_lap_times[0], 2000);
    EXPECT_EQ(g_last_lap_time, 2000);
    EXPECT_EQ(g_lap_record, 2000);
    EXPECT_EQ(g_hud_message, 31); // the first lap always sets the record

    // Back over the line and forward again: no lap; the finish needs arming.
    reverse_to(START - 1);
    EXPECT_EQ(g_finish_armed, 0);
    drive_to(START);
    EXPECT_EQ(g_laps_done, 1);
    drive_to(START, 90); // armed again on the way round; a faster lap
    EXPECT_EQ(g_laps_done, 2);
    EXPECT_EQ(g_lap_times[1], 100 + 1800);
    EXPECT_EQ(g_lap_record, 1900);

    g_hud_message = -1;
    drive_to(START, 150); // the last lap: the race ends
    EXPECT_EQ(g_laps_done, 3);
    EXPECT_EQ(g_game_state, 3);
    EXPECT_EQ(g_player_finished, 1);
    EXPECT_EQ(g_lap_record, 1900);
    EXPECT_EQ(g_race_record, g_player_track_time);
    EXPECT_GT(g_player_track_time, 0);
    EXPECT_EQ(gm_timer_paused(3), 1);
    EXPECT_EQ(g_checkpoint_duration, gm_get_timer(CHECKPOINT_CLOCK));
    // A crossing after the finish counts nothing more.
    drive_to(START);
    EXPECT_EQ(g_laps_done, 3);
}

// A start chunk past the arming of the finish: the first crossing of the
// start and finish chunk only starts the clocks; the first lap is a timed one.
TEST_F(Triggers, AStartPastTheArmingCountsNoUntimedLap)
{
    put(ARM - 1);
    drive_to(START - 1);
    EXPECT_EQ(g_finish_armed, 1);
    drive_to(START);
    EXPECT_EQ(g_start_line_armed, 0);
    EXPECT_EQ(g_laps_done, 0);
    EXPECT_EQ(g_lap_record, NO_RECORD);
    EXPECT_EQ(g_hud_message, -1);
    drive_to(START); // a whole lap: 20 chunks of 100 ms
    EXPECT_EQ(g_laps_done, 1);
    EXPECT_EQ(g_lap_times[0], 2000);
    EXPECT_EQ(g_lap_record, 2000);
}

TEST_F(Triggers, TheLastLapBeginsWithItsMessageAndThePositionIsAtMostSix)
{
    g_nr_laps = 2;
    g_lap_record = 1000; // a slower lap sets no record
    g_player_race_position = 9;
    drive_to(START);
    drive_to(START);
    EXPECT_EQ(g_hud_message, 45);
    drive_to(START);
    EXPECT_EQ(g_player_race_position, 6);
}

TEST_F(Triggers, AFinishOnChunkZeroCountsDrivingForwardOverTheWrap)
{
    make_circuit({{0, TRIGGER_FINISH_LINE}, {ARM, TRIGGER_ARM_FINISH}});
    put(ARM - 1);
    drive_to(ARM);
    drive_to(0); // from the last chunk into chunk 0
    EXPECT_EQ(g_laps_done, 1);
    reverse_to(N - 1); // back over the line: disarmed
    EXPECT_EQ(g_finish_armed, 0);
    EXPECT_EQ(g_laps_done, 1);
}

TEST_F(Triggers, SplitsCompareWithTheBestSplitsOfTheLapRecord)
{
    for (int c : {10, 17, 3, 4})
        set_trigger(c, TRIGGER_TIME_CHECK);
    g_lap_record = 5000;
    g_best_split_times[0] = 100, g_best_split_times[1] = 1000;
    g_best_split_count = 2;
    drive_to(START);
    drive_to(10); // 200 ms after the start line
    EXPECT_EQ(g_lap_split_count, 1);
    EXPECT_EQ(g_lap_split_times[0], 200);
    EXPECT_EQ(g_split_difference, 100);
    EXPECT_EQ(g_hud_message, 44);
    EXPECT_EQ(g_checkpoint_passed, 1);
    drive_to(17);
    EXPECT_EQ(g_split_difference, 900 - 1000);
    drive_to(4); // 3 and 4 are one place; no best split there
    EXPECT_EQ(g_lap_split_count, 3);
    EXPECT_EQ(g_split_difference, 0);
    drive_to(START);
    EXPECT_EQ(g_lap_record, 2000);
    EXPECT_EQ(g_best_split_count, 3);
    EXPECT_EQ(g_best_split_times[1], 900);
    EXPECT_EQ(g_best_split_times[2], 1500);
    EXPECT_EQ(g_lap_split_count, 0); // the next lap starts without splits
    // The places act once per race: the second lap takes no splits, and its
    // record keeps the first lap's splits.
    drive_to(START, 50);
    EXPECT_EQ(g_lap_split_count, 0);
    EXPECT_EQ(g_lap_record, 1000);
    EXPECT_EQ(g_best_split_count, 3);
}

TEST_F(Triggers, TenSplitsMakeALapRecordKeepingTheNineThatAreStored)
{
    for (int c = 0; c < 10; ++c)
        set_trigger(c * 2 + 1, TRIGGER_TIME_CHECK);
    put(START);
    g_start_line_armed = 0;
    g_finish_armed = 1;
    drive_to(START - 1);
    EXPECT_EQ(g_lap_split_count, 10);
    drive_to(START);
    EXPECT_EQ(g_laps_done, 1);
    EXPECT_EQ(g_best_split_count, MAX_TIME_CHECKS);
    EXPECT_EQ(g_best_split_times[8], g_lap_split_times[8]);
}

TEST_F(Triggers, ACheckpointAddsItsDurationToTheCountDownOnAPointToPointTrack)
{
    g_track_info[0].m_circuit = 0;
    set_trigger(12, TRIGGER_TIME_CHECK);
    set_trigger(16, TRIGGER_TIME_CHECK);
    drive_to(START); // the count-down starts with 5000 ms
    plat::clock_advance(3000 - 400);
    drive_to(12); // 2000 ms left
    EXPECT_EQ(gm_get_timer(CHECKPOINT_CLOCK), 7000);
    EXPECT_EQ(g_hud_message, 44);
    reverse_to(11);
    drive_to(13); // the same place again: nothing
    EXPECT_EQ(gm_get_timer(CHECKPOINT_CLOCK), 7000 - 200);
    EXPECT_EQ(g_lap_split_count, 0);
    g_bonus_countdown = 0; // without the option neither bonuses nor splits
    drive_to(16);
    EXPECT_EQ(gm_get_timer(CHECKPOINT_CLOCK), 7000 - 500);
    EXPECT_EQ(g_time_check_chunk_count, 1);
}

// The repair place acts on a waypoint of type 2 alone: the type is compared
// whole, so a waypoint that also carries the closed-lane bit (4) or the
// side-switch bit (8) repairs nothing, nor does a car on no waypoint. The
// turbo is refilled only with the turbo upgrade.
TEST_F(Triggers, TheRepairPlaceRepairsOnlyOnARepairWaypoint)
{
    const int types[] = {-1, 0, 1, 2, 3, 4, 2 | 4, 2 | 8};
    g_driver_map.alloc(static_cast<int>(std::size(types)));
    for (int type : types)
        g_driver_map[g_driver_map.get_new()].m_type = type;
    const int upgrade_before = g_upgrade_turbo;
    for (int upgrade : {0, 1})
        for (int waypoint = -1; waypoint < static_cast<int>(std::size(types)); ++waypoint)
        {
            SCOPED_TRACE(testing::Message()
                         << "waypoint " << waypoint << ", turbo upgrade " << upgrade);
            const bool repairs = waypoint >= 0 && types[waypoint] == 2;
            g_upgrade_turbo = upgrade;
            set_damage(60);
            set_turbo(30);
            g_hud_message = -1;
            main_objects[car].m_obstacle_waypoint = waypoint;
            g_trigger_table[TRIGGER_REPAIR](car);
            EXPECT_EQ(get_damage(), repairs ? 0 : 60);
            EXPECT_EQ(get_turbo(), repairs && upgrade ? 100 : 30);
            EXPECT_EQ(g_hud_message, repairs ? 48 : -1);
        }
    g_upgrade_turbo = upgrade_before;
}

TEST_F(Triggers, SearchesOfTheChunkOrder)
{
    EXPECT_EQ(find_start_chunk(), START - 1);
    EXPECT_EQ(trigger_find_start_position(), START);
    make_circuit({{0, TRIGGER_START_LINE}, {0, TRIGGER_FINISH_LINE}});
    EXPECT_EQ(find_start_chunk(), N - 1);
    make_circuit({});
    EXPECT_EQ(find_start_chunk(), 0);
    EXPECT_FATAL(trigger_find_start_position(),
                 "(trigger_find_start_position) unable to find finish trigger in map");
}

TEST_F(Triggers, AStageWithMoreTimeCheckPlacesThanARaceKeepsIsRefused)
{
    // 19 places of two neighbouring chunks each (40 chunks with the trigger
    // in all), then a circuit of 20 lone places out of the list's 32.
    auto circuit = [](int chunks, int every)
    {
        g_chunks.alloc(chunks);
        g_road.m_chunks.alloc(chunks);
        for (int i = 0; i < chunks; ++i)
        {
            const int slot = g_chunks.get_new();
            g_chunks[slot].m_triggers[0] =
                i % every == 0 || i % every == 1 ? TRIGGER_TIME_CHECK : 0;
            g_chunks[slot].m_triggers[1] = 0;
            g_road.m_chunks[g_road.m_chunks.get_new()] = slot;
        }
    };
    circuit(96, 3); // 32 places of two chunks
    tr_check_time_check_places();
    circuit(99, 3); // 33
    EXPECT_FATAL(tr_check_time_check_places(),
                 "Too many time checks in the etappe! At most 32 places, chunk 96 is one more");
}

TEST_F(Triggers, AnEleventhSplitInOneLapIsFatal)
{
    set_trigger(3, TRIGGER_TIME_CHECK);
    g_lap_split_count = 10;
    put(2);
    EXPECT_FATAL(step(3), "Index current time check incorrect!\nIndex: 10");
}
} // namespace
