// The computer drivers' states, their behaviours and the road triggers.
#include "game/ai_main.h"

#include "game/gm_settings.h"
#include "game/tob_main.h"
#include "libraries/dxdraw/msg.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"
#include "tests/game/ai_fixture.h"

#include <filesystem>

namespace
{
// Fixture for the drivers' states on a loop of 20 chunks, with three lanes on side 1 and two on
// side 0. Tests place a car, give it a state with ai_add_to_object and read that state back.
class AiStates : public AiFixture
{
  protected:
    void SetUp() override
    {
        AiFixture::SetUp();
        road.build(20, 3, 2);
        triggers(10, 14, 13); // the finish line the first state looks up
        g_difficulty = 0;
        g_player_chunk = 0;
        init_ai_states(50);
    }
    // Writes both trigger slots of a chunk, so whatever stood there before is replaced.
    static void triggers(int chunk, int a, int b)
    {
        g_chunks[g_road.m_chunks[chunk]].m_triggers[0] = a;
        g_chunks[g_road.m_chunks[chunk]].m_triggers[1] = b;
    }
    // The car refers to its state by index, so this works only after ai_add_to_object has given it
    // one.
    t_ai_state& state(int car) { return AI_States[main_objects[car].m_ai_state]; }
};

TEST_F(AiStates, BehaviourTopSpeedsFollowTheDifficulty)
{
    struct Case
    {
        int difficulty, behaviour;
        float top;
    };
    const Case cases[] = {{0, 0, 50},         {0, 7, 37},         {0, 13, 74}, {1, 13, 88},
                          {0, 8, 52 * 0.91f}, {1, 8, 52 * 0.96f}, {1, 14, 70}, {0, 15, 24}};
    for (const Case& c : cases)
    {
        g_difficulty = c.difficulty;
        // The top speeds are worked out while the table is filled. A change of g_difficulty has no
        // effect on them until this is called again, hence the order of these two statements.
        init_ai_states(50);
        EXPECT_NEAR(AI_Behaviors[c.behaviour].m_top_speed, c.top, 1e-4)
            << "behaviour " << c.behaviour << " difficulty " << c.difficulty;
    }
    EXPECT_EQ(AI_Behaviors.get_used(15), 1);
    EXPECT_EQ(AI_States.get_used(0), 0);
}

TEST_F(AiStates, AddingAStateByBehaviour)
{
    // Progress is counted from here: the racer on chunk 6 gets 6 - 4 = 2.
    g_player_chunk = 4;
    const int player = add_car(4, 0, 1);
    const int racer = add_car(6, 1, 1);
    main_objects[racer].m_user2 = 17;
    ai_add_to_object(player, 0, road.wp(4, 0, 1), 0);
    ai_add_to_object(racer, 12, road.wp(6, 1, 1), 1);
    // States are handed out in order, so the player's car holds 0 and the racer 1.
    EXPECT_EQ(main_objects[racer].m_ai_state, 1);
    EXPECT_EQ(main_objects[racer].m_on_track, 1);
    const t_ai_state& s = state(racer);
    EXPECT_EQ(s.m_target_waypoint, road.wp(6, 1, 1));
    EXPECT_EQ(s.m_previous_waypoint, road.wp(6, 1, 1));
    EXPECT_EQ(s.m_lane, 1);
    // A new racer starts with 500 as its limit and its own speed of 90 * 0.78 = 70.2 beside it.
    // The reset further down brings the limit to that 70.2.
    EXPECT_FLOAT_EQ(s.m_max_speed_allowed, 500);
    EXPECT_FLOAT_EQ(s.m_chosen_speed, 90 * 0.78f);
    EXPECT_EQ(s.m_sound_source, 17);
    EXPECT_EQ(s.m_progress, 2); // chunks ahead of the player
    EXPECT_EQ(s.m_last_chunk, 6);
    EXPECT_EQ(s.m_lane_count, 2);
    EXPECT_EQ(s.m_work5, -1);
    EXPECT_FLOAT_EQ(state(player).m_max_speed_allowed, 0);

    // Resetting: the player's car still 0, a racer its top speed.
    ai_reset_triggers(player, 1);
    ai_reset_triggers(racer, 2);
    EXPECT_FLOAT_EQ(state(player).m_max_speed_allowed, 0);
    EXPECT_EQ(state(player).m_lane, 1);
    EXPECT_FLOAT_EQ(state(racer).m_max_speed_allowed, 90 * 0.78f);

    // Behaviour 14 differs from the racer's 12 at the start: its limit is 0 in place of 500, and
    // m_work5 is 0 in place of -1.
    const int odd = add_car(3, 0, 1);
    ai_add_to_object(odd, 14, road.wp(3, 0, 1), 0);
    EXPECT_FLOAT_EQ(state(odd).m_max_speed_allowed, 0);
    EXPECT_EQ(state(odd).m_work5, 0);
}

// At the set-up the player's car stands on its chunk before its first frame
// has written g_player_chunk: the racers count from the car's own chunk.
TEST_F(AiStates, ProgressCountsFromThePlayersCarBeforeItsFirstFrame)
{
    g_player_chunk = 0;
    // The car is on chunk 4 while g_player_chunk still says 0. Counting from the global would give
    // the racer on chunk 6 a progress of 6, not the right 2.
    g_player_object = add_car(4, 0, 1);
    for (const int chunk : {4, 6, 3})
    {
        const int racer = add_car(chunk, 1, 1);
        ai_add_to_object(racer, 12, road.wp(chunk, 1, 1), 1);
        EXPECT_EQ(state(racer).m_progress, chunk - 4) << "racer on chunk " << chunk;
    }
    g_player_object = -1;
}

TEST_F(AiStates, TrafficTakesTheSectionItStandsIn)
{
    triggers(2, AI_TRIGGER_SPEED_80, AI_TRIGGER_LANES_LEFT + 2); // a lane trigger of side 0
    // The walk from chunk 5 meets the speed sign on chunk 2 first but goes on to chunk 1 for the
    // lanes, because the lane trigger on chunk 2 is for the other side.
    triggers(1, AI_TRIGGER_LANES_RIGHT + 2, 0);
    const int car = add_car(5, 0, 1); // side 1 walks back from chunk 5 (direction 0)
    ai_add_to_object(car, 2, road.wp(5, 0, 1), 0);
    // The sign's 80 km/h is stored in metres per second: 80 / 3.6 = 22.22.
    EXPECT_NEAR(state(car).m_max_speed_allowed, 22.22f, 0.01f);
    // The offset counts from one lane, so + 2 means three lanes.
    EXPECT_EQ(state(car).m_lane_count, 3);
    EXPECT_GE(state(car).m_speed_factor, 0.9f);
    EXPECT_LE(state(car).m_speed_factor, 1.1f);

    // A sign and a lane trigger in one chunk are both taken from it.
    triggers(4, AI_TRIGGER_SPEED_60, AI_TRIGGER_LANES_RIGHT);
    int speed = -1, lane = -1;
    ai_backtrack_triggers(car, speed, lane);
    EXPECT_EQ(speed, AI_TRIGGER_SPEED_60);
    EXPECT_EQ(lane, AI_TRIGGER_LANES_RIGHT);

    // The other direction walks up the chunks.
    g_direction = 1;
    // From chunk 5 upwards chunk 7 is the first with triggers, so the signs on chunks 4, 2 and 1
    // no longer matter.
    triggers(7, AI_TRIGGER_NO_LIMIT, AI_TRIGGER_LANES_RIGHT + 3);
    ai_backtrack_triggers(car, speed, lane);
    EXPECT_EQ(speed, AI_TRIGGER_NO_LIMIT);
    EXPECT_EQ(lane, AI_TRIGGER_LANES_RIGHT + 3);
}

TEST_F(AiStates, AWalkOffTheRoadGivesTheDefaultsAndCountsTheMiss)
{
    const auto old = std::filesystem::current_path();
    // A folder of this process's own: runs of the program side by side share /tmp.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rara_" + std::to_string(::getpid()) + "_ai_backtrack");
    std::filesystem::create_directories(dir);
    // The log is written to debug.txt in the current folder, so the program has to move there
    // before the output is switched on.
    std::filesystem::current_path(dir);
    std::filesystem::remove("debug.txt");
    set_log_output(0, 1);
    // Each car is near the end it walks towards: side 1 goes back from chunk 2 past 0, side 0 goes
    // up from 17 past 19. The walk does not wrap round but gives the defaults, no limit and two
    // lanes.
    const int right = add_car(2, 0, 1), left = add_car(17, 0, 0);
    int speed = -1, lane = -1;
    ai_backtrack_triggers(right, speed, lane);
    EXPECT_EQ(speed, AI_TRIGGER_NO_LIMIT);
    EXPECT_EQ(lane, AI_TRIGGER_LANES_RIGHT + 1);
    ai_backtrack_triggers(left, speed, lane); // side 0 walks up to the last chunk
    EXPECT_EQ(speed, AI_TRIGGER_NO_LIMIT);
    EXPECT_EQ(lane, AI_TRIGGER_LANES_LEFT + 1);
    set_log_output(0, 0);
    const std::string log = read_file("debug.txt");
    // The program leaves the folder before it is deleted, and does so before the first ASSERT can
    // end the test early.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    const auto first = log.find(") No lane trigger found.\n");
    ASSERT_NE(first, std::string::npos);
    const auto second = log.find(") No lane trigger found.\n", first + 1);
    ASSERT_NE(second, std::string::npos);
    // The four characters before the bracket hold the running number of the miss. Just the step
    // from one to the next is compared, so the test does not depend on where the count stood.
    const int a = std::stoi(log.substr(first - 4, 4)), b = std::stoi(log.substr(second - 4, 4));
    EXPECT_EQ(b, a + 1);
    EXPECT_NE(log.find("Checking chunk 19.\nChecking trigger 0.\n"), std::string::npos);
    EXPECT_NE(log.find("Illegal chunk, returning defaults...\n"), std::string::npos);
}

TEST_F(AiStates, RoadTriggersByIdAndSide)
{
    const int car = add_car(5, 0, 1);
    ai_add_to_object(car, 10, road.wp(5, 0, 1), 0);
    const int s = main_objects[car].m_ai_state;
    struct Case
    {
        int side, id;
        float speed;
        int lanes;
    };
    // The cases run in order on one state, and a trigger changes either the speed or the lanes, so
    // the other value carries over. On side 1, id 21 sets four lanes and id 40, meant for side 0,
    // leaves them at four. On side 0, id 41 then sets two and id 19 leaves those.
    const Case cases[] = {
        {1, 4, 16.6667f, 2}, {1, 5, 22.2222f, 2}, {1, 6, 33.3333f, 2}, {1, 8, 500, 2},
        {1, 18, 500, 1},     {1, 21, 500, 4},     {1, 40, 500, 4},     {0, 41, 500, 2},
        {0, 19, 500, 2},     {0, 43, 500, 4},     {1, 7, 500, 4},
    };
    for (const Case& c : cases)
    {
        ai_apply_road_trigger(s, c.side, c.id);
        EXPECT_NEAR(AI_States[s].m_max_speed_allowed, c.speed, 1e-3) << "id " << c.id;
        EXPECT_EQ(AI_States[s].m_lane_count, c.lanes) << "id " << c.id;
    }
    g_traffic_light_state = 3; // a red light only stops in phase 0
    ai_apply_road_trigger(s, 1, AI_TRIGGER_TRAFFIC_LIGHT);
    EXPECT_EQ(AI_States[s].m_stopped, 0);
    g_traffic_light_state = 0;
    ai_apply_road_trigger(s, 1, AI_TRIGGER_TRAFFIC_LIGHT);
    EXPECT_EQ(AI_States[s].m_stopped, 1);
    EXPECT_FLOAT_EQ(AI_States[s].m_max_speed_allowed, 0);
    // The light is a global and is left out of its red phase for later tests.
    g_traffic_light_state = 3;
}

TEST_F(AiStates, WaypointSuccessorAndChunkAhead)
{
    const int w = road.wp(3, 1, 1);
    EXPECT_EQ(ai_next_waypoint(w), road.wp(4, 1, 1));
    // The links are cut one by one to show the order of choice: next, side B, side A. With none
    // left the function gives back the waypoint itself, not -1.
    g_driver_map[w].m_next = -1;
    EXPECT_EQ(ai_next_waypoint(w), road.wp(3, 0, 1)); // side B before side A
    g_driver_map[w].m_side_b = -1;
    EXPECT_EQ(ai_next_waypoint(w), road.wp(3, 2, 1));
    g_driver_map[w].m_side_a = -1;
    EXPECT_EQ(ai_next_waypoint(w), w);

    // The first chunk is ahead if the shorter way round leads to it from the second. 1 is ahead of
    // 19 by two chunks across the wrap, while 14 against 4 is exactly half the loop and does not
    // count as ahead.
    const int cases[][3] = {{5, 3, 1}, {3, 5, 0}, {1, 19, 1}, {19, 1, 0}, {4, 4, 0}, {14, 4, 0}};
    for (const auto& c : cases) // 20 chunks: half is 10
        EXPECT_EQ(ai_chunk_ahead(c[0], c[1]), c[2]) << c[0] << " vs " << c[1];
}

TEST_F(AiStates, BadSidesAndAFullTableAreFatal)
{
    const int car = add_car(5, 0, 1);
    main_objects[car].m_side = 2;
    EXPECT_FATAL(ai_add_to_object(car, 10, road.wp(5, 0, 1), 0),
                 "obj_side(" + std::to_string(car) + ") = 2 is illegal!.\n");
    // The side is made valid again so that the next failure can come only from the full table.
    main_objects[car].m_side = 1;
    // With room for one state the first call below succeeds and the second must end the program.
    init_ai_states(1);
    ai_add_to_object(car, 10, road.wp(5, 0, 1), 0);
    EXPECT_EXIT(ai_add_to_object(car, 10, road.wp(5, 0, 1), 0), testing::ExitedWithCode(1),
                "AI_States\\[0..1\\] of type t_ai_state : not enough elements");
    EXPECT_EXIT(init_ai_states(-1), testing::ExitedWithCode(1), "illegal array size");
}

TEST(AiStatesFinish, ATrackWithoutFinishIsFatalAtTheFirstState)
{
    // The finish is looked up once a program: the child must be a fresh one.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child starts the test program again and does not carry on from a copy of
    // the parent, which may already have looked up a finish.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child builds its whole world itself, since this test has no fixture, and sets no
    // triggers on the road.
    EXPECT_EXIT(
        {
            AiRoad road;
            main_objects.alloc(4);
            obj3d_init(4);
            road.build(8, 1, 1);
            init_ai_states(5);
            const int o = main_objects.get_new();
            main_objects[o] = c_obj_main{};
            main_objects[o].m_chunk = 2;
            main_objects[o].m_side = 1;
            ai_add_to_object(o, 10, 0, 0);
        },
        testing::ExitedWithCode(1), "unable to find finish trigger in map");
    // The style holds for the whole program, so it is put back for the other tests that expect an
    // exit.
    GTEST_FLAG_SET(death_test_style, style);
}
} // namespace
