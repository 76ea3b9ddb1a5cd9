// Ground contact of the cars on a straight road of flat chunks whose ground
// is raised, lowered or tilted chunk by chunk: the sprung wheels of the
// player's car (the wall rule, the look-ahead) and the box corners of the
// other cars (the tilt limit).
#include "game/car_phys.h"
#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/plr_car.h"
#include "game/winmain.h"
#include "libraries/dx3d/object3d.h"
#include "tests/engine/obj_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace obj_test;

constexpr float k_dt = 0.02f;   // 50 frames a second: the contact threshold is 1.5
constexpr float k_radius = 3;   // of the wheels
constexpr float k_wheel_x = 8;  // the wheels' local positions
constexpr float k_wheel_z = 14; // front pair at +z
constexpr float k_car_z = 401;  // the front wheels 5 short of chunk 21 (z 420)

class GroundContact : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_state = g_game_state;
        m_player = g_player_object;
        m_timer = g_timer;
        fresh();
    }
    void TearDown() override
    {
        g_game_state = m_state;
        g_player_object = m_player;
        g_timer = m_timer;
    }

    // A new world: the straight road, flat at height 0.
    static void fresh()
    {
        reset_world(0);
        g_road.m_land_buffer = {};
        g_road.m_road_buffer = {};
        g_road.m_extra_buffer = {};
        set_ground(0, 0);
        g_timer.m_elapsed = k_dt;
    }

    // The ground of every chunk from `first` on: height + gradient x x.
    static void set_ground(int first, float height, float gradient = 0)
    {
        const float n = std::sqrt(1 + gradient * gradient);
        for (int k = first; k < k_chunks; ++k)
        {
            c_chunk& c = g_chunks[g_road.m_chunks[k]];
            c.m_up = {-gradient / n, 1 / n, 0};
            c.m_base_distance = height / n;
        }
    }

    // The player's car at rest on its four wheels at z = k_car_z, heading +z.
    int player_car()
    {
        const int car = add_car(box_mesh(9, 22), 0, k_car_z, 0, 0);
        const int wheel = box_mesh(1, k_radius, k_radius, -k_radius);
        c_obj_main& o = main_objects[car];
        const float at[4][2] = {{-k_wheel_x, k_wheel_z},
                                {k_wheel_x, k_wheel_z},
                                {-k_wheel_x, -k_wheel_z},
                                {k_wheel_x, -k_wheel_z}};
        for (int i = 0; i < 4; ++i)
            o.m_sub_objects[i] =
                obj3d_add_mesh_object(at[i][0], k_radius, at[i][1], 0, 0, 0, wheel, -1, nullptr);
        o.m_sub_object_count = 4;
        obj3d_calc_matrix(o.m_object3d);
        g_player_object = car;
        // At race start every wheel finds the road at once; the springs and the
        // smoothed frame time settle (their state is kept between races).
        g_game_state = GS_RACE_START;
        frames(car, 300);
        g_game_state = GS_RACING;
        return car;
    }
    static void frames(int car, int n)
    {
        for (int i = 0; i < n; ++i)
            car_phys_wheel_alignment(car);
    }
    static const c_3dobject& body(int car) { return _d3d_objects[main_objects[car].m_object3d]; }

    int m_state = 0, m_player = -1;
    c_timer m_timer;
};

// A road more than 25 above the wheels in the race is a wall or a deck
// overhead: the wheels keep their height (and count as down). A lower step
// is climbed, and so is any at race start.
TEST_F(GroundContact, AWheelIgnoresARoadMoreThan25AboveItInTheRace)
{
    const struct
    {
        float step;
        int state;
        float body;
    } cases[] = {{20, GS_RACING, 20}, {40, GS_RACING, 0}, {40, GS_RACE_START, 40}};
    for (const auto& c : cases)
    {
        fresh();
        const int car = player_car();
        ASSERT_NEAR(body(car).m_position.y, 0, 0.01f);
        set_ground(0, c.step);
        g_game_state = c.state;
        frames(car, 100);
        SCOPED_TRACE(testing::Message() << "step " << c.step << " state " << c.state);
        EXPECT_NEAR(body(car).m_position.y, c.body, 0.5f);
        EXPECT_EQ(car_phys_wheels_on_ground(car), 4);
    }
}

// The wheels meet the road where they will be one step ahead: driving at 50
// m/s (10 units a frame at 50 frames a second) towards a ledge 5 ahead of
// the front wheels, those two are already in the air; towards a step up they
// already stand on it, the nose raised. Standing still they keep to the road
// under them.
TEST_F(GroundContact, TheWheelsMeetTheRoadOneStepAhead)
{
    const struct
    {
        float speed, step;
        int on_ground;
        float body;
    } cases[] = {{50, -10, 2, 0}, {50, 10, 4, 5}, {0, -10, 4, 0}, {0, 10, 4, 0}, {20, 10, 4, 0}};
    for (const auto& c : cases)
    {
        fresh();
        const int car = player_car();
        set_ground(21, c.step);
        main_objects[car].m_velocity[2] = c.speed;
        frames(car, 1);
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " step " << c.step);
        EXPECT_EQ(car_phys_wheels_on_ground(car), c.on_ground);
        EXPECT_NEAR(body(car).m_position.y, c.body, 1.2f);
        const float nose = body(car).m_world._32; // forward axis, y
        if (c.body > 0)
        {
            EXPECT_GT(nose, 0.1f);
        }
        else
        {
            EXPECT_NEAR(nose, 0, 0.02f);
        }
    }
}

// Another car's box corners (lengthened by 13 at both ends) go onto the
// road; on a slope across it steeper than an up axis of 0.8 (a gradient of
// 0.75) the car keeps its old tilt but still takes the road's height.
TEST_F(GroundContact, ACornerAlignedCarTiltsOnlyWithinTheLimit)
{
    const struct
    {
        float gradient;
        bool tilts;
    } cases[] = {{0.3f, true}, {0.7f, true}, {0.8f, false}, {1.0f, false}};
    for (const auto& c : cases)
    {
        fresh();
        const int car = add_car(box_mesh(9, 22), 0, 400, 0, 0);
        obj3d_calc_matrix(main_objects[car].m_object3d);
        set_ground(0, 10, c.gradient);
        car_phys_corner_alignment(car);
        SCOPED_TRACE(testing::Message() << "gradient " << c.gradient);
        const c_3dobject& b = body(car);
        EXPECT_NEAR(b.m_position.y, 10, 1e-4f);
        const float n = std::sqrt(1 + c.gradient * c.gradient);
        const D3DVECTOR up{b.m_world._21, b.m_world._22, b.m_world._23};
        if (c.tilts)
        {
            EXPECT_NEAR(up.x, -c.gradient / n, 1e-4f);
            EXPECT_NEAR(up.y, 1 / n, 1e-4f);
        }
        else
        {
            EXPECT_NEAR(up.x, 0, 1e-6f);
            EXPECT_NEAR(up.y, 1, 1e-6f);
        }
        EXPECT_NEAR(up.z, 0, 1e-6f);
    }
}
} // namespace
