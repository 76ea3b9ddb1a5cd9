// The player's drive model's formulas on one record of known values: the
// tyre force and the axle loads, the drive force, the gearbox.
#include "engine/obj_main.h"
#include "engine/tmg_main.h"
#include "game/gm_settings.h"
#include "game/plr_drive.h"
#include "game/winmain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class DriveModel : public testing::Test
{
  protected:
    void SetUp() override
    {
        g_player_car = 0;
        t_phys_params& p = g_phys_params[0];
        p = t_phys_params{};
        p.m_values[PHY_WEIGHT] = 1000;
        p.m_values[PHY_SHARE_FRONT] = 0.55f;
        p.m_values[PHY_SHARE_REAR] = 0.45f;
        p.m_values[PHY_WHEEL_RADIUS] = 0.3f;
        p.m_values[PHY_MAX_STEER] = 0.5f; // radians at full steer
        p.m_values[PHY_MAX_BRAKE] = 10000;
        p.m_values[PHY_ENGINE_C] = 200; // a flat torque curve
        for (int g = 0; g < 6; ++g)
        {
            p.m_values[PHY_GEAR_RATIO + g] = 3.0f - 0.4f * g;
            p.m_values[PHY_GEAR_RATIO_UPGRADED + g] = 3.2f - 0.4f * g;
        }
        p.m_values[PHY_MAX_RPM] = 6000;
        const float tyres[] = {1.1f, 1.2f, 2.1f, 2.2f, 0.9f, 0.95f};
        for (int i = 0; i < 6; ++i)
        {
            p.m_values[PHY_REAR_TYRE_A + i] = tyres[i];
            p.m_values[PHY_FRONT_TYRE_A + i] = tyres[i] + 1;
        }
        g_upgrade_motor = g_upgrade_tyres = g_upgrade_gearbox = 0;
        g_handbrake = g_turbo_active = 0;
        g_gear = 0;
        g_engine_rpm = 1000;
        main_objects.alloc(2);
        m_car = main_objects.get_new();
        main_objects[m_car] = c_obj_main{};
    }
    void TearDown() override
    {
        g_handbrake = g_turbo_active = g_upgrade_gearbox = 0;
        main_objects.delete_array();
    }
    int m_car = -1;
};

// F = 0.25 L (A alpha + B sin(C alpha)) cos(delta), on both axles, with the
// rear load 0.6 times as large under the handbrake.
TEST_F(DriveModel, TheTyreForceFollowsTheSlipTheLoadAndTheSteerAngle)
{
    const float alpha = 0.1f, steer = 60; // delta = 60 x 0.5 x 0.01 = 0.3 rad
    const float front_load = 1000 * 0.55f * 9.8f, rear_load = 1000 * 0.45f * 9.8f;
    EXPECT_FLOAT_EQ(plr_drive_axle_load(0), front_load);
    EXPECT_FLOAT_EQ(plr_drive_axle_load(2), rear_load);
    const auto expected = [&](float load, float a, float b, float c)
    { return 0.25f * load * (a * alpha + b * std::sin(c * alpha)) * std::cos(0.3f); };
    EXPECT_NEAR(plr_drive_tyre_force(alpha, 0, steer).x, expected(front_load, 2.1f, 3.1f, 1.9f),
                0.01f);
    EXPECT_NEAR(plr_drive_tyre_force(alpha, 2, steer).x, expected(rear_load, 1.1f, 2.1f, 0.9f),
                0.01f);
    g_handbrake = 1;
    EXPECT_FLOAT_EQ(plr_drive_axle_load(0), front_load);
    EXPECT_FLOAT_EQ(plr_drive_axle_load(2), rear_load * 0.6f);
    EXPECT_NEAR(plr_drive_tyre_force(alpha, 2, steer).x,
                expected(rear_load * 0.6f, 1.1f, 2.1f, 0.9f), 0.01f);
}

// T G throttle 0.0307 + 4000 while the turbo runs - brake x max x 0.01.
TEST_F(DriveModel, TheTurboAddsFourThousandToTheDriveForce)
{
    g_gear = 1;
    const float engine = 200 * 2.6f * 50 * 0.0307f;
    EXPECT_NEAR(plr_drive_drive_force(50, 0).z, engine, 0.01f);
    EXPECT_NEAR(plr_drive_drive_force(50, 20).z, engine - 2000, 0.01f);
    g_turbo_active = 1;
    EXPECT_NEAR(plr_drive_drive_force(50, 0).z, engine + 4000, 0.01f);
}

// Five gears without the gearbox upgrade: at a speed that no gear keeps
// below its maximum rpm the fifth is the top; six with it.
TEST_F(DriveModel, TheSixthGearComesOnlyWithTheGearbox)
{
    main_objects[m_car].m_velocity[2] = 200; // m/s: beyond every gear's maximum rpm
    plr_drive_select_gear(m_car);
    EXPECT_EQ(g_gear, 4);
    g_upgrade_gearbox = 1;
    plr_drive_select_gear(m_car);
    EXPECT_EQ(g_gear, 5);
    // At a moderate speed both take the first gear within the maximum.
    main_objects[m_car].m_velocity[2] = 10;
    g_upgrade_gearbox = 0;
    plr_drive_select_gear(m_car);
    const int five = g_gear;
    g_upgrade_gearbox = 1;
    plr_drive_select_gear(m_car);
    EXPECT_EQ(g_gear, five);
    EXPECT_LT(five, 4);
}

} // namespace

#include "game/car_phys.h"
#include "tests/game/race_fixture.h"

namespace
{
class DriveSteps : public RaceTest
{
  protected:
    // The drive force the step gives the standing car, in its own frame.
    static float step_force(float throttle)
    {
        c_obj_main& o = car();
        o.m_force[0] = o.m_force[1] = o.m_force[2] = 0;
        o.m_torque = 0;
        g_engine_rpm = 1000;
        g_gear = 0;
        plr_drive_car(g_player_object, 0, throttle, 0);
        return o.m_force[2];
    }
};

// Every state but racing pulls the handbrake whatever the controls say; a
// turbo boost drives at full throttle with 4000 more.
TEST_F(DriveSteps, TheStatesHandbrakeAndTheTurbosFullThrottle)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            frame(1.0f / 60); // the wheels find the road
            ASSERT_GE(car_phys_wheels_on_ground(g_player_object), 2);
            for (int state : {1, 3, 4, 6})
            {
                g_game_state = state;
                g_handbrake = 0;
                plr_drive_step(g_player_object, 100, 0, 0);
                EXPECT_EQ(g_handbrake, 1) << state;
            }
            g_game_state = 0;
            g_handbrake = 0;
            const float full = step_force(100);
            g_turbo_active = 1;
            const float boosted = step_force(30);
            g_turbo_active = 0;
            EXPECT_NEAR(boosted - full, 4000, 1);
        });
}
} // namespace
