/*
 * Answers where a point or chunk lies relative to a car or another chunk. Angles count 4096 to the
 * turn and are measured from the heading stored in the car's 3D object, which the angle functions
 * also bring back into range. Chunk numbers are treated as a closed ring.
 */
#include "game/ai_geom.h"

#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace
{
constexpr float k_turn = 4096.0f;

float& heading_of(int object)
{
    return _d3d_objects[main_objects[object].m_object3d].m_rotation[1];
}

// Moves a tiny dx away from 0 so the slope stays finite.
float guarded_dx(float dx)
{
    if (dx == 0.0f || (dx > 0.0f && dx < 0.1f)) return 0.1f;
    if (dx < 0.0f && dx > -0.1f) return -0.1f;
    return dx;
}

// The first link of a waypoint in the order next, side B, side A, previous.
int first_link(const c_waypoint& w)
{
    if (w.m_next >= 0) return w.m_next;
    if (w.m_side_b >= 0) return w.m_side_b;
    if (w.m_side_a >= 0) return w.m_side_a;
    return w.m_previous;
}
} // namespace

// Corrects by one turn at most, so it must be called before the heading drifts further: 4100
// becomes 4, and -10 becomes 4086.
float ai_normalise_heading(int object)
{
    float& heading = heading_of(object);
    if (heading >= k_turn)
        heading -= k_turn;
    else if (heading < 0.0f)
        heading += k_turn;
    return heading;
}

// Returns 0..4096, with both ends straight ahead and 2048 behind. The arctangent covers only half
// a turn, so the sign of dx picks the half. At heading 0, a point 10 along z has dx raised to 0.1,
// giving about 1017 + 3072 = 4089, almost dead ahead.
int ai_angle_to_point(int object, float x, float, float z)
{
    const float heading = ai_normalise_heading(object);
    const D3DVECTOR at = _d3d_objects[main_objects[object].m_object3d].m_position;
    const float dx = guarded_dx(x - at.x), dz = z - at.z;
    log_printf("delta x:%f z:%f\n", dx, dz);
    const float a = static_cast<float>(std::atan(dz / dx) / (2 * std::numbers::pi) * k_turn);
    log_printf("hoek: %f\n", a);
    float d = (dx > 0.0f ? a + 3072.0f : a + 1024.0f) - heading;
    log_printf("Diff: %f\n", d);
    if (d > k_turn) d -= k_turn;
    if (d < 0.0f) d += k_turn;
    log_printf("Diff: %f\n", d);
    return static_cast<int>(d);
}

int ai_point_behind_object(int object, float x, float y, float z)
{
    const c_obj_main& o = main_objects[object];
    const c_waypoint& w = g_driver_map[o.m_obstacle_waypoint];
    const int link = first_link(w);
    if (link < 0)
    {
        const int a = ai_angle_to_point(object, x, y, z);
        return a > 1024 && a < 3072 ? 1 : 0;
    }
    const D3DVECTOR to = g_driver_map[link].m_position;
    const float rx = to.x - w.m_position.x, rz = to.z - w.m_position.z;
    const D3DVECTOR at = _d3d_objects[o.m_object3d].m_position;
    const float vx = x - at.x, vz = z - at.z;
    const float lengths = std::sqrt(vx * vx + vz * vz) + std::sqrt(rx * rx + rz * rz);
    if (lengths == 0.0f) return 0; // the point is the car's own position
    // Only the sign counts. With the road running (0, 10) and the point at (3, -4) from the car,
    // the product is -40, so the point is behind.
    return (vx * rx + vz * rz) / lengths < 0.0f ? 1 : 0;
}

// Signed shortest way round from b to a. With 100 chunks, a = 2 and b = 98 give -96 + 100 = 4, and
// swapped they give -4. Exactly half the ring is returned unchanged.
int ai_chunk_offset(int a, int b)
{
    const int n = g_chunks.m_size;
    const int h = n / 2;
    const int d = a - b;
    if (std::abs(d) <= h) return d;
    if (a < h && b > h) return d + n;
    if (a > h && b < h) return d - n;
    return d;
}
