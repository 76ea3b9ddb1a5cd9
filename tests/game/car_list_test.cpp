// Which way a car drives against the lanes of its side of the road.
#include "game/car_list.h"
#include "game/gm_settings.h"
#include "tests/game/ai_road_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class CarDirection : public AiRoadTest
{
};

// Along its lanes, squarely across them and against them: only against
// counts as the wrong way.
TEST_F(CarDirection, OnlyAHeadingAgainstTheLanesIsTheWrongWay)
{
    const int car = add_car(5, 0, 1);
    const int w = rceng_get_waypoint_index(5, 0, track_driving_side());
    const int next = g_driver_map[w].m_next;
    ASSERT_GE(next, 0);
    const D3DVECTOR d = vector_subtract(g_driver_map[next].m_position, g_driver_map[w].m_position);
    const struct
    {
        float x, z;
        int forward;
    } cases[] = {{d.x, d.z, 1}, {-d.z, d.x, 1}, {d.z, -d.x, 1}, {-d.x, -d.z, 0}};
    for (const auto& c : cases)
    {
        D3DMATRIX& m = _d3d_objects[main_objects[car].m_object3d].m_world;
        m._31 = c.x;
        m._33 = c.z;
        EXPECT_EQ(car_is_driving_forward(car), c.forward) << c.x << " " << c.z;
    }
    EXPECT_EQ(car_is_driving_forward(-1), 1); // no car yet
}

// A lane whose waypoint has no next link (a merge) still tells the way by
// its side link; one with no link at all tells nothing, so it is forward.
TEST_F(CarDirection, AWaypointWithoutANextLinkTellsTheWayByItsSideLink)
{
    const int car = add_car(5, 0, 1);
    const int w = rceng_get_waypoint_index(5, 0, track_driving_side());
    c_waypoint& p = g_driver_map[w];
    const c_waypoint saved = p;
    const int next = p.m_next;
    ASSERT_GE(next, 0);
    const D3DVECTOR d = vector_subtract(g_driver_map[next].m_position, p.m_position);
    D3DMATRIX& m = _d3d_objects[main_objects[car].m_object3d].m_world;
    m._31 = -d.x; // against the lanes
    m._33 = -d.z;
    p.m_next = -1;
    p.m_side_b = next;
    EXPECT_EQ(car_is_driving_forward(car), 0);
    p.m_side_b = -1;
    p.m_side_a = next;
    EXPECT_EQ(car_is_driving_forward(car), 0);
    p.m_side_a = -1;
    EXPECT_EQ(car_is_driving_forward(car), 1);
    p = saved;
}
} // namespace

#include "game/car_phys.h"
#include "tests/game/race_fixture.h"

namespace
{
class CarCreation : public RaceTest
{
};

// A car stands on the waypoint of its lane, faces the way it is to drive;
// only the player's and the racers' cars follow the road on their wheels.
TEST_F(CarCreation, ACarStandsOnItsLaneFacingItsDirectionWithItsKindsGroundContact)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            const struct
            {
                const char* model;
                int chunk, lane, side, direction, kind;
                t_obj_handler alignment;
                int both_sides;
            } cases[] = {
                {"SEDAN", 10, 0, 1, 1, CAR_KIND_TRAFFIC, car_phys_corner_alignment, 0},
                {"SEDAN", 12, 1, 0, 0, CAR_KIND_TRAFFIC, car_phys_corner_alignment, 0},
                {"COP", 14, 0, 1, 1, CAR_KIND_POLICE, car_phys_corner_alignment, 1},
                {"RACER_0", 16, 1, 1, 0, CAR_KIND_RACER, car_phys_wheel_alignment, 1},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.model);
                const int car = add_game_car(c.model, c.chunk, c.lane, c.side, c.direction, nullptr,
                                             nullptr, c.kind);
                const c_obj_main& o = main_objects[car];
                EXPECT_EQ(o.m_alignment_handler, c.alignment);
                EXPECT_EQ(o.m_both_sides, c.both_sides);
                EXPECT_EQ(o.m_chunk, c.chunk);
                EXPECT_EQ(o.m_side, c.side);
                EXPECT_EQ(o.m_obstacle_waypoint, rceng_get_waypoint_index(c.chunk, c.lane, c.side));
                const c_3dobject& b = _d3d_objects[o.m_object3d];
                const D3DVECTOR p = rceng_get_waypoint_position(c.chunk, c.lane, c.side);
                EXPECT_NEAR(b.m_position.x, p.x, 1e-3f);
                EXPECT_NEAR(b.m_position.z, p.z, 1e-3f);
                // Direction 1 drives along the road's chunk direction, 0 against it.
                const D3DVECTOR& d = g_chunks[g_road.m_chunks[c.chunk]].m_direction;
                const float along = b.m_world._31 * d.x + b.m_world._33 * d.z;
                const float length = std::sqrt(d.x * d.x + d.z * d.z);
                EXPECT_NEAR(along, c.direction == 1 ? length : -length, 0.01f * length);
            }
        });
}
} // namespace
