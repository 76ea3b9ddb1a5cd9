// A car's wheels, lights, window reflection and police roof lights on the
// demo race: where they are added, how they turn and glow, and when the
// device hides them.
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "game/ai_race.h"
#include "game/anm_main.h"
#include "game/car_data.h"
#include "game/car_light.h"
#include "game/cm_main.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/plr_car.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "tests/game/race_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
class CarParts : public RaceTest
{
  protected:
    // In the test's own process: a started race cannot be started again.
    void start()
    {
        start_race();
        g_hardware_3d = 1;
        g_gfx_alpha_blending = 1;
        // The car stands upright facing +z at the origin.
        D3DMATRIX& w = body().m_world;
        w = D3DMATRIX{};
        w._11 = w._22 = w._33 = w._44 = 1;
    }
    static c_3dobject& part(int car, int i)
    {
        return _d3d_objects[main_objects[car].m_sub_objects[i]];
    }
    static c_3dobject& part(int i) { return part(g_player_object, i); }
    static int player_car_type()
    {
        char name[32];
        std::snprintf(name, sizeof name, "RACER_%d", g_player_car);
        return vehicle_data_get(g_vehicle_data, name).CarType;
    }
    // The active camera looks along (x, y, z).
    static void camera_looks(float x, float y, float z)
    {
        c_camera& c = cameras[g_camera_slots[g_active_camera_slot]];
        c.m_orientation._31 = x, c.m_orientation._32 = y, c.m_orientation._33 = z;
    }
    // The depth of the wheel mesh below its axle.
    static float wheel_radius()
    {
        const t_bounding_box& b = _d3d_mesh_ptr[obj3d_mesh(car().m_sub_objects[0])].m_bbox;
        float low = 0;
        for (const D3DVECTOR& c : b.m_corners)
            low = std::min(low, c.y);
        return -low;
    }
};

// The player's car carries four wheels (front pair first, -x before +x), two
// head lights turned to face forward, two tail lights and the window, placed
// as "car_cfg.ini" has them for its car type.
TEST_F(CarParts, ThePartsStandWhereTheCarsTypeHasThem)
{
    race_run::in_own_process(
        [&]
        {
            start();
            ASSERT_EQ(car().m_sub_object_count, 9);
            const t_car_positions w = car_read_wheel_positions(player_car_type());
            const t_car_positions l = car_read_light_positions(player_car_type());
            ASSERT_GT(w.front.z, 0);
            ASSERT_GT(w.front.x, 0);
            const D3DVECTOR at[8] = {
                {-w.front.x, w.front.y, w.front.z}, {w.front.x, w.front.y, w.front.z},
                {-w.rear.x, w.rear.y, w.rear.z},    {w.rear.x, w.rear.y, w.rear.z},
                {-l.front.x, l.front.y, l.front.z}, {l.front.x, l.front.y, l.front.z},
                {-l.rear.x, l.rear.y, l.rear.z},    {l.rear.x, l.rear.y, l.rear.z}};
            const int frame[9] = {1, 1, 1, 1, 3, 3, 4, 4, -1};
            for (int i = 0; i < 8; ++i)
            {
                EXPECT_FLOAT_EQ(part(i).m_position.x, at[i].x) << "part " << i;
                EXPECT_FLOAT_EQ(part(i).m_position.y, at[i].y) << "part " << i;
                EXPECT_FLOAT_EQ(part(i).m_position.z, at[i].z) << "part " << i;
                EXPECT_EQ(part(i).m_frame, frame[i]) << "part " << i;
                EXPECT_EQ(part(i).m_blend_mode, i < 4 ? 0 : 2) << "part " << i;
            }
            EXPECT_FLOAT_EQ(part(4).m_rotation[1], 2048);
            EXPECT_FLOAT_EQ(part(6).m_rotation[1], 0);
            EXPECT_EQ(part(CAR_SUB_WINDOW).m_blend_mode, 1);
        });
}

// The wheels turn by the distance the car covers, backwards when it
// reverses; the front pair steers with the player's steering, or with a
// racer's turn rate up to a limit; the rear pair never steers.
TEST_F(CarParts, WheelsRollWithTheSpeedAndTheFrontPairSteers)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const float r = wheel_radius();
            ASSERT_GT(r, 0);
            g_timer.m_elapsed = 0.05f;
            for (float speed : {20.0f, -8.0f})
            {
                car().m_velocity[2] = speed;
                float before[4];
                for (int i = 0; i < 4; ++i)
                    before[i] = part(i).m_rotation[0];
                car_update_player_wheels(g_player_object);
                const float turn = -0.05f * (4096 / (2 * r)) * speed;
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(part(i).m_rotation[0] - before[i], turn, 0.01f)
                        << "wheel " << i << " at " << speed;
            }
            car().m_velocity[2] = 0;
            struct
            {
                float steer, angle;
            } const player[] = {{0, 0}, {60, -204.8f}, {-100, 341.333f}};
            for (const auto& c : player)
            {
                g_player_steer = c.steer;
                car_update_player_wheels(g_player_object);
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(part(i).m_rotation[1], i < 2 ? c.angle : 0, 0.01f)
                        << "wheel " << i << " steer " << c.steer;
            }
            struct
            {
                float rate, angle;
            } const racer[] = {{0.5f, 200}, {2, 500}, {-1, -400}, {-3, -500}};
            for (const auto& c : racer)
            {
                car().m_angular_velocity[1] = c.rate;
                car_update_racer_wheels(g_player_object);
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(part(i).m_rotation[1], i < 2 ? c.angle : 0, 0.01f)
                        << "wheel " << i << " rate " << c.rate;
            }
        });
}

// A light glows only when it faces the camera, from 60 percent on: full
// (1.4) head-on, nothing side-on or from behind. The head lights face the
// car's forward axis, the tail lights its back.
TEST_F(CarParts, LightsGlowByHowSquarelyTheyFaceTheCamera)
{
    race_run::in_own_process(
        [&]
        {
            start();
            struct
            {
                float cx, cz; // the camera's view direction
                float front, rear;
            } const cases[] = {
                {0, -1, 1.4f, 0},    // in front of the car, looking at it
                {0, 1, 0, 1.4f},     // behind it
                {1, 0, 0, 0},        // side-on
                {0.8f, -0.6f, 0, 0}, // 60 percent: not yet
                {0.6f, -0.8f, 0.7f, 0}, {-0.6f, 0.8f, 0, 0.7f},
            };
            for (const auto& c : cases)
            {
                camera_looks(c.cx, 0, c.cz);
                car_update_lights(g_player_object, 1);
                for (int i = 4; i < 8; ++i)
                {
                    const float g = i < 6 ? c.front : c.rear;
                    const c_3dobject& l = part(i);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(l.m_scale[k], g, 1e-4f)
                            << "light " << i << " camera " << c.cx << ", " << c.cz;
                    EXPECT_NEAR(l.m_rotation[2], 1500 * g, 0.2f) << "light " << i;
                }
            }
            // A car turned half a turn shows its tail lights to the camera
            // in front of where it faced.
            body().m_world._11 = body().m_world._33 = -1;
            camera_looks(0, 0, -1);
            car_update_lights(g_player_object, 1);
            EXPECT_NEAR(part(4).m_scale[0], 0, 1e-4f);
            EXPECT_NEAR(part(6).m_scale[0], 1.4f, 1e-4f);
        });
}

// The lights, the roof lights and the window reflection are shown only where
// blended sub-objects can be drawn: alpha blending on the hardware renderer.
// The tail lights follow the caller's flag, the head lights stay on.
TEST_F(CarParts, BlendedPartsShowOnlyWithAlphaBlendingOnTheHardwareRenderer)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int cop = rceng_add_mesh_object(0, 0, 0, 0, 0, 0, obj3d_mesh(car().m_object3d),
                                                  -1, nullptr, nullptr, 0, 0);
            car_init_cop_lights(cop);
            struct
            {
                int hardware, alpha, flag;
                bool head, tail, window;
            } const cases[] = {
                {1, 1, 1, true, true, true},    {1, 1, 0, true, false, true},
                {0, 1, 1, false, false, false}, {1, 0, 1, false, false, false},
                {0, 0, 1, false, false, false},
            };
            for (const auto& c : cases)
            {
                g_hardware_3d = c.hardware;
                g_gfx_alpha_blending = c.alpha;
                for (int i = 0; i < 9; ++i)
                    part(i).m_visible = 1;
                car_update_player_wheels_and_lights(g_player_object, c.flag);
                car_set_cop_lights(cop, c.flag);
                const std::string where = "hardware " + std::to_string(c.hardware) + " alpha " +
                                          std::to_string(c.alpha) + " flag " +
                                          std::to_string(c.flag);
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(part(i).m_visible, 1) << "wheel " << i << ", " << where;
                for (int i = 4; i < 6; ++i)
                    EXPECT_EQ(part(i).m_visible != 0, c.head) << "light " << i << ", " << where;
                for (int i = 6; i < 8; ++i)
                    EXPECT_EQ(part(i).m_visible != 0, c.tail) << "light " << i << ", " << where;
                EXPECT_EQ(part(CAR_SUB_WINDOW).m_visible != 0, c.window) << where;
                for (int i = 0; i < 2; ++i)
                    EXPECT_EQ(part(cop, i).m_visible != 0, c.tail) << "roof " << i << ", " << where;
            }
        });
}

// In the race's frames the player's tail lights show only with the keyboard
// scheme, which turns them on; with a joystick or a wheel they stay hidden.
TEST_F(CarParts, ThePlayersTailLightsShowWithTheKeyboardScheme)
{
    race_run::in_own_process(
        [&]
        {
            start();
            g_player_car_free = 1;
            g_player_input_on = 1;
            struct
            {
                int device;
                bool tail;
            } const cases[] = {
                {INPUT_JOYSTICK, false},
                {INPUT_STEERING_WHEEL, false},
                {INPUT_KEYBOARD, true},
            };
            for (const auto& c : cases)
            {
                g_player_lights = 0;
                g_input_device = c.device;
                for (int f = 0; f < 3; ++f)
                    frame(1.0f / 60);
                for (int i = 6; i < 8; ++i)
                    EXPECT_EQ(part(i).m_visible != 0, c.tail) << "device " << c.device;
                EXPECT_NE(part(4).m_visible, 0) << "device " << c.device;
            }
            g_input_device = INPUT_NONE;
        });
}

// The police roof lights: "COPLIGHTS" frames 0 and 1 above the car, half a
// turn apart, each turning by 6000 a second, and glowing when their beam
// points along the camera's view, either way.
TEST_F(CarParts, RoofLightsTurnHalfATurnApartAndGlowAlongTheView)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int cop = rceng_add_mesh_object(0, 0, 0, 0, 0, 0, obj3d_mesh(car().m_object3d),
                                                  -1, nullptr, nullptr, 0, 0);
            _d3d_objects[main_objects[cop].m_object3d].m_world = body().m_world;
            car_init_cop_lights(cop);
            ASSERT_EQ(main_objects[cop].m_sub_object_count, 2);
            const int lights = g_anim_system.find_anim_name_index("COPLIGHTS");
            const float a = part(cop, 1).m_rotation[1];
            EXPECT_GE(a, 1024);
            EXPECT_LT(a, 2048);
            EXPECT_FLOAT_EQ(part(cop, 0).m_rotation[1], 2048 + a);
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_EQ(part(cop, i).m_anim, lights);
                EXPECT_EQ(part(cop, i).m_frame, i);
                EXPECT_EQ(part(cop, i).m_blend_mode, 2);
                EXPECT_FLOAT_EQ(part(cop, i).m_position.x, i == 0 ? -3.2f : 3.2f);
                EXPECT_FLOAT_EQ(part(cop, i).m_position.y, 15.0f);
                EXPECT_FLOAT_EQ(part(cop, i).m_position.z, -2.8f);
            }
            g_timer.m_elapsed = 0.1f;
            car_set_cop_lights(cop, 1);
            EXPECT_FLOAT_EQ(part(cop, 1).m_rotation[1], a + 600);
            EXPECT_FLOAT_EQ(part(cop, 0).m_rotation[1], 2048 + a + 600);

            g_timer.m_elapsed = 0.0001f; // too short a frame to turn them
            struct
            {
                float heading, cx, cz, glow;
            } const cases[] = {
                {0, 0, 1, 4.8f},
                {0, 0, -1, 4.8f},
                {1024, 0, 1, 0},
                {1024, 1, 0, 4.8f},
                {512, 0, 1, (std::sqrt(0.5f) - 0.6f) * 12},
            };
            for (const auto& c : cases)
            {
                part(cop, 1).m_rotation[1] = c.heading;
                part(cop, 0).m_rotation[1] = c.heading + 2048;
                camera_looks(c.cx, 0, c.cz);
                car_set_cop_lights(cop, 1);
                for (int i = 0; i < 2; ++i)
                    EXPECT_NEAR(part(cop, i).m_scale[0], c.glow, 1e-3f)
                        << "roof " << i << " heading " << c.heading << " camera " << c.cx << ", "
                        << c.cz;
            }
        });
}

// The player's window mirrors the world: its texture follows the car's
// position and turns with it, so the reflection slides as the car drives.
// Other cars keep the window's own coordinates, scaled into 0 to 1.
TEST_F(CarParts, ThePlayersWindowReflectionFollowsThePositionAndTheHeading)
{
    race_run::in_own_process(
        [&]
        {
            start();
            c_mesh& m = _d3d_mesh_ptr[part(CAR_SUB_WINDOW).m_mesh];
            ASSERT_EQ(m.m_type, MESH_TYPE_LVERTEX);
            float mx = 0, mz = 0;
            for (const D3DVECTOR& c : m.m_bbox.m_corners)
                mx = std::max(mx, c.x), mz = std::max(mz, c.z);
            ASSERT_GT(mx, 0);
            ASSERT_GT(mz, 0);
            body().m_position = D3DVECTOR{3000, 0, -1500};
            for (float turn : {1.0f, -1.0f})
            {
                body().m_world._11 = body().m_world._33 = turn;
                car_update_reflection(g_player_object);
                for (int i = 0; i < m.m_lvertex_count; ++i)
                {
                    const D3DLVERTEX& v = m.m_lvertices[i];
                    EXPECT_NEAR(v.tu, (turn * v.x / mx + 1) * 0.5f + 0.4f, 1e-4f) << i;
                    EXPECT_NEAR(v.tv, (turn * v.z / mz + 1) * 0.5f - 0.2f, 1e-4f) << i;
                }
            }
            const int other = g_racers[0].m_object;
            ASSERT_GE(other, 0);
            ASSERT_NE(other, g_player_object);
            const c_mesh& w = _d3d_mesh_ptr[part(other, CAR_SUB_WINDOW).m_mesh];
            ASSERT_NE(&w, &m);
            float u = 0, v = 0;
            for (int i = 0; i < w.m_lvertex_count; ++i)
                u = std::max(u, w.m_lvertices[i].tu), v = std::max(v, w.m_lvertices[i].tv);
            car_update_reflection(other);
            float u2 = 0, v2 = 0;
            for (int i = 0; i < w.m_lvertex_count; ++i)
                u2 = std::max(u2, w.m_lvertices[i].tu), v2 = std::max(v2, w.m_lvertices[i].tv);
            EXPECT_FLOAT_EQ(u, 1);
            EXPECT_FLOAT_EQ(v, 1);
            EXPECT_FLOAT_EQ(u2, 1);
            EXPECT_FLOAT_EQ(v2, 1);

            // A window whose coordinates run to 4 and 2 is scaled back to 1,
            // in the car's own copy of the mesh.
            const int frame = frame3d_ptr[anim_frame_slot(body().m_anim, 2)].mesh;
            c_mesh& shared = _d3d_mesh_ptr[frame];
            ASSERT_EQ(shared.m_type, MESH_TYPE_LVERTEX);
            float su = 0, sv = 0;
            for (int i = 0; i < shared.m_lvertex_count; ++i)
            {
                shared.m_lvertices[i].tu *= 4, shared.m_lvertices[i].tv *= 2;
                su = std::max(su, shared.m_lvertices[i].tu);
                sv = std::max(sv, shared.m_lvertices[i].tv);
            }
            ASSERT_GT(su, 1);
            ASSERT_GT(sv, 1);
            const int fresh = rceng_add_mesh_object(0, 0, 0, 0, 0, 0, obj3d_mesh(car().m_object3d),
                                                    -1, nullptr, nullptr, 0, 0);
            _d3d_objects[main_objects[fresh].m_object3d].m_anim = body().m_anim;
            car_add_reflection(0, fresh);
            const c_mesh& own = _d3d_mesh_ptr[part(fresh, 0).m_mesh];
            ASSERT_NE(&own, &shared);
            ASSERT_EQ(own.m_lvertex_count, shared.m_lvertex_count);
            for (int i = 0; i < own.m_lvertex_count; ++i)
            {
                EXPECT_FLOAT_EQ(own.m_lvertices[i].tu, shared.m_lvertices[i].tu / su) << i;
                EXPECT_FLOAT_EQ(own.m_lvertices[i].tv, shared.m_lvertices[i].tv / sv) << i;
            }
        });
}

// A car type that "car_cfg.ini" lacks, a body animation without the frames
// and a car without the sub-objects end the program with their texts; a
// traffic car's type only needs its light positions.
TEST_F(CarParts, MissingPositionsFramesAndPartsEndTheProgram)
{
    race_run::in_own_process(
        [&]
        {
            start();
            write_file("car_cfg.ini", "[WHEEL_POSITIONS]\n0=1,2,3,4,5,6\n3=1,2,3,4,5\n"
                                      "[LIGHT_POSITIONS]\n0=1,2,3,4,5,6\n4=1,2,3,4,5,6\n"
                                      "5=1,2,3,4,5,6,7\n");
            const int p = g_player_object;
            EXPECT_EXIT(car_add_wheels(-1, p), testing::ExitedWithCode(1),
                        "Illegal car type \\(-1\\)");
            EXPECT_EXIT(car_add_wheels(4, p), testing::ExitedWithCode(1),
                        "\\(car_cfg.ini\\) .*: No valid ini settings for cartype 4");
            EXPECT_EXIT(car_add_wheels(3, p), testing::ExitedWithCode(1),
                        "Not the right number of args \\(wheels or lights\\) for cartype 3");
            EXPECT_EXIT(car_add_lights(5, p), testing::ExitedWithCode(1),
                        "Not the right number of wheel-args for cartype 5");
            EXPECT_EXIT(car_add_lights(3, p), testing::ExitedWithCode(1),
                        "No valid ini settings for cartype 3");
            // A body of one frame: no wheels; of three: no lights.
            const int bare = rceng_add_mesh_object(0, 0, 0, 0, 0, 0, obj3d_mesh(car().m_object3d),
                                                   -1, nullptr, nullptr, 0, 0);
            const int reflect = g_anim_system.find_anim_name_index("CAR_REFLECT");
            ASSERT_EQ(anims3d_ptr[reflect].frame_count, 1);
            _d3d_objects[main_objects[bare].m_object3d].m_anim = reflect;
            EXPECT_EXIT(car_add_wheels(0, bare), testing::ExitedWithCode(1),
                        "car type \\(0\\) doesn't have wheels");
            EXPECT_EXIT(car_add_lights(0, bare), testing::ExitedWithCode(1),
                        "car type \\(0\\) doesn't have front lights");
            EXPECT_EXIT(car_add_reflection(0, bare), testing::ExitedWithCode(1),
                        "car type \\(0\\) doesn't have a window");
            // The body of a traffic type takes lights without wheel positions.
            const int traffic = rceng_add_mesh_object(
                0, 0, 0, 0, 0, 0, obj3d_mesh(car().m_object3d), -1, nullptr, nullptr, 0, 0);
            _d3d_objects[main_objects[traffic].m_object3d].m_anim = body().m_anim;
            car_add_lights(4, traffic);
            EXPECT_EQ(main_objects[traffic].m_sub_object_count, 4);
            EXPECT_EXIT(car_update_player_wheels(bare), testing::ExitedWithCode(1),
                        "object \\([0-9]+\\) doesn't have wheel subobjects");
            EXPECT_EXIT(car_update_lights(traffic, 1), testing::ExitedWithCode(1),
                        "object \\([0-9]+\\) doesn't have lights subobjects");
            EXPECT_EXIT(car_update_reflection(traffic), testing::ExitedWithCode(1),
                        "object \\([0-9]+\\) doesn't have window subobject");
            EXPECT_EXIT(car_set_cop_lights(bare, 1), testing::ExitedWithCode(1),
                        "object \\([0-9]+\\) doesn't have lights subobjects");
            car_set_front_lights(traffic, 1); // its four lights are enough
        });
}
} // namespace
