// A test-side driver for the player's car: it steers round the demo circuit
// through the input keys, as a player would, so that whole races can be run.
#pragma once
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "game/plr_car.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/keys.h"

#include <cmath>
#include <cstdlib>

namespace race_driver
{
constexpr float k_pi = 3.14159265f;
constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40; // the demo's [INPUT] keys

// Steers towards the middle lane of the driving side (`side`: 1 the chunks'
// right lists, 0 their left ones) two chunks ahead at a
// modest speed (70 km/h unless the test asks for more); when the car is
// stuck (against a rail, turned across the road) it backs away with the
// wheels turned the other way; stuck again soon after, it tries the next
// lane, as a player drives round a pile of cars. Call it once a frame.
struct Driver
{
    explicit Driver(double frame_ms = 1000.0 / 60, int kmh = 70)
        : stuck_frames(static_cast<int>(1500 / frame_ms)),
          reverse_frames(static_cast<int>(1000 / frame_ms)),
          detour_frames(static_cast<int>(8000 / frame_ms)), max_kmh(kmh)
    {
    }
    int stuck_frames, reverse_frames; // 1.5 s standing, then 1 s back
    int detour_frames;                // a lane tried keeps 8 s after the last stop
    int max_kmh;
    int side = 1;
    int home_lane = 1; // the lane it keeps to while not going round a stop
    int slow_frames = 0, reversing = 0;
    int since_stuck = 1 << 30, lane_pick = 0;

    int lane() const
    {
        static constexpr int k_lanes[3] = {1, 0, 2};
        return since_stuck < detour_frames ? k_lanes[lane_pick % 3] : home_lane;
    }

    void frame()
    {
        const int car = g_player_object;
        if (car < 0 || !g_player_input_on) return;
        const c_3dobject& body = _d3d_objects[main_objects[car].m_object3d];
        const D3DVECTOR target = rceng_get_waypoint_position(
            rceng_wrap_chunk(main_objects[car].m_chunk + 2), lane(), side);
        const float heading = body.m_rotation[1] * 2 * k_pi / table_entries_float;
        const float error =
            std::remainder(std::atan2(target.z - body.m_position.z, target.x - body.m_position.x) -
                               k_pi / 2 - heading,
                           2 * k_pi);
        slow_frames = std::abs(g_player_speed) < 5 ? slow_frames + 1 : 0;
        ++since_stuck;
        if (slow_frames > stuck_frames)
        {
            lane_pick = since_stuck < detour_frames ? lane_pick + 1 : 0;
            reversing = reverse_frames, slow_frames = 0, since_stuck = 0;
        }
        const bool back = reversing > 0;
        reversing -= back;
        plat::set_key(VK_LEFT, back ? error < -0.04f : error > 0.04f);
        plat::set_key(VK_RIGHT, back ? error > 0.04f : error < -0.04f);
        plat::set_key(VK_UP, !back && g_player_speed < max_kmh &&
                                 (std::fabs(error) < 0.6f || g_player_speed < 25));
        plat::set_key(VK_DOWN, back || g_player_speed > max_kmh + 20);
    }
};
} // namespace race_driver
