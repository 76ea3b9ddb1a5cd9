// The developer's waypoint view in a drawn frame of the demo race: red lines
// between the waypoints and a marker on each, only with "game.ini" [OPTIONS]
// DRAWWP set.
#include "engine/obj_main.h"
#include "engine/rd_main.h"
#include "game/car_light.h"
#include "game/cm_main.h"
#include "game/winmain.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/profile.h"
#include "platform/raster/raster.h"
#include "tests/game/race_fixture.h"

#include <cstdint>

namespace
{
class WaypointViewFrame : public RaceTest
{
  protected:
    // Pure red pixels of the back screen (5-6-5): the view's lines.
    static int red_pixels()
    {
        plat::raster_finish_all();
        plat::Surface* s = focus_surface(FOCUS_BACK_SCREEN);
        int n = 0;
        for (int y = 0; y < s->height(); ++y)
        {
            const auto* row = reinterpret_cast<const std::uint16_t*>(s->bits() + y * s->pitch());
            for (int x = 0; x < s->width(); ++x)
                n += row[x] == 0xF800;
        }
        return n;
    }
    // The vertices that the drawing transforms.
    template <class F> static std::uint64_t waypoint_vertices(F draw)
    {
        d3d_device.device()->reset_stats();
        d3dlib_begin_scene();
        draw();
        d3dlib_end_scene();
        plat::raster_finish_all();
        return d3d_device.device()->stats().vertices_transformed;
    }
    // The frame's waypoint drawing alone: the triangles and the red pixels.
    static std::uint64_t waypoint_triangles()
    {
        d3d_device.device()->reset_stats();
        d3dlib_begin_scene();
        draw_waypoints();
        d3dlib_end_scene();
        plat::raster_finish_all();
        return d3d_device.device()->stats().triangles;
    }
};

TEST_F(WaypointViewFrame, TheViewIsDrawnOnlyWithItsSwitch)
{
    race_run::in_own_process(
        [&]
        {
            plat::profile_write_string("OPTIONS", "DRAWWP", "1", "game.ini");
            start_race();
            handle_game_cameras(); // the view of the race's first frame
            render_game();
            const int with = red_pixels();
            EXPECT_GT(with, 50);
            EXPECT_GT(waypoint_triangles(), 0u);

            // Seen from just before the start line the view runs on across
            // it: every chunk of both parts of the visible range is drawn.
            const int n = g_road.m_chunks.m_size;
            g_camera_slots[10 + g_active_camera_slot] = n - 1;
            const int first = first_visible_chunk(2);
            ASSERT_GE(first + g_visible_chunks, n);
            const std::uint64_t all = waypoint_vertices([] { draw_waypoints(); });
            const std::uint64_t each = waypoint_vertices(
                [&]
                {
                    for (int c = first; c <= first + g_visible_chunks; ++c)
                        draw_chunk_waypoints(c % n);
                });
            const std::uint64_t after_start = waypoint_vertices(
                [&]
                {
                    for (int c = n; c <= first + g_visible_chunks; ++c)
                        draw_chunk_waypoints(c % n);
                });
            EXPECT_GT(after_start, 0u);
            EXPECT_EQ(all, each);

            // The switch is read again as the next car gets its wheels.
            plat::profile_write_string("OPTIONS", "DRAWWP", "0", "game.ini");
            const int car = rceng_add_mesh_object(
                0, 0, 0, 0, 0, 0, obj3d_mesh(main_objects[g_player_object].m_object3d), -1, nullptr,
                nullptr, 0, 0);
            _d3d_objects[main_objects[car].m_object3d].m_anim = body().m_anim;
            _d3d_objects[main_objects[car].m_object3d].m_visible = 0;
            car_add_wheels(0, car);
            render_game();
            EXPECT_EQ(red_pixels(), 0);
            EXPECT_EQ(waypoint_triangles(), 0u);
        });
}
} // namespace
