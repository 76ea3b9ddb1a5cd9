// The racers' settings from the track's intel file, their boosts and the
// sideways drift of the push states.
#include "game/ai_racer.h"
#include "ai_road_fixture.h"
#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/car_drive.h"
#include "game/gm_settings.h"
#include "tests/common/death.h"

#include <string>

namespace
{
class RacerSettings : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        g_etappe = 2;
        write_file("INTEL.INI", "[AI BEHAVIOR]\n2=TRACK2.INI\n");
        for (t_fsm_row& r : g_fsm_table)
            ai_fsm_reset_row(r = t_fsm_row{}, 0);
        for (int i = 0; i < 6; ++i)
            g_drive_params[i].m_values[23] = 50.0f;
    }
    static void intel(const std::string& types, const std::string& distances = k_distances)
    {
        write_file("TRACK2.INI", "[RACER TYPES]\n" + types + "[RACER DISTANCES]\n" + distances);
    }
    static constexpr const char* k_distances = "DISTANCE01=5\nDISTANCE12=6\nDISTANCE23=7\n"
                                               "DISTANCE34=8\nDISTANCE45=9\nDISTANCE56=10\n";
    static std::string plain_types(int from)
    {
        std::string s;
        for (int i = from; i < 6; ++i)
            s += std::to_string(i) + "=NORMAL\n";
        return s;
    }
};

TEST_F(RacerSettings, KeywordsAddUpInTheRacersRow)
{
    intel("0=NOVICE,SKILLED\n"
          "1=NORMAL,IRRITATING,AGGRESSIVE,PUSHING,UNCONTROLLED\n"
          "2=SKILLED,SLOW_START,FINAL_LAP\n"
          "3=IRRITATING\n"
          "4=SKILLED,BOOST,50,4,BOOST,75,2\n"
          "5=NORMAL\n");
    ai_racer_read_settings();
    EXPECT_FLOAT_EQ(g_fsm_table[0].m_control.m_corner_divisor, 34);
    EXPECT_EQ(g_fsm_table[0].m_type_flags, AI_TYPE_NOVICE | AI_TYPE_SKILLED);
    EXPECT_EQ(g_fsm_table[1].m_type_flags, 2 | 8 | 16 | 32 | 64);
    EXPECT_FLOAT_EQ(g_fsm_table[1].m_control.m_corner_divisor, 17);
    // A slow starter corners worse and is slower in top gear until lap 1 ends.
    EXPECT_FLOAT_EQ(g_fsm_table[2].m_control.m_corner_divisor, 16);
    EXPECT_FLOAT_EQ(g_drive_params[2].m_values[23], 45);
    EXPECT_EQ(g_fsm_table[2].m_type_flags, 4 | 128 | 256);
    // Without a skill keyword the divisor stays 0.
    EXPECT_FLOAT_EQ(g_fsm_table[3].m_control.m_corner_divisor, 0);
    const t_boost_entry* b = g_fsm_table[4].m_boosts;
    EXPECT_EQ(b[0].m_progress, 50);
    EXPECT_EQ(b[0].m_duration, 4);
    EXPECT_EQ(b[1].m_progress, 75);
    EXPECT_EQ(b[1].m_duration, 2);
    EXPECT_EQ(b[2].m_progress, -1);
    EXPECT_FLOAT_EQ(g_fsm_table[4].m_control.m_corner_divisor, 19);
    const int distances[] = {5, 6, 7, 8, 9, 10};
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(g_racer_max_distance[p], distances[p]) << p;
}

// As for the police names, a track without an entry is named in the message.
TEST_F(RacerSettings, ATrackWithoutAnIntelFileEntryIsFatal)
{
    g_etappe = 3;
    EXPECT_FATAL(ai_racer_read_settings(),
                 "Cannot find filename entry for track 3 in file INTEL.INI");
}

TEST_F(RacerSettings, BadSettingsAreFatal)
{
    std::string ten_slow_starts;
    for (int i = 0; i < 10; ++i)
        ten_slow_starts += ",SLOW_START";
    struct Case
    {
        std::string first_line, text;
    } cases[] = {
        {"0=NORMAL,FAST\n", "Unknown racer parameter FAST"},
        {"0=normal\n", "Unknown racer parameter normal"},
        {"0=NORMAL,BOOST,1,1,BOOST,2,2,BOOST,3,3,BOOST,4,4\n",
         "Too many boost entries for racer 0"},
        {"0=NORMAL,BOOST,50\n", "BOOST of racer 0 needs a progress and a duration"},
        {"0=NORMAL,BOOST,half,3\n", "Illegal BOOST value 'half' for racer 0 (0..100)"},
        {"0=NORMAL,BOOST,101,3\n", "Illegal BOOST value '101' for racer 0 (0..100)"},
        {"0=NORMAL,BOOST,50,-2\n", "Illegal BOOST value '-2' for racer 0 (0..3600)"},
        // Ten slow starts took all of 50 m/s: the motion model divided by it.
        {"0=NORMAL" + ten_slow_starts + "\n",
         "RACER TYPES 0 leaves a top speed of 0 m/s (at least 0.1)"},
    };
    for (const Case& c : cases)
    {
        intel(c.first_line + plain_types(1));
        EXPECT_FATAL(ai_racer_read_settings(), c.text) << c.first_line;
    }
    intel(plain_types(0), "DISTANCE01=5\nDISTANCE12=6\nDISTANCE23=7\nDISTANCE34=0\n");
    EXPECT_FATAL(ai_racer_read_settings(), "Could not find maximum distance for positions 3-4");
    intel(plain_types(0), "DISTANCE01=-5\n");
    EXPECT_FATAL(ai_racer_read_settings(), "Could not find maximum distance for positions 0-1");
    EXPECT_FATAL(ai_racer_apply_type(6, "NORMAL"), "Given index is not a racer index\n");
    EXPECT_FATAL(ai_racer_apply_type(-1, "NORMAL"), "Given index is not a racer index\n");
}

// Boosts and the push drift need a racer car on the demo stage.
class RacerOnRoad : public AiRoadTest
{
  protected:
    void SetUp() override
    {
        AiRoadTest::SetUp();
        g_nr_laps = 2; // 300 chunks: 3 chunks a percent
        car = add_car(10, 1, 1);
        ai_add_to_object(car, 10, lane_waypoint(10, 1, 1), 1);
        ai_fsm_reset_row(g_fsm_table[0], 0);
        g_fsm_table[0].m_object = car;
        g_fsm_table[0].m_control.m_corner_divisor = 17;
        g_drive_params[0].m_values[23] = 50.0f;
    }
    void progress(int chunks) { ai_state_of(car).m_progress = chunks; }
    int car = -1;
};

TEST_F(RacerOnRoad, ABoostRunsItsDurationAndFiresAgainOnTheSamePercent)
{
    t_fsm_row& r = g_fsm_table[0];
    r.m_boosts[0] = {50, 1};
    progress(149); // 49 %
    ai_racer_boosts(0);
    EXPECT_EQ(r.m_active_boost, -1);
    progress(150); // 50 %
    ai_racer_boosts(0);
    EXPECT_EQ(r.m_active_boost, 0);
    EXPECT_FLOAT_EQ(r.m_control.m_corner_divisor, 20);
    EXPECT_FLOAT_EQ(g_drive_params[0].m_values[23], 55);
    for (int i = 0; i < 50; ++i) // 1.0 s at 0.02 s: not yet above the duration
        ai_racer_boosts(0);
    EXPECT_EQ(r.m_active_boost, 0);
    ai_racer_boosts(0);
    EXPECT_EQ(r.m_active_boost, -1);
    EXPECT_FLOAT_EQ(r.m_control.m_corner_divisor, 17);
    EXPECT_FLOAT_EQ(g_drive_params[0].m_values[23], 50);
    ai_racer_boosts(0); // still 50 %
    EXPECT_EQ(r.m_active_boost, 0);
}

TEST_F(RacerOnRoad, EmptyBoostEntriesNeverFire)
{
    // Behind the player at the start the progress is negative: -1 % once.
    for (int chunks : {-3, -4, -6, 0})
    {
        progress(chunks);
        ai_racer_boosts(0);
        EXPECT_EQ(g_fsm_table[0].m_active_boost, -1) << chunks;
    }
    EXPECT_FLOAT_EQ(g_drive_params[0].m_values[23], 50);
}

TEST_F(RacerOnRoad, PushStatesDriftTowardThePlayersSide)
{
    t_fsm_row& r = g_fsm_table[0];
    const int w = lane_waypoint(20, 1, 1);
    r.m_side_timer = 0.5f; // 0.2 lane widths
    const D3DVECTOR at = g_driver_map[w].m_position;
    const D3DVECTOR inner = g_driver_map[lane_waypoint(20, 0, 1)].m_position;
    const D3DVECTOR outer = g_driver_map[lane_waypoint(20, 2, 1)].m_position;
    // State 22 is entered with the player on the side of side link B (the
    // inner lane here), 23 with him on side A.
    for (int state : {AI_STATE_PUSH_PLAYER_A, AI_STATE_PUSH_PLAYER_B})
    {
        r.m_state = state;
        const D3DVECTOR o = ai_side_offset(0, w);
        const D3DVECTOR toward = state == AI_STATE_PUSH_PLAYER_A ? inner : outer;
        const float dx = toward.x - at.x, dz = toward.z - at.z;
        EXPECT_GT(o.x * dx + o.z * dz, 0) << state;
        // Across the road: 0.2 lane widths toward the neighbouring lane.
        const D3DVECTOR side = chunk(20).m_side;
        const float across = o.x * side.x + o.z * side.z;
        EXPECT_NEAR(across, (state == AI_STATE_PUSH_PLAYER_A ? -0.2f : 0.2f) * 35, 1.5f) << state;
        EXPECT_EQ(o.y, 0);
    }
    // The outermost lane has no side-A neighbour to drift to.
    r.m_state = AI_STATE_PUSH_PLAYER_B;
    const D3DVECTOR none = ai_side_offset(0, lane_waypoint(20, 2, 1));
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.z, 0);
}

// The police PUSHING stage drifts toward its target from the middle lane,
// whether the target drives on the outer or on the inner side of it.
TEST_F(RacerOnRoad, APolicePushDriftsTowardTheTarget)
{
    t_fsm_row& r = g_fsm_table[6];
    const int w = lane_waypoint(20, 1, 1);
    r.m_object = add_car(20, 1, 1, 20);
    r.m_state = AI_STATE_PURSUE;
    r.m_side_timer = 0.5f;
    const D3DVECTOR at = g_driver_map[w].m_position;
    for (int lane : {2, 0})
    {
        r.m_target = add_car(20, lane, 1, 20);
        const D3DVECTOR t = g_driver_map[lane_waypoint(20, lane, 1)].m_position;
        const D3DVECTOR o = ai_side_offset(6, w);
        const D3DVECTOR side = chunk(20).m_side;
        const float across = o.x * side.x + o.z * side.z;
        const float target_across = (t.x - at.x) * side.x + (t.z - at.z) * side.z;
        EXPECT_NEAR(across, (target_across > 0 ? 0.2f : -0.2f) * 35, 1.5f) << "lane " << lane;
    }
}
} // namespace
