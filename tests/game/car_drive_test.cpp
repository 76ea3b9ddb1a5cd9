// The racer motion model: its arithmetic on a bare object, then a car driven
// by it along the demo circuit with the real engine (a test-side driver
// steering toward lane points as the computer drivers do).
#include "game/car_drive.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "game/car_phys.h"
#include "game/gm_settings.h"
#include "game/plr_drive.h"
#include "tests/common/death.h"
#include "tests/game/race_fixture.h"

#include <algorithm>
#include <cmath>

namespace
{
t_drive_params demo_record()
{
    t_drive_params r{};
    const float accel[6] = {0.060f, 0.050f, 0.040f, 0.032f, 0.026f, 0.022f};
    const float speed[6] = {12, 20, 28, 35, 41, 46};
    for (int g = 0; g < 6; ++g)
    {
        r.m_values[DRV_ACCELERATION + g] = accel[g];
        r.m_values[DRV_MAX_SPEED + g] = speed[g];
    }
    r.m_values[DRV_GEAR_UP] = 0.9f;
    r.m_values[DRV_BRAKE] = 0.09f;
    r.m_values[DRV_FRICTION] = 5;
    r.m_values[DRV_ROLL] = 1;
    r.m_values[DRV_STEER_SPEED] = 8;
    return r;
}

// One object with a 3D object, heading 0 at the origin.
class RacerModel : public testing::Test
{
  protected:
    void SetUp() override
    {
        math3d_init(4096);
        obj3d_init(4);
        main_objects.alloc(2);
        car = main_objects.get_new();
        main_objects[car].m_object3d = obj3d_add_mesh_object(0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        for (auto& r : g_drive_params)
            r = demo_record();
        g_timer.m_elapsed = 0.02f;
        g_upgrade_tyres = 0;
    }
    void TearDown() override
    {
        main_objects.delete_array();
        _d3d_objects.delete_array();
    }
    float& vz() { return main_objects[car].m_velocity[2]; }
    float& vx() { return main_objects[car].m_velocity[0]; }
    float& yaw() { return main_objects[car].m_angular_velocity[1]; }
    c_3dobject& body() { return _d3d_objects[main_objects[car].m_object3d]; }
    int car = -1;
    t_car_control c;
};

TEST_F(RacerModel, CoastingStopsWithoutRollingBack)
{
    vz() = 3;
    for (int i = 0; i < 25; ++i) // 0.5 s at friction 5: 2.5 m/s less
        car_drive_racer_longitudinal(car, c);
    EXPECT_NEAR(vz(), 0.5f, 1e-4f);
    for (int i = 0; i < 25; ++i)
        car_drive_racer_longitudinal(car, c);
    EXPECT_EQ(vz(), 0.0f) << "stands, does not roll back";
}

TEST_F(RacerModel, GearsFollowTheShiftPoints)
{
    for (auto& r : g_drive_params)
        for (int g = 0; g < 6; ++g)
            r.m_values[DRV_MAX_SPEED + g] = 1000;
    c.m_throttle = 50;
    vz() = 30;
    car_drive_racer_longitudinal(car, c);
    EXPECT_EQ(c.m_gear, 0) << "every gear qualifies: the first";
    g_drive_params[0] = demo_record();
    vz() = 46 * 0.9f + 1;
    car_drive_racer_longitudinal(car, c);
    EXPECT_EQ(c.m_gear, 5);
    float ratio = 0;
    c.m_gear = 1;
    vz() = 23;
    EXPECT_FLOAT_EQ(car_drive_racer_acceleration(car, c, &ratio), 0.0f) << "past the gear's top";
    EXPECT_FLOAT_EQ(ratio, 23.0f / 20);
}

TEST_F(RacerModel, BrakingStopsOnceAndReverseIsLimited)
{
    c.m_brake = 100;
    vz() = 0.3f;
    car_drive_racer_longitudinal(car, c);
    EXPECT_EQ(vz(), 0.0f);
    EXPECT_EQ(c.m_stopped, 1);
    car_drive_racer_longitudinal(car, c);
    EXPECT_LT(vz(), 0.0f) << "not stopped again until throttle is given";
    for (int i = 0; i < 500; ++i)
        car_drive_racer_longitudinal(car, c);
    EXPECT_FLOAT_EQ(vz(), -13.333f);
}

TEST_F(RacerModel, SmallStepsTurnBothWaysAndASlowSlideStops)
{
    // The driver's positive steering turns left (the heading grows).
    for (float s : {30.0f, -30.0f, 2.0f, -2.0f})
    {
        vz() = 20, vx() = 0, yaw() = 0;
        c.m_steering = s;
        car_drive_racer_steer(car, c, 0);
        EXPECT_EQ(c.m_steering, s) << "the row's steering is kept";
        EXPECT_LT(std::fabs(yaw()), 1.0f) << s;
        EXPECT_EQ(yaw() > 0, s > 0) << s;
    }
    c.m_handbrake = 1;
    c.m_steering = 50;
    vz() = 0.8f, vx() = 0.2f;
    car_drive_racer_steer(car, c, 0);
    EXPECT_EQ(vz(), 0.0f);
    EXPECT_EQ(vx(), 0.0f);
    EXPECT_EQ(yaw(), 0.0f);
}

// A slide (the handbrake): the yaw rate from the speed, the slide's time and
// the steering, 0.5 as strong for racers as the police's 1.25; racers lose
// dt of their speed while steering and 2 dt without, the police 3 dt.
TEST_F(RacerModel, ASlideTurnsAndSlowsPoliceRowsHarderThanRacers)
{
    const float dt = 0.02f;
    const struct
    {
        int row;
        float steering, m, loss;
    } cases[] = {
        {0, 50, 0.5f, dt}, {5, 0, 0.5f, 2 * dt}, {6, 50, 1.25f, 3 * dt}, {9, 0, 1.25f, 3 * dt}};
    for (const auto& k : cases)
    {
        c = t_car_control{};
        c.m_handbrake = 1;
        c.m_steering = k.steering;
        vz() = 20, vx() = 0, yaw() = 0;
        car_drive_racer_steer(car, c, k.row);
        const float amount = std::sin(20 * 3.14159265f * 0.004f) * dt * -k.steering * 0.18f * k.m;
        EXPECT_NEAR(yaw(), -amount, 1e-5f) << k.row;
        EXPECT_NEAR(c.m_slide_angle, dt * amount, 1e-6f) << k.row;
        EXPECT_NEAR(vz(), 20 * (1 - k.loss), 1e-4f) << k.row;
    }
}

// Gripping, straight on: the sideways speed decays by 5 dt of itself (10 dt
// with the tyre upgrade), and without the upgrade to 0.8 of that; the
// forward speed gives 0.5 dt k of the sideways speed.
TEST_F(RacerModel, TheTyreUpgradeHoldsTheCarSideways)
{
    const float dt = 0.02f;
    for (int upgrade : {0, 1})
    {
        g_upgrade_tyres = upgrade;
        c = t_car_control{};
        vz() = 20, vx() = 4, yaw() = 0;
        car_drive_racer_steer(car, c, 0);
        const float k = upgrade ? 10.0f : 5.0f;
        EXPECT_NEAR(vx(), 4 * (1 - k * dt) * (upgrade ? 1.0f : 0.8f), 1e-4f) << upgrade;
        EXPECT_NEAR(vz(), 20 - 0.5f * dt * k * 4, 1e-4f) << upgrade;
    }
    g_upgrade_tyres = 0;
}

// Turning, the body rolls by dt x roll factor x steering: outward, and
// inward while slower than 10 m/s with the player's tyres squealing.
TEST_F(RacerModel, TheBodyRollsOutOfTheTurnUnlessItSquealsSlowly)
{
    const float dt = 0.02f;
    const struct
    {
        float vz;
        int squeal;
        float roll;
    } cases[] = {{20, 0, -1}, {20, 5, -1}, {5, 0, -1}, {5, 5, 1}};
    for (const auto& k : cases)
    {
        c = t_car_control{};
        c.m_steering = -30; // the model's own steering value is 30
        vz() = k.vz, vx() = 0, yaw() = 0;
        body().m_rotation[2] = 0;
        g_tyre_squeal = k.squeal;
        car_drive_racer_steer(car, c, 0);
        EXPECT_NEAR(body().m_rotation[2], k.roll * dt * 1 * 30, 1e-4f) << k.vz << " " << k.squeal;
    }
    g_tyre_squeal = 0;
}

// Braking dips the nose: the pitch rate drops by dt x min(brake x vz, 1000).
TEST_F(RacerModel, BrakingDipsTheNose)
{
    for (float brake : {50.0f, 100.0f})
    {
        c = t_car_control{};
        c.m_brake = brake;
        vz() = 15;
        main_objects[car].m_angular_velocity[0] = 0;
        car_drive_racer_longitudinal(car, c);
        EXPECT_NEAR(main_objects[car].m_angular_velocity[0],
                    -0.02f * std::min(brake * vz(), 1000.0f), 1e-4f)
            << brake;
    }
}

TEST_F(RacerModel, AngleToAPointAheadBehindAndBeside)
{
    struct Case
    {
        float x, z, heading;
        int expected;
    };
    const Case cases[] = {
        {0, 200, 0, 0},        // dead ahead along z: dx exactly 0
        {0.05f, 200, 0, 0},    // nearly: moved out to 0.1
        {-200, 0, 0, 1024},    // to the left
        {200, 0, 0, -1024},    // to the right
        {200, 0, -1024, 0},    // ahead after a right turn
        {0, 200, 4096 * 3, 0}, // a heading that laps the circuit three times
    };
    for (const Case& k : cases)
    {
        body().m_rotation[1] = k.heading;
        EXPECT_EQ(car_drive_angle_to_point(car, k.x, 0, k.z), k.expected) << k.x << " " << k.z;
    }
    body().m_rotation[1] = 0;
    EXPECT_EQ(std::abs(car_drive_angle_to_point(car, 0, 0, -200)), 2048) << "straight behind";
}

TEST_F(RacerModel, DampingAndSway)
{
    vz() = 10, vx() = 4, yaw() = 1;
    car_drive_damp_velocities(car);
    EXPECT_FLOAT_EQ(vz(), 8.0f);
    EXPECT_FLOAT_EQ(vx(), 3.2f);
    EXPECT_FLOAT_EQ(yaw(), 0.8f);
    body().m_rotation[2] = 100;
    car_drive_roll_wobble(car);
    EXPECT_LT(body().m_rotation[2], 100.0f) << "the roll springs back";
}

TEST_F(RacerModel, APoliceRecordOutsideTheTableIsFatal)
{
    c.m_vehicle_record = 26; // cop type 20 + 6
    EXPECT_FATAL(car_drive_racer_longitudinal(car, c),
                 "Drive record 26 outside the table of 20 records");
}

// The player's car handed to the racer model, steered toward a point of a
// lane some 20 m ahead.
class RacerOnCircuit : public RaceTest
{
  protected:
    // In the test's own process: a started race cannot be started again.
    void start()
    {
        start_race();
        car().m_object_handler = drive_handler;
        s_control = t_car_control{};
        s_control.m_vehicle_record = 0;
        s_progress = 0;
    }
    static void drive_handler(int object)
    {
        c_obj_main& o = main_objects[object];
        if (o.m_chunk != o.m_previous_chunk)
            s_progress += rceng_chunk_distance(o.m_chunk, o.m_previous_chunk);
        const D3DVECTOR p = lane_point_ahead(o.m_chunk, 200.0f);
        const int a = car_drive_angle_to_point(object, p.x, p.y, p.z);
        s_control.m_steering = a > 200 ? 100.0f : (a < -200 ? -100.0f : a * 0.5f);
        s_control.m_throttle = 60;
        car_drive_racer_longitudinal(object, s_control);
        car_drive_racer_steer(object, s_control, 0);
        car_drive_roll_wobble(object);
        car_drive_pitch_wobble(object);
    }
    // The point of the target lane's line `distance` ahead of the car (the
    // chunks of the curves are longer than those of the straights).
    static D3DVECTOR lane_point_ahead(int chunk, float distance)
    {
        const D3DVECTOR& car = body().m_position;
        auto away = [&](const D3DVECTOR& p) { return std::hypot(p.x - car.x, p.z - car.z); };
        D3DVECTOR near = rceng_get_waypoint_position(chunk, s_lane, s_side);
        for (int k = 1; k <= 8; ++k)
        {
            const D3DVECTOR far =
                rceng_get_waypoint_position(rceng_wrap_chunk(chunk + k), s_lane, s_side);
            if (away(far) >= distance)
            {
                float lo = 0, hi = 1; // along near..far, to the point at the distance
                for (int i = 0; i < 12; ++i)
                {
                    const float t = 0.5f * (lo + hi);
                    const D3DVECTOR p = {near.x + t * (far.x - near.x), near.y,
                                         near.z + t * (far.z - near.z)};
                    (away(p) < distance ? lo : hi) = t;
                }
                return {near.x + lo * (far.x - near.x), near.y, near.z + lo * (far.z - near.z)};
            }
            near = far;
        }
        return near;
    }
    // Distance from the car to its target lane's line, the straight piece
    // from the lane's waypoint of the car's chunk to that of the next chunk.
    static float off_lane()
    {
        const c_obj_main& o = car();
        const D3DVECTOR a = rceng_get_waypoint_position(o.m_chunk, s_lane, s_side);
        const D3DVECTOR b =
            rceng_get_waypoint_position(rceng_wrap_chunk(o.m_chunk + 1), s_lane, s_side);
        const D3DVECTOR& p = body().m_position;
        const float dx = b.x - a.x, dz = b.z - a.z;
        return ((p.x - a.x) * dz - (p.z - a.z) * dx) / std::hypot(dx, dz);
    }
    static bool on_road()
    {
        const c_obj_main& o = car();
        const D3DVECTOR& p = body().m_position;
        int offset, kind, triangle;
        g_chunks[g_road.m_chunks[o.m_chunk]].find_plane(p.x, p.y, p.z, offset, kind, triangle);
        return kind == 1;
    }
    static inline t_car_control s_control;
    static inline int s_progress = 0;
    static inline int s_lane = 0, s_side = 1;
};

TEST_F(RacerOnCircuit, HoldsALaneOnBothSidesAndDrivesAWholeLap)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int chunks = g_road.m_chunks.m_size;
            int frames_off_road = 0;
            for (int side : {1, 0})
            {
                s_side = side;
                s_lane = side == 1 ? 2 : 1;
                float worst = 0;
                for (int i = 0; i < 600; ++i) // 10 s to settle into the lane
                    frame(1 / 60.0f);
                for (int i = 0; i < 600; ++i)
                {
                    frame(1 / 60.0f);
                    worst = std::max(worst, std::fabs(off_lane()));
                    frames_off_road += on_road() ? 0 : 1;
                }
                EXPECT_LT(worst, 20.0f) << "side " << side; // 2 m, cutting the curves a little
            }
            s_side = 1, s_lane = 1;
            s_progress = 0;
            for (int i = 0; i < 60 * 200 && s_progress < chunks; ++i)
            {
                frame(1 / 60.0f);
                frames_off_road += on_road() ? 0 : 1;
                ASSERT_TRUE(std::isfinite(body().m_position.x));
            }
            EXPECT_GE(s_progress, chunks) << "a whole lap";
            EXPECT_EQ(frames_off_road, 0);
        });
}
} // namespace
