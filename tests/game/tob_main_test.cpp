// Track objects on the demo stage: every placed object is created with its
// type's set-up; the player's car knocks fly-up objects over (a little at a
// walking pace, high into the air at speed), touches flocks and leaves the
// others standing; the traffic light and the blinkers keep their timing.
#include "game/par_main.h"
#include "game/tob_main.h"

#include "engine/obj_main.h"
#include "engine/obj_mstx.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_cops.h"
#include "game/anm_main.h"
#include "game/car_data.h"
#include "game/car_list.h"
#include "game/gfx_dash.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/plr_car.h"
#include "game/skelet2d.h"
#include "game/snd_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/clock.h"
#include "platform/core/process.h"
#include "tests/common/death.h"
#include "tests/game/game3d_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
class TrackObjects : public Game3d
{
  protected:
    void SetUp() override
    {
        Game3d::SetUp();
        // The rest of the demo data: settings, stage, sounds.
        const std::filesystem::path demo = std::filesystem::path(RARA_DEMO_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(demo))
            if (!std::filesystem::exists(entry.path().filename()))
                std::filesystem::copy_file(entry.path(), entry.path().filename());
        plat::clock_set_virtual(true);
        g_skelet2d_settings.sound_on = 0;
        g_skelet2d_settings.music_volume = 0;
        g_music_info.m_count = 1;
        g_music_info.m_index = 0;
        InitSndFxEngine();
        g_etappe = 0, g_league = 0;
        // The stage's police cars take their model from the track's cop names.
        ai_cops_read_cop_names();
        g_vehicle_data.clear();
        vehicle_data_load(g_vehicle_data, "car_cfg.ini", g_league);
        clear_car_list();
        anm_configure();
        anm_load_all();
        g_anim_type_manager.m_NrAnimTypeObjects = 0;
        g_anim_type_manager.anm_load_anim_types("anmtypes.ini");
        // The object table and the texture cache live for a whole run: a
        // test starts them afresh with its fresh texture and mesh tables.
        for (c_mstx_entry& e : g_mstx_table)
            e.m_mesh = -1;
        for (auto& p : g_txtcache.m_pipelines)
            p = {};
        rceng_init_engine(2500, get_texture("RW_ROAD.pcx", 1, 1), get_texture("RW_LAND.pcx", 1, 1),
                          get_texture("RW_RAIL.pcx", 1, 1), get_texture("RW_EXTRA.pcx", 1, 1));
        rceng_set_draw_mode(1);
        init_track_object_types();
        set_log_output(0, 1);
        rceng_set_track_object_creator(tob_create_track_object);
        rceng_load_etappe("DEMORING");
        set_log_output(0, 0);
        placed = main_objects.m_size - count_free();
        g_timer.m_elapsed = 1.0f / 60.0f;
        g_player_object = -1;
        g_speed_cameras_destroyed = 0;
        g_hud_message = -1;
        // The launch factors are random: every test draws the same ones,
        // whatever the stage load drew before.
        plat::srand(1);
    }
    void TearDown() override
    {
        g_player_object = -1;
        // A knocked object's particles use this test's animations.
        DeleteParticleSystems();
        ExitSndFxEngine();
        g_anim_system.animsys_exit();
        Game3d::TearDown();
    }
    static int count_free()
    {
        int n = 0;
        for (int i = 0; i < main_objects.m_size; ++i)
            n += !main_objects.m_used[i];
        return n;
    }
    // One more object of the type, as the stage would place it: on chunk
    // `chunk` at `lateral` units along its side vector, facing along the road.
    static int place(int type, const char* name, int chunk, float lateral)
    {
        const c_chunk& c = g_chunks[g_road.m_chunks[chunk]];
        const D3DVECTOR& d = c.m_direction;
        const float x = c.m_position.x + c.m_side.x * lateral + d.x * 40;
        const float z = c.m_position.z + c.m_side.z * lateral + d.z * 40;
        const float heading = std::atan2(d.z, d.x) - 3.14159265f / 2;
        char n[32], path[64];
        std::snprintf(n, sizeof n, "%s", name);
        std::snprintf(path, sizeof path, "DEMORING.omp");
        tob_create_track_object(type, n, path, 0, -heading * 57.29578f, 0, x, 0, z, -1, chunk, 1);
        return last_object();
    }
    static int last_object()
    {
        for (int i = main_objects.m_size - 1; i >= 0; --i)
            if (main_objects.m_used[i]) return i;
        return -1;
    }
    // The player's car, standing on the object and heading along the road
    // at `speed` m/s.
    int drive_into(int object, float speed)
    {
        const c_3dobject& o = _d3d_objects[main_objects[object].m_object3d];
        const int anim = g_anim_system.find_anim_name_index("CAR_0");
        car = rceng_add_anim_object(o.m_position.x, 0, o.m_position.z, 0, o.m_rotation[1], 0, anim,
                                    0, nullptr, nullptr, 0, 0);
        main_objects[car].m_chunk = main_objects[car].m_previous_chunk =
            main_objects[object].m_chunk;
        main_objects[car].m_velocity[2] = speed;
        g_player_object = car;
        return car;
    }
    // Far away along x: the touch tests look at the ground plane only.
    void car_away() { _d3d_objects[main_objects[car].m_object3d].m_position.x += 1000; }
    static void frame(int object)
    {
        if (main_objects[object].m_object_handler) main_objects[object].m_object_handler(object);
    }

    int placed = 0;
    int car = -1;
};

TEST_F(TrackObjects, EveryPlacedObjectIsCreatedWithItsSetUp)
{
    const std::string log = read_file("debug.txt");
    const auto count = [&](const std::string& text)
    {
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    ASSERT_GT(placed, 30);
    EXPECT_NE(log.find("Currently loaded objects: " + std::to_string(placed) + " of " +
                       std::to_string(placed) + "\n"),
              std::string::npos);
    EXPECT_EQ(count("Object created succesfully\n"), placed);
    EXPECT_EQ(count("track object "), 0);
    EXPECT_GT(count("based on 3D anim\n"), 5);
    EXPECT_EQ(count("init_ot_start_anim\n"), 1);
    EXPECT_EQ(count("init_ot_animation\n"), 3); // the sign, the beacon, the windmill
    EXPECT_NE(log.find("Loading start anim= [STARTLICHT]\n"), std::string::npos);
    EXPECT_EQ(g_start_anim_state, 0);
    EXPECT_EQ(g_anim_type_manager.m_NrAnimTypeObjects, 4);
    EXPECT_TRUE(g_txtcache.is_filled(0));
    EXPECT_TRUE(g_txtcache.is_filled(1));
    // The second object of the cache's second pipeline takes the cache's path;
    // the demo's (the hoarding in the cones' texture, loaded as a whole for
    // the cones) is refused and keeps its own picture.
    EXPECT_NE(log.find("Cache CACHE_PIPELINE_2 allready filled, loading only to sysmem\n"),
              std::string::npos);
    EXPECT_EQ(count("Added texture to cache CACHE_PIPELINE_2 \n") +
                  count("Texture not added to cache CACHE_PIPELINE_2 \n"),
              1);
    int physics = 0;
    for (const t_physics_entry& e : g_physics_list)
        physics += e.m_in_use;
    // Blocks, the arrow trailer, the trailer, a hoarding, the windmill, bins,
    // the mailbox and the barrel.
    EXPECT_GE(physics, 10);
}

TEST_F(TrackObjects, FlyUpObjectsFallAtLowSpeedAndFlyAndTumbleAtSpeed)
{
    // The launch speed is the car's speed over the object's mass, times a
    // random 0.75 .. 1.25: the fast hit, 12 m/s per unit of mass (48 m/s for
    // a cone), clears the object's own radius in the first frame at any draw.
    const struct
    {
        int type;
        const char* name;
        float mass;
    } types[] = {{2, "PION", 4.0f},
                 {3, "PAAL", 4.2f},
                 {7, "FLITSPAAL", 8.0f},
                 {18, "HEK", 8.0f},
                 {22, "KRANTEN", 3.5f}};
    for (const auto& t : types)
        for (float speed : {3.0f, 12.0f * t.mass})
        {
            SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(speed) + " m/s");
            const int object = place(t.type, t.name, 30, 95);
            c_3dobject& body = _d3d_objects[main_objects[object].m_object3d];
            const float ground = body.m_position.y;
            drive_into(object, speed);
            float highest = ground;
            int flying = 0, frames = 0;
            while (main_objects[object].m_user1 != TOB_AT_REST && frames < 2000)
            {
                frame(object);
                if (frames == 0) car_away(); // one touch launches it
                highest = std::max(highest, body.m_position.y);
                flying += main_objects[object].m_user1 == TOB_FLYING;
                ++frames;
            }
            EXPECT_EQ(main_objects[object].m_user1, TOB_AT_REST);
            if (speed < 10)
            {
                EXPECT_LE(highest - ground, 4.2f) << "it falls: it lands at its ground margin";
                EXPECT_LE(flying, 1);
            }
            else
            {
                EXPECT_GT(highest - ground, 8.0f) << "it flies";
                EXPECT_GT(flying, 5);
            }
            // It lies on its side: one tilt at a quarter turn, the other 0.
            const float x = std::fabs(body.m_rotation[0]), z = std::fabs(body.m_rotation[2]);
            EXPECT_TRUE((x == 1024 && z == 0) || (z == 1024 && x == 0)) << x << " " << z;
            // Down for good.
            for (int i = 0; i < 60; ++i)
                frame(object);
            EXPECT_EQ(main_objects[object].m_user1, TOB_AT_REST);
        }
}

TEST_F(TrackObjects, TheOthersStayWhereTheyStand)
{
    const struct
    {
        int type;
        const char* name;
        bool touch_flock;
    } types[] = {{0, "TREE", false},     {5, "BLOCK", false},      {6, "KNIPPER", false},
                 {19, "AFVALBAK", true}, {20, "BRIEVENBUS", true}, {23, "VOGELBOOM", true},
                 {24, "STRUIK", true},   {21, "TON", false}};
    for (const auto& t : types)
        for (float speed : {3.0f, 30.0f})
        {
            SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(speed) + " m/s");
            const int object = place(t.type, t.name, 40, 150);
            const D3DVECTOR at = _d3d_objects[main_objects[object].m_object3d].m_position;
            drive_into(object, speed);
            frame(object);
            EXPECT_EQ(main_objects[object].m_user1, t.touch_flock ? 1 : 0);
            car_away();
            for (int i = 0; i < 30; ++i)
                frame(object);
            const D3DVECTOR now = _d3d_objects[main_objects[object].m_object3d].m_position;
            EXPECT_EQ(now.x, at.x);
            EXPECT_EQ(now.y, at.y);
            EXPECT_EQ(now.z, at.z);
            EXPECT_EQ(main_objects[object].m_user1, 0); // a touch flock is free again
        }
}

TEST_F(TrackObjects, AKnockedDownSpeedCameraPostStopsTheCamerasOfTheNextTwentyChunks)
{
    auto camera_chunks = []
    {
        int n = 0;
        for (int i = 0; i < g_chunks.m_size; ++i)
            n += g_chunks[i].m_triggers[0] == 1 || g_chunks[i].m_triggers[1] == 1;
        return n;
    };
    const int cameras = camera_chunks();
    ASSERT_GE(cameras, 2);
    const int post = place(TOB_SPEED_CAMERA_POST, "FLITSPAAL", 40, 95);
    drive_into(post, 20);
    frame(post);
    EXPECT_EQ(g_speed_cameras_destroyed, 1);
    EXPECT_EQ(g_hud_message, 51);
    EXPECT_EQ(camera_chunks(), cameras - 1); // the one at chunk 45; not the one further on
    for (int c = 40; c < 60; ++c)
        EXPECT_NE(g_chunks[c].m_triggers[0], 1);
}

TEST_F(TrackObjects, TheTrafficLightAndTheBlinkersKeepTheirTiming)
{
    const int light = place(TOB_TRAFFIC_LIGHT, "VERKLICHT", 90, 128);
    const int blink = place(TOB_BLINK_B, "PIJLWAGEN", 55, 135);
    const c_3dobject& lamp = _d3d_objects[main_objects[light].m_object3d];
    const c_3dobject& arrow = _d3d_objects[main_objects[blink].m_object3d];
    init_track_object_types(); // the shared timers start now
    // Phase and frame from .. to (ms since the timers started), in 10 ms
    // frames, away from the changes: red 5000 ms, green 5000, amber 500;
    // the arrow board dark 500 ms, lit 1000.
    const struct
    {
        int phase, frame, from, to;
    } light_phases[] = {{0, 2, 20, 4980},
                        {3, 0, 5020, 9980},
                        {2, 1, 10020, 10480},
                        {0, 2, 10520, 15480},
                        {3, 0, 15520, 20480}};
    const struct
    {
        int phase, frame, from, to;
    } blink_phases[] = {{0, 1, 20, 480}, {1, 0, 520, 1480}, {0, 1, 1520, 1980}};
    for (int t = 0; t <= 20500; t += 10)
    {
        frame(light);
        frame(blink);
        for (const auto& p : light_phases)
            if (t >= p.from && t <= p.to)
            {
                ASSERT_EQ(g_traffic_light_state, p.phase) << t << " ms";
                ASSERT_EQ(lamp.m_frame, p.frame) << t << " ms";
            }
        for (const auto& p : blink_phases)
            if (t >= p.from && t <= p.to)
            {
                ASSERT_EQ(g_blink_phase_b, p.phase) << t << " ms";
                ASSERT_EQ(arrow.m_frame, p.frame) << t << " ms";
            }
        plat::clock_advance(10);
    }
}
} // namespace
