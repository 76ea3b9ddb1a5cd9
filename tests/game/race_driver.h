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

// A car pinned against a pile or a rail may spin its wheels at more than
// the driver's standing speed without moving: when the car has not moved
// 2 m in 3 s, the driver backs away as from a stop. A car caught between
// standing cars may also keep turning across the road, moving but getting
// nowhere: no chunk gained in 6 s counts as pinned too. Pinned three times
// in a row, the driving side's lanes are all blocked (a roadblock across
// them, a pile of cars): the driver backs away twice as far and goes round on
// the other side's lanes for a while, as a player would.
struct PinnedWatch
{
    explicit PinnedWatch(double frame_ms) : frame_ms(frame_ms) {}
    double frame_ms;
    int side = 1;
    float x = 0, z = 0;
    long frames = 0, round_frames = 0;
    int in_a_row = 0;
    int mark_chunk = -1, checks_without_gain = 0;

    // Whether the car has gained no chunk on the furthest one it reached
    // (pushed back further than two chunks, it starts counting afresh).
    bool getting_nowhere(int chunk)
    {
        const int d = rceng_chunk_distance(chunk, mark_chunk);
        const bool ahead = d > 0 && rceng_wrap_chunk(mark_chunk + d) == chunk;
        if (mark_chunk < 0 || ahead || d > 2)
        {
            mark_chunk = chunk, checks_without_gain = 0;
            return false;
        }
        return ++checks_without_gain >= 2;
    }

    void frame(Driver& d)
    {
        if (round_frames > 0 && --round_frames == 0) d.side = side;
        const float* p = g_player_position;
        if (++frames < 3000 / frame_ms) return;
        const bool nowhere = getting_nowhere(main_objects[g_player_object].m_chunk);
        const bool pinned = std::hypot(p[0] - x, p[2] - z) < 20 || nowhere;
        in_a_row = pinned ? in_a_row + 1 : 0;
        if (pinned && d.reversing == 0)
        {
            d.lane_pick = d.since_stuck < d.detour_frames ? d.lane_pick + 1 : 0;
            // Pinned three times in a row (a pile of standing cars across
            // the lanes), the car backs away twice as far, for a run-up.
            d.reversing = d.reverse_frames * (in_a_row >= 3 ? 2 : 1), d.since_stuck = 0;
        }
        if (in_a_row >= 3 && round_frames == 0)
        {
            d.side = 1 - side;
            round_frames = static_cast<long>(10000 / frame_ms), in_a_row = 0;
        }
        x = p[0], z = p[2], frames = 0;
    }
};
} // namespace race_driver
