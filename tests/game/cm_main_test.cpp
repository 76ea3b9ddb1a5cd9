// The game cameras over a player car (main object 0 on 3D object 1), and
// the road view on the demo stage while there is no car.
#include "game/cm_main.h"
#include "game/input.h"
#include "game/ev_main.h"

#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/rd_main.h"
#include "game/gfx_sky.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/app.h"
#include "platform/core/backend.h"
#include "platform/core/keys.h"
#include "tests/common/temp_dir.h"
#include "tests/common/expect_vector.h"

#include <gtest/gtest.h>

namespace
{
c_camera& slot(int s)
{
    return cameras[g_camera_slots[s]];
}

class GameCameras : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        plat::start_headless();
        math3d_init(4096);
        _d3d_objects.alloc(2);
        for (int i = 0; i < 2; ++i)
            matrix_identity(_d3d_objects[_d3d_objects.get_new()].m_world);
        _d3d_objects[1].m_position = {0, 0, 100};
        main_objects.alloc(2);
        main_objects.get_new();
        main_objects[0].m_object3d = 1;
        main_objects[0].m_chunk = 7;
        g_player_object = 0;
        g_game_state = 0;
        g_tweak_mode = 0;         // tweak mode reads the cameras from "game.ini"
        plat::release_all_keys(); // a key an earlier test held would move the cameras
        // A still mouse: the free camera turns by the mouse's last motion.
        get_mouse_input()->init(nullptr, 0);
        get_mouse_input()->read();
        init_game_cameras();
    }
    void TearDown() override
    {
        g_player_object = -1;
        g_tweak_mode = 0;
        main_objects.delete_array();
        _d3d_objects.delete_array();
        TempDirTest::TearDown();
    }
    static void tap(int key)
    {
        plat::set_key(key, true);
        handle_game_cameras();
        plat::set_key(key, false);
    }
};

TEST_F(GameCameras, InitLocksThePlayerCameraOnTheCar)
{
    const int order[CAM_SLOTS] = {0, 1, -1, 4, 5, 8, 6, 7, 2, 3}; // camera of each slot
    for (int s = 0; s < CAM_SLOTS; ++s)
        if (order[s] >= 0)
        {
            EXPECT_EQ(g_camera_slots[s], order[s]) << "slot " << s;
        }
    EXPECT_EQ(g_active_camera_slot, 0);
    EXPECT_EQ(g_active_camera_chunk, 7);
    EXPECT_EQ(g_camera_slots[CAM_SLOTS], 7);
    EXPECT_EQ(get_player_camera_mode(), 1);
    EXPECT_EQ(g_camera_object, 0);
    const c_camera& cam = slot(0);
    EXPECT_EQ(cam.m_position_lock_object, 1);
    expect_vector(cam.m_position_lock_offset, 0, 25, -60, 1e-3f);
    EXPECT_EQ(cam.m_target_lock_object, 1);
    expect_vector(cam.m_target_lock_offset, 0, 10, 0, 1e-3f);
    EXPECT_EQ(cam.m_dampening, 1);
    EXPECT_EQ(cam.m_use_orientation_up, 0);
}

TEST_F(GameCameras, ChangingTheActiveSlot)
{
    main_objects[0].m_chunk = 9;
    g_camera_slots[CAM_SLOTS + 3] = 2;
    change_active_camera(2); // never set up: the player camera, chunks kept
    EXPECT_EQ(g_active_camera_slot, 0);
    EXPECT_EQ(g_active_camera_chunk, 7);
    EXPECT_EQ(g_camera_slots[CAM_SLOTS + 3], 2);
    slot(5).m_use_orientation_up = 1;
    change_active_camera(5);
    EXPECT_EQ(g_active_camera_slot, 5);
    EXPECT_EQ(g_camera_slots[CAM_SLOTS + 5], 9);
    EXPECT_EQ(g_active_camera_chunk, 9);
    EXPECT_EQ(slot(5).m_use_orientation_up, 0);
    EXPECT_EXIT(change_active_camera(10), testing::ExitedWithCode(1),
                "illegal camera index\\(10\\) max. \\(9\\)");
    EXPECT_EXIT(change_active_camera(-1), testing::ExitedWithCode(1),
                "illegal camera index\\(-1\\) max. \\(9\\)");
}

TEST_F(GameCameras, EachModeSetsOffsetTargetRollBodyAndDampening)
{
    struct Row
    {
        int mode;
        float x, y, z;
        int target, roll, body, dampening; // dampening -1: as it was
    };
    const Row rows[] = {
        {0, 0, 25, -100, 1, 0, 1, 1},  {1, 0, 25, -60, 1, 0, 1, 1},   {2, 0, 38, -55, 1, 0, 1, 1},
        {3, 0, 15.5f, -1, 0, 1, 0, 0}, {4, 25, 15, -50, 0, 0, 1, 0},  {5, 0, 23, 55, 1, 0, 1, -1},
        {6, -30, 15, 60, 1, 0, 1, -1}, {7, 25, 15, -50, 1, 0, 1, -1}, {8, -20, 9, -30, 1, 0, 1, -1},
        {10, 0, 45, -55, 1, 0, 1, 1},
    };
    for (int before : {0, 1})
        for (const Row& r : rows)
        {
            SCOPED_TRACE(testing::Message() << "mode " << r.mode << " dampening before " << before);
            set_player_camera_mode(3); // hides the body, target released, roll on
            c_camera& cam = slot(0);
            if (before)
                cam.enable_dampening(0.5f);
            else
                cam.disable_dampening();
            change_active_camera(5);
            set_player_camera_mode(r.mode);
            EXPECT_EQ(get_player_camera_mode(), r.mode);
            EXPECT_EQ(g_active_camera_slot, 0);
            expect_vector(cam.m_position_lock_offset, r.x, r.y, r.z, 1e-3f);
            EXPECT_EQ(cam.m_position_lock_object, 1);
            EXPECT_EQ(cam.m_target_lock, r.target);
            if (r.target) expect_vector(cam.m_target_lock_offset, 0, 10, 0, 1e-3f);
            EXPECT_EQ(cam.m_use_orientation_up, r.roll);
            EXPECT_EQ(main_objects[0].m_draw, r.body);
            EXPECT_EQ(cam.m_dampening, r.dampening < 0 ? before : r.dampening);
            if (r.dampening == 1)
            {
                EXPECT_FLOAT_EQ(cam.m_dampening_factor, 0.245f);
            }
        }
}

TEST_F(GameCameras, RearViewLastsWhileKeyThreeIsHeld)
{
    for (int mode : {0, 2, 1})
    {
        SCOPED_TRACE(mode);
        set_player_camera_mode(mode);
        plat::set_key('3', true);
        handle_game_cameras();
        handle_game_cameras();
        EXPECT_EQ(get_player_camera_mode(), 5);
        plat::set_key('3', false);
        handle_game_cameras();
        EXPECT_EQ(get_player_camera_mode(), mode);
    }
}

TEST_F(GameCameras, NumberKeysActOnlyWhileRacing)
{
    const int keys[][2] = {{'2', 3}, {'4', 0}, {'1', 1}};
    for (int state : {1, 3, 6})
    {
        g_game_state = state;
        for (const auto& k : keys)
        {
            tap(k[0]);
            EXPECT_EQ(get_player_camera_mode(), 1) << "state " << state << " key " << char(k[0]);
        }
    }
    // The race starts frames later: a tap nobody read has gone by then.
    plat::present_frame(plat::FrameView{});
    plat::present_frame(plat::FrameView{});
    g_game_state = 0;
    for (const auto& k : keys)
    {
        tap(k[0]);
        EXPECT_EQ(get_player_camera_mode(), k[1]) << char(k[0]);
    }
    tap('5'); // a developer key: nothing outside tweak mode
    EXPECT_EQ(get_player_camera_mode(), 1);
}

TEST_F(GameCameras, TheFreeCameraKeepsTheCopiedView)
{
    handle_game_cameras();
    const D3DVECTOR p = slot(0).m_position;
    set_player_camera_mode(9);
    EXPECT_EQ(g_active_camera_slot, CAM_FREE);
    const c_camera& free = slot(CAM_FREE);
    EXPECT_EQ(free.m_position_lock, 0);
    EXPECT_EQ(free.m_target_lock, 0);
    EXPECT_EQ(free.m_use_orientation_up, 1);
    handle_game_cameras(); // attached to the car, which has not moved
    expect_vector(free.m_position, p.x, p.y, p.z, 1e-3f);
    // Attached, it moves with the car.
    _d3d_objects[1].m_position.x += 10;
    handle_game_cameras();
    expect_vector(free.m_position, p.x + 10, p.y, p.z, 1e-3f);
}

// The software screens scroll the sky picture by the camera's heading: a
// camera turning steadily to the left (anticlockwise seen from above) moves
// the picture steadily to the right, as it moves the scenery, and a full
// turn scrolls it once round.
TEST_F(GameCameras, ASteadyTurnScrollsTheSkyOneWayAndAFullTurnOnce)
{
    t_moving_sky& s = g_moving_sky;
    s = t_moving_sky{};
    s.m_width = 1280;
    s.m_view_width = 640;
    s.m_band_height = 320;
    s.m_initialised = 1;
    change_active_camera(CAM_ANY);
    c_camera& cam = slot(CAM_ANY);
    cam.m_position = {0, 0, 100};
    cam.m_target_lock = 1; // on a point of the world
    cam.m_target_lock_object = -1;
    constexpr int steps = 64;
    int previous = -1, scrolled = 0;
    for (int i = 0; i <= steps; ++i)
    {
        // From looking along +z (a quarter turn on from +x) to the left.
        const float a = k_math_pi / 2 + 2 * k_math_pi * static_cast<float>(i) / steps;
        cam.m_target_lock_offset = {100 * std::cos(a), 0, 100 + 100 * std::sin(a)};
        handle_game_cameras();
        if (previous >= 0)
        {
            const int step = (previous - s.m_scroll + s.m_width) % s.m_width;
            EXPECT_NEAR(step, s.m_width / steps, 2) << "step " << i;
            scrolled += step;
        }
        previous = s.m_scroll;
    }
    EXPECT_NEAR(scrolled, s.m_width, steps / 8);
    s = t_moving_sky{};
}

TEST_F(GameCameras, TweakModeStoresAndRestoresTheFreeCamera)
{
    write_file("game.ini", "[CAMS]\n0=1.0\n1=0.5\n2=2.0\n3=64\n4=0,0,0\n5=1,0,0,0\n6=0,1,0,0\n"
                           "7=0,0,1,0\n8=0,0,0,1\n");
    g_tweak_mode = 1;
    init_game_cameras();
    EXPECT_FLOAT_EQ(g_camera_steps[2], 2.0f);
    set_player_camera_mode(9);
    c_camera& free = slot(CAM_FREE);
    plat::set_key('I', true); // forward by the move step
    handle_game_cameras();
    plat::set_key('I', false);
    plat::set_key(plat::vk::HOME, true); // turned about y by 64 units
    handle_game_cameras();
    plat::set_key(plat::vk::HOME, false);
    const D3DVECTOR p = free.m_position;
    const D3DMATRIX o = free.m_orientation;
    tap('T');
    tap('U');
    handle_game_cameras(); // U released: detached, the camera stays where it is
    _d3d_objects[1].m_position.x += 10;
    handle_game_cameras();
    expect_vector(free.m_position, p.x, p.y, p.z, 1e-3f);
    tap('J');
    tap(plat::vk::END);
    EXPECT_GT(std::abs(free.m_position.x - p.x), 1.0f);
    tap('R');
    expect_vector(free.m_position, p.x, p.y, p.z, 1e-3f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(free.m_orientation.m[r][c], o.m[r][c], 1e-3) << r << "," << c;
}

TEST_F(GameCameras, TweakModeEditsThePlayerCameraOffset)
{
    write_file("game.ini", "[CAMS]\n0=1.0\n1=0.5\n2=2.0\n3=64\n4=1,2,3\n");
    g_tweak_mode = 1;
    init_game_cameras();
    tap('A');
    expect_vector(slot(0).get_position_lock_offset(), 0, 26, -60, 1e-3f);
    tap('I');
    expect_vector(slot(0).get_position_lock_offset(), 0, 39, -90, 1e-3f);
    tap('R');
    expect_vector(slot(0).get_position_lock_offset(), 1, 2, 3, 1e-3f);
    // A camera placed by hand has no offset to edit.
    slot(CAM_FINISH).set_position(0, 50, 0);
    change_active_camera(CAM_FINISH);
    tap('A');
    expect_vector(slot(CAM_FINISH).m_position, 0, 50, 0, 1e-3f);
}

TEST_F(GameCameras, BadCamsSettingsAreFatal)
{
    g_tweak_mode = 1;
    const char* cases[][2] = {
        {"[CAMS]\n0=1\n1=1\n3=1\n", "No \\(valid\\) ini settings for Cameras"},
        {"[CAMS]\n0=1\n1=\n2=1\n3=1\n", "No \\(valid\\) ini settings for Cameras"},
        {"[CAMS]\n0=1\n1=x\n2=1\n3=1\n", "Not the right number of args for cameras"},
        {"[CAMS]\n0=1\n1=1,2\n2=1\n3=1\n", "Not the right number of args for cameras"},
    };
    for (const auto& c : cases)
    {
        write_file("game.ini", c[0]);
        EXPECT_EXIT(init_game_cameras(), testing::ExitedWithCode(1), c[1]) << c[0];
    }
    for (const char* offset : {"4=1,2\n", "4=1,2,3,4\n"})
    {
        write_file("game.ini", std::string("[CAMS]\n0=1\n1=1\n2=1\n3=1\n") + offset);
        init_game_cameras();
        plat::set_key('R', true);
        EXPECT_EXIT(handle_game_cameras(), testing::ExitedWithCode(1),
                    "Not the right number of args for cameras")
            << offset;
        plat::set_key('R', false);
    }
    // Every row of the free camera is checked, the last three too.
    write_file("game.ini", "[CAMS]\n0=1\n1=1\n2=1\n3=1\n4=0,0,0\n5=1,0,0,0\n6=0,1,0,0\n"
                           "7=0,0,1\n8=0,0,0,1\n");
    init_game_cameras();
    set_player_camera_mode(9);
    plat::set_key('R', true);
    EXPECT_EXIT(handle_game_cameras(), testing::ExitedWithCode(1),
                "Not the right number of args for cameras");
    plat::set_key('R', false);
}

// Without a car the player camera looks along the road from the start chunk.
class RoadView : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        plat::start_headless();
        const std::filesystem::path demo = std::filesystem::path(RARA_DEMO_DIR);
        for (const char* ext : {"cmp", "dmp", "pmp", "rmp", "omp", "INI"})
            std::filesystem::copy_file(demo / (std::string("DEMORING.") + ext),
                                       std::string("DEMORING.") + ext);
        math3d_init(4096);
        rceng_init_engine(10, 0, 1, 3, 2);
        // The stage alone: the track objects of an earlier test's creator are not made.
        rceng_set_track_object_creator(nullptr);
        rceng_set_loading_step_callback(nullptr);
        rceng_load_etappe("DEMORING");
        g_player_object = -1;
        g_start_chunk = 5;
        g_game_state = 0;
        init_game_cameras();
    }
};

TEST_F(RoadView, WithoutACarTheRoadStaysInView)
{
    for (int mode : {-1, 0, 3, 10})
    {
        SCOPED_TRACE(mode);
        if (mode >= 0) set_player_camera_mode(mode);
        handle_game_cameras();
        const c_chunk& c = g_chunks[g_road.m_chunks[5]];
        const c_camera& active = slot(g_active_camera_slot);
        const float vx = active.m_target.x - active.m_position.x;
        const float vz = active.m_target.z - active.m_position.z;
        EXPECT_GT(vx * c.m_direction.x + vz * c.m_direction.z, 0.0f) << "looks along the road";
        EXPECT_GT(slot(0).m_position.y, c.m_position.y);
        EXPECT_NEAR(g_active_camera_chunk, 5, 2);
        EXPECT_EQ(g_camera_slots[CAM_SLOTS], g_active_camera_chunk);
    }
    set_camera_object(-1); // the developer key back to a player without a car
    handle_game_cameras();
    EXPECT_EQ(g_camera_object, -1);
    EXPECT_EQ(slot(0).m_position_lock, 0);
}
} // namespace

namespace
{
// The road trigger's use of the hold action: it runs from one pass of the
// trigger (start while not held) to the next (release while held).
TEST(CameraHold, RunsFromOnePassOfTheTriggerToTheNext)
{
    init_game_actions();
    g_camera_hold_held = 0, g_camera_hold_release = 0;
    start_game_action(GA_CAMERA_HOLD, hold_action_start, hold_action_poll, hold_action_end);
    EXPECT_EQ(g_camera_hold_held, 1);
    handle_game_actions();
    handle_game_actions();
    EXPECT_EQ(game_action_busy(GA_CAMERA_HOLD), 1);
    g_camera_hold_release = 1; // the second pass
    handle_game_actions();
    EXPECT_EQ(game_action_busy(GA_CAMERA_HOLD), 0);
    EXPECT_EQ(g_camera_hold_held, 0);
    exit_game_actions();
}
} // namespace
