// Checks of the demo stage, made on what the engine's own loader reads back,
// so that a broken stage fails at generation instead of as a strange race.
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rd_rail.h"
#include "libraries/dx3d/math3d.h"
#include "tools/mkdemo/mk_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>

namespace mkdemo
{
namespace
{

class Problems
{
  public:
    std::vector<std::string> list;
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[300];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (list.size() < 20) // the first ones tell enough
            list.push_back(text);
    }
};

bool finite(const D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

c_chunk& chunk(int i)
{
    return g_chunks[g_road.m_chunks[i]];
}
int chunk_count()
{
    return g_road.m_chunks.m_size;
}

// The lanes of a side of chunk c (0 left, 1 right), lane 0 first.
int side_lanes(const c_chunk& c, int side)
{
    return side ? c.m_right_count : c.m_left_count;
}
const std::int32_t* side_ids(const c_chunk& c, int side)
{
    return side ? c.m_right_waypoints : c.m_left_waypoints;
}

// The chunk whose lane lists hold each waypoint; -1 for one that none holds.
std::vector<int> waypoint_chunks()
{
    std::vector<int> home(static_cast<std::size_t>(g_driver_map.m_size), -1);
    for (int k = 0; k < chunk_count(); ++k)
        for (int side = 0; side < 2; ++side)
            for (int lane = 0; lane < side_lanes(chunk(k), side); ++lane)
                home[side_ids(chunk(k), side)[lane]] = k;
    return home;
}

// Positive when (x, z) lies behind chunk k's boundary line (the engine's
// chunk test).
float behind(int k, float x, float z)
{
    const c_chunk& c = chunk(k);
    return (x - c.m_position.x) * c.m_side.z - (z - c.m_position.z) * c.m_side.x;
}

// The chunk of (x, z) as the engine's chunk search finds it, walking from
// chunk a: the last chunk whose boundary line the position has passed.
int find_chunk(int a, float x, float z)
{
    const int n = chunk_count();
    if (behind(a, x, z) > 0)
    {
        for (int k = a; k >= 0; --k)
            if (behind(k, x, z) < 0) return k;
    }
    else
    {
        for (int k = a; k < n; ++k)
            if (behind(k, x, z) > 0) return k == 0 ? n - 1 : k - 1;
    }
    for (int k = 0; k < n; ++k)
        if (behind(k, x, z) > 0) return k == 0 ? n - 1 : k - 1;
    return -1;
}

// Searched from a few chunks before the expected one, as a moving object would.
int slice_of(int expected, float x, float z)
{
    return find_chunk(std::max(expected - 3, 0), x, z);
}

float lateral(int k, float x, float z)
{
    const c_chunk& c = chunk(k);
    return (x - c.m_position.x) * c.m_side.x + (z - c.m_position.z) * c.m_side.z;
}

bool in_triangle(const D3DLVERTEX& a, const D3DLVERTEX& b, const D3DLVERTEX& c, float x, float z)
{
    auto edge = [&](const D3DLVERTEX& p, const D3DLVERTEX& q)
    { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
    const float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
    const float eps = 1e-3f;
    return (e0 >= -eps && e1 >= -eps && e2 >= -eps) || (e0 <= eps && e1 <= eps && e2 <= eps);
}

// How many planes of one kind in chunk k have an up-facing triangle over (x, z).
int cover_count(int k, t_plane_kind kind, float x, float z)
{
    const c_chunk& c = chunk(k);
    const std::int32_t* range = kind == PLANE_ROAD ? c.m_road_indices : c.m_land_indices;
    const D3DVECTOR* normals = kind == PLANE_ROAD ? c.m_road_normals : c.m_land_normals;
    const t_road_buffer& b = g_road.buffer(kind);
    std::set<int> planes; // the two triangles of a plane share a diagonal
    for (int i = range[0], t = 0; i < range[1]; i += 3, ++t)
        if (normals[t].y > 0.4f &&
            in_triangle(b.m_vertices[b.m_indices[i]], b.m_vertices[b.m_indices[i + 1]],
                        b.m_vertices[b.m_indices[i + 2]], x, z))
            planes.insert(t / 2);
    return static_cast<int>(planes.size());
}

void check_frames(Problems& p)
{
    const int n = chunk_count();
    for (int i = 0; i < n; ++i)
    {
        const c_chunk& c = chunk(i);
        // A curve of radius 600 turns at most length / 600 radians from one
        // chunk's heading to the next one's, the length between the middles
        // of the two chunks (chunks may differ in length).
        const c_chunk& next = chunk((i + 1) % n);
        const c_chunk& after = chunk((i + 2) % n);
        const float length = 0.5f * (std::hypot(next.m_position.x - c.m_position.x,
                                                next.m_position.z - c.m_position.z) +
                                     std::hypot(after.m_position.x - next.m_position.x,
                                                after.m_position.z - next.m_position.z));
        const float max_turn = length / 600.0f * table_entries_float / k_math_two_pi + 1.0f;
        bool ok = c.m_loaded == 1 && finite(c.m_side) && finite(c.m_up) && finite(c.m_direction) &&
                  std::isfinite(c.m_base_distance);
        for (const auto& row : c.m_matrix.m)
            for (float e : row)
                ok = ok && std::isfinite(e);
        if (!ok) p.add("chunk %d has no finite frame", i);
        int turn = std::abs(chunk((i + 1) % n).m_heading - c.m_heading) % 4096;
        turn = std::min(turn, 4096 - turn);
        if (i < n - 2 && turn > max_turn)
            p.add("chunk %d turns by %d units, a curve tighter than radius 600", i, turn);
        if (std::fabs(c.m_position.x) > 2500 || std::fabs(c.m_position.z) > 2500)
            p.add("chunk %d lies outside +-2500", i);
    }
    // n-2, n-1, 0 and 1 on one straight: the last chunk borrows n-2's frame.
    const D3DVECTOR d = chunk(0).m_direction;
    for (int i : {n - 2, n - 1})
        if (std::fabs(chunk(i).m_direction.x - d.x) > 1e-4f ||
            std::fabs(chunk(i).m_direction.z - d.z) > 1e-4f)
            p.add("chunk %d is not on the straight of chunk 0", i);
}

// What the ground contact handles: a road a car can stand on (the
// corner-aligned cars keep their tilt past an up vector of 0.8; the stage
// stays well inside, at 0.95), and no step between the ends of a slice that
// the wheels' look-ahead would take for a wall (25 units).
void check_slopes(Problems& p)
{
    const int n = chunk_count();
    for (int k = 0; k < n; ++k)
    {
        const c_chunk& c = chunk(k);
        for (int t = 0; t < (c.m_road_indices[1] - c.m_road_indices[0]) / 3; ++t)
            if (c.m_road_normals[t].y < 0.95f)
                p.add("chunk %d: road triangle %d tilts to an up vector of %.2f", k, t,
                      c.m_road_normals[t].y);
        const float step = std::fabs(chunk((k + 1) % n).m_position.y - c.m_position.y);
        if (step > 12.5f) p.add("chunk %d: a step of %.1f to the next chunk", k, step);
    }
}

void check_planes(Problems& p, const Stage& stage)
{
    const int n = chunk_count();
    for (t_plane_kind kind : {PLANE_ROAD, PLANE_LAND, PLANE_RAIL, PLANE_EXTRA})
    {
        const t_road_buffer& b = g_road.buffer(kind);
        if (b.m_vertex_count >= 32768) p.add("buffer %d holds %d vertices", kind, b.m_vertex_count);
        for (int i = 0; i < b.m_vertex_count; ++i)
        {
            const D3DLVERTEX& v = b.m_vertices[i];
            if (v.tu < 0 || v.tu > 1 || v.tv < 0 || v.tv > 1)
                p.add("vertex %d of buffer %d has texture coordinates outside 0..1", i, kind);
            // The land reaches past the far clip distance from anywhere on the
            // track; everything else stays near the circuit.
            const float reach = kind == PLANE_LAND ? 3 * k_far_clip : 2500.0f;
            if (std::fabs(v.x) > reach || std::fabs(v.z) > reach)
                p.add("vertex %d of buffer %d lies outside +-%.0f", i, kind, reach);
        }
    }
    for (int k = 0; k < n; ++k)
    {
        const c_chunk& c = chunk(k);
        const c_chunk& next = chunk((k + 1) % n);
        const RoadSpan span = road_span(stage, k);
        const StageChunk &near = stage.chunks[k], &far = stage.chunks[(k + 1) % n];
        // Samples across the slice, between its two boundary lines; the road's
        // edges run straight from one line to the other.
        for (float w = span.land_left + 2; w < span.land_right - 1; w += 11.5f)
            for (float t : {0.02f, 0.5f, 0.98f})
            {
                const float left = near.road_left + (far.road_left - near.road_left) * t;
                const float right = near.road_right + (far.road_right - near.road_right) * t;
                if (std::fabs(w - left) < 0.5f || std::fabs(w - right) < 0.5f) continue;
                const float x0 = c.m_position.x + c.m_side.x * w,
                            z0 = c.m_position.z + c.m_side.z * w;
                const float x1 = next.m_position.x + next.m_side.x * w,
                            z1 = next.m_position.z + next.m_side.z * w;
                const float x = x0 + (x1 - x0) * t, z = z0 + (z1 - z0) * t;
                const int on_road = cover_count(k, PLANE_ROAD, x, z);
                const int on_land = cover_count(k, PLANE_LAND, x, z);
                const bool road_here = w > left && w < right;
                if (slice_of(k, x, z) != k)
                    p.add("a point of chunk %d's slice lies in chunk %d", k, slice_of(k, x, z));
                else if (on_road + on_land != 1 || (on_road == 1) != road_here)
                    p.add("chunk %d: %d road and %d land planes over offset %.1f", k, on_road,
                          on_land, w);
            }
        for (int t = 0; t < (c.m_rail_indices[1] - c.m_rail_indices[0]) / 3; ++t)
        {
            // A rail face looks at the road: its normal points to the centre line.
            const D3DVECTOR& nrm = c.m_rail_normals[t];
            const int i = c.m_rail_indices[0] + 3 * t;
            const D3DLVERTEX& v =
                g_road.m_rail_buffer.m_vertices[g_road.m_rail_buffer.m_indices[i]];
            const float side = lateral(k, v.x, v.z);
            if (std::fabs(nrm.y) > 1e-3f || (nrm.x * c.m_side.x + nrm.z * c.m_side.z) * side >= 0)
                p.add("chunk %d: rail face %d does not face the road", k, t);
        }
    }
}

// Whether a triangle of one kind in chunk k that faces up lies over (x, z).
bool plane_over(int k, t_plane_kind kind, float x, float z)
{
    const c_chunk& c = chunk(k);
    const std::int32_t* range = kind == PLANE_ROAD ? c.m_road_indices : c.m_land_indices;
    const D3DVECTOR* normals = kind == PLANE_ROAD ? c.m_road_normals : c.m_land_normals;
    const t_road_buffer& b = g_road.buffer(kind);
    for (int i = range[0], t = 0; i < range[1]; i += 3, ++t)
        if (normals[t].y > 0.4f &&
            in_triangle(b.m_vertices[b.m_indices[i]], b.m_vertices[b.m_indices[i + 1]],
                        b.m_vertices[b.m_indices[i + 2]], x, z))
            return true;
    return false;
}

// Whether the road or land of the drawing range from chunk `first` lies over (x, z).
bool drawn_ground_over(int first, float x, float z)
{
    const int n = chunk_count();
    for (int k = first; k <= first + k_visible_chunks; ++k)
        if (plane_over(k % n, PLANE_ROAD, x, z) || plane_over(k % n, PLANE_LAND, x, z)) return true;
    return false;
}

// The first direction (degrees) and distance from chunk `camera` at which the
// ground drawn from chunk `first` on ends; false when it reaches the far clip.
bool ground_ends(int first, int camera, int& deg, float& distance)
{
    const float distances[] = {150, 400, 900, 2000, 4500, 8000, k_far_clip};
    const c_chunk& c = chunk(camera);
    for (deg = 0; deg < 360; deg += 10)
        for (float d : distances)
        {
            const float a = static_cast<float>(deg) * k_math_pi / 180.0f;
            distance = d;
            if (!drawn_ground_over(first, c.m_position.x + d * std::cos(a),
                                   c.m_position.z + d * std::sin(a)))
                return true;
        }
    return false;
}

// The ground contact looks for the ground under a car in the land of the
// car's own chunk first: land beyond the strips that a chunk carries lies
// outside its own slice, so that nothing beside the road changes what the
// cars and objects there stand on.
void check_own_slices(Problems& p, const Stage& stage)
{
    const int n = chunk_count();
    for (int k = 0; k < n; ++k)
    {
        const RoadSpan span = road_span(stage, k);
        const c_chunk &c = chunk(k), &next = chunk((k + 1) % n);
        for (float w : {span.land_left - 100, span.land_right + 100, span.land_right + 600})
        {
            const float x =
                0.5f * (c.m_position.x + next.m_position.x + (c.m_side.x + next.m_side.x) * w);
            const float z =
                0.5f * (c.m_position.z + next.m_position.z + (c.m_side.z + next.m_side.z) * w);
            if (plane_over(k, PLANE_LAND, x, z))
                p.add("chunk %d carries land over its own slice at offset %.0f", k, w);
        }
    }
}

// What the game draws of the stage is one drawing range of chunks: the
// chunk the camera is in, a few behind it, and the next VISIBLECHUNKS
// (when it looks along the road; looking back, the range lies behind it).
// Whichever way the camera looks, from either end of a range, the ground of
// the range's chunks reaches out to the far clip distance: the world does
// not end at the strips beside the road.
void check_far_land(Problems& p, const Stage& stage)
{
    check_own_slices(p, stage);
    const int n = chunk_count();
    for (int first = 0; first < n; ++first)
        for (int camera : {first + 2, first + k_visible_chunks - 2})
        {
            int deg = 0;
            float d = 0;
            if (ground_ends(first, camera % n, deg, d))
                p.add("drawn from chunk %d, the ground ends %.0f from chunk %d at %d degrees",
                      first, d, camera % n, deg);
        }
}

void check_rails(Problems& p, const Stage& stage)
{
    const int n = chunk_count();
    for (int k = 0; k < n; ++k)
    {
        const c_chunk& c = chunk(k);
        for (int i = 0; i < c.m_rail_count; ++i)
        {
            const c_rail& r = g_rails[c.m_rails[i]];
            if (!(r.m_length > 0) || !std::isfinite(r.m_heading))
                p.add("rail %d has no direction", c.m_rails[i]);
            // The slab lies on the rail's left, (-cos h, -sin h): away from the road.
            const float h = r.m_heading * k_math_two_pi / table_entries_float;
            const float mx = r.m_start.x + r.m_extent.x / 2, mz = r.m_start.z + r.m_extent.z / 2;
            const float w = lateral(k, mx, mz);
            const float w_slab = lateral(k, mx - 5 * std::cos(h), mz - 5 * std::sin(h));
            if (std::fabs(w_slab) <= std::fabs(w))
                p.add("rail %d has its slab towards the road", c.m_rails[i]);
        }
    }
    // Every rail is listed by the chunk it runs along and by both neighbours.
    std::vector<int> home(static_cast<std::size_t>(g_rails.m_size), -1);
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < chunk(k).m_rail_count; ++i)
        {
            const int id = chunk(k).m_rails[i];
            const c_rail& r = g_rails[id];
            if (home[id] < 0)
                home[id] =
                    slice_of(k, r.m_start.x + r.m_extent.x / 2, r.m_start.z + r.m_extent.z / 2);
        }
    for (int id = 0; id < g_rails.m_size; ++id)
    {
        if (home[id] < 0)
        {
            p.add("rail %d is listed by no chunk", id);
            continue;
        }
        for (int k : {(home[id] + n - 1) % n, home[id], (home[id] + 1) % n})
        {
            bool listed = false;
            for (int i = 0; i < chunk(k).m_rail_count; ++i)
                listed = listed || chunk(k).m_rails[i] == id;
            if (!listed) p.add("chunk %d does not list rail %d of chunk %d", k, id, home[id]);
        }
        // A rail runs along an edge of the road from one boundary line to the
        // next: one left where the road widens would stand on its lane.
        const c_rail& r = g_rails[id];
        for (float f : {0.0f, 1.0f})
        {
            const float x = r.m_start.x + f * r.m_extent.x, z = r.m_start.z + f * r.m_extent.z;
            bool on_edge = false;
            for (int k : {home[id], (home[id] + 1) % n})
            {
                if (std::fabs(behind(k, x, z)) > 0.5f) continue;
                const float w = lateral(k, x, z);
                const StageChunk& c = stage.chunks[k];
                on_edge = on_edge || std::fabs(w - c.road_left) < 0.5f ||
                          std::fabs(w - c.road_right) < 0.5f;
            }
            if (!on_edge) p.add("rail %d does not run along the road's edge", id);
        }
    }
}

void check_lanes(Problems& p, const Stage& stage)
{
    const int n = chunk_count();
    const int count = g_driver_map.m_size;
    std::vector<int> listed(static_cast<std::size_t>(count), 0);
    for (int k = 0; k < n; ++k)
    {
        const c_chunk& c = chunk(k);
        for (int side = 0; side < 2; ++side)
        {
            const int lanes = side_lanes(c, side);
            const std::int32_t* ids = side_ids(c, side);
            // A car on a closed lane (trigger 2) moves to an open one of its chunk.
            int open = 0;
            for (int lane = 0; lane < lanes; ++lane)
                open += g_driver_map[ids[lane]].m_trigger != 2;
            if (lanes > 0 && open == 0) p.add("chunk %d: every lane of side %d is closed", k, side);
            float last = 0;
            for (int lane = 0; lane < lanes; ++lane)
            {
                ++listed[ids[lane]];
                const c_waypoint& w = g_driver_map[ids[lane]];
                const float across = lateral(k, w.m_position.x, w.m_position.z);
                const float at = across * (side ? 1 : -1);
                if (at <= last)
                    p.add("chunk %d: lane %d of side %d is not outside lane %d", k, lane, side,
                          lane - 1);
                last = at;
                // A whole lane's width of road under it, between the rails.
                const float half = RoadLayout::lane_width / 2 - 1;
                if (across < stage.chunks[k].road_left + half ||
                    across > stage.chunks[k].road_right - half)
                    p.add("waypoint %d lies off the road of chunk %d", ids[lane], k);
                if (w.m_side_a != (lane + 1 < lanes ? ids[lane + 1] : -1) ||
                    w.m_side_b != (lane > 0 ? ids[lane - 1] : -1))
                    p.add("waypoint %d: side A must be the lane outwards, side B the lane inwards",
                          ids[lane]);
            }
        }
    }
    // A lane may begin from and end in the lane inside it (a lane that is
    // added for a stretch): its first waypoint's previous is that of its
    // side B, its last one's next that of its side B. Every other link of
    // the lanes is answered by the link the other way.
    auto ends_in_side_b = [](const c_waypoint& w, bool forward)
    {
        if (w.m_side_b < 0) return false;
        const c_waypoint& b = g_driver_map[w.m_side_b];
        return forward ? b.m_next == w.m_next : b.m_previous == w.m_previous;
    };
    const std::vector<int> home = waypoint_chunks();
    for (int i = 0; i < count; ++i)
    {
        const c_waypoint& w = g_driver_map[i];
        if (listed[i] != 1) p.add("waypoint %d is listed by %d chunks", i, listed[i]);
        if (w.m_next < 0 || w.m_previous < 0 ||
            (g_driver_map[w.m_next].m_previous != i && !ends_in_side_b(w, true)) ||
            (g_driver_map[w.m_previous].m_next != i && !ends_in_side_b(w, false)))
            p.add("waypoint %d: next and previous do not link back", i);
        if ((w.m_side_a >= 0 && g_driver_map[w.m_side_a].m_side_b != i) ||
            (w.m_side_b >= 0 && g_driver_map[w.m_side_b].m_side_a != i))
            p.add("waypoint %d: side links do not link back", i);
        // Each next link leads one chunk on, all of a lane's the same way,
        // and a lap of them comes round to the waypoint's own chunk: to the
        // waypoint itself, or to the lane that an added lane ends in.
        bool round = home[i] >= 0;
        int at = i, way = 0;
        for (int step = 0; step < n && round; ++step)
        {
            const int to = g_driver_map[at].m_next;
            round = to >= 0 && home[to] >= 0;
            if (!round) break;
            const int d = ((home[to] - home[at]) % n + n) % n;
            const int dir = d == 1 ? 1 : d == n - 1 ? -1 : 0;
            round = dir != 0 && (way == 0 || dir == way);
            way = dir, at = to;
        }
        if (!round || home[at] != home[i])
            p.add("waypoint %d: its lane does not run round the lap through all %d chunks", i, n);
    }
}

// A walker of left-hand traffic at a side switch (waypoint type 8) goes on
// from the previous link of the nearest waypoint of the right lists within
// 10 chunks: that must lie where the switching lane's next link leads, one
// step further on the other side. On a right list the nearest waypoint is
// the switch itself and the walk would turn back.
void check_side_switches(Problems& p)
{
    const int n = chunk_count();
    const std::vector<int> home = waypoint_chunks();
    for (int i = 0; i < g_driver_map.m_size; ++i)
    {
        const c_waypoint& w = g_driver_map[i];
        if (!(w.m_type & k_side_switch) || home[i] < 0) continue;
        int closest = -1;
        float best = 0;
        for (int d = -10; d < 10; ++d)
        {
            const c_chunk& c = chunk(((home[i] + d) % n + n) % n);
            for (int lane = 0; lane < c.m_right_count; ++lane)
            {
                const int o = c.m_right_waypoints[lane];
                const D3DVECTOR v = vector_subtract(g_driver_map[o].m_position, w.m_position);
                const float gap = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                if (closest < 0 || gap < best) closest = o, best = gap;
            }
        }
        const int to = closest < 0 ? -1 : g_driver_map[closest].m_previous;
        if (to < 0 || w.m_next < 0 || home[to] != home[w.m_next] || to == w.m_next)
            p.add("waypoint %d: its side switch does not lead on to the oncoming lanes", i);
    }
}

// The lanes of a side of chunk k that a car may take: a closed lane carries
// both marks, trigger 2 for the racers and type 4 for the traffic, or one
// kind of driver would take it.
int open_lanes(Problems& p, int k, int side)
{
    const c_chunk& c = chunk(k);
    const int lanes = side_lanes(c, side);
    const std::int32_t* ids = side_ids(c, side);
    int open = 0;
    for (int lane = 0; lane < lanes; ++lane)
    {
        const c_waypoint& w = g_driver_map[ids[lane]];
        const bool closed = w.m_trigger == 2;
        if (closed != ((w.m_type & 4) != 0))
            p.add("waypoint %d: a closed lane needs trigger 2 and type 4 together", ids[lane]);
        open += !closed;
    }
    return open;
}

// The lane count a computer driver takes on a side of chunk k: the first
// lane trigger of that side found walking back against the side's traffic,
// not round the lap's end; none gives two lanes. Which way a side's traffic
// goes is what its lanes' links say.
int lane_count_in_force(int k, int side)
{
    const int n = chunk_count();
    const c_chunk& c = chunk(k);
    const std::int32_t* ids = side_ids(c, side);
    if (side_lanes(c, side) == 0) return 2;
    const c_chunk& ahead = chunk((k + 1) % n);
    const std::int32_t* next = side_ids(ahead, side);
    const bool with_order = g_driver_map[ids[0]].m_next == next[0];
    const int first = side ? 18 : 40;
    for (int at = k; at >= 0 && at < n; at += with_order ? -1 : 1)
        for (int t : chunk(at).m_triggers)
            if (t >= first && t < first + 4) return t - first + 1;
    return 2;
}

// The computer drivers count the lanes of their road by the lane triggers:
// the count in force must be the lanes that are open there.
void check_lane_counts(Problems& p)
{
    for (int k = 0; k < chunk_count(); ++k)
        for (int side = 0; side < 2; ++side)
        {
            const int open = open_lanes(p, k, side), count = lane_count_in_force(k, side);
            if (open > 0 && open != count)
                p.add("chunk %d: side %d has %d open lanes, its lane trigger says %d", k, side,
                      open, count);
        }
}

bool has(const c_chunk& c, std::initializer_list<int> ids)
{
    for (int t : c.m_triggers)
        for (int id : ids)
            if (t == id) return true;
    return false;
}

// The police radio's places (ids 48 to 57, places 0 to 9): the radio loads
// a place's speech only from a chunk's first id, so a place in the second
// id would be named with no speech to say. Each place names one stretch of
// the lap: twice, it would give two stretches one name.
void check_places(Problems& p)
{
    constexpr int first = 48, count = 10;
    int seen[count] = {};
    for (int k = 0; k < chunk_count(); ++k)
    {
        const c_chunk& c = chunk(k);
        for (int slot = 0; slot < 2; ++slot)
        {
            const int place = c.m_triggers[slot] - first;
            if (place < 0 || place >= count) continue;
            if (slot == 1) p.add("chunk %d: place %d is not the chunk's first id", k, place);
            if (++seen[place] == 2) p.add("place %d twice on the lap", place);
        }
    }
}

void check_triggers(Problems& p)
{
    const int n = chunk_count();
    int start = -1, finish = -1, arming = -1, time_checks = 0, limits = 0, fog_off = -1, holds = 0;
    for (int k = 0; k < n; ++k)
    {
        const c_chunk& c = chunk(k);
        for (int t : c.m_triggers)
        {
            if (t == 13) start = start < 0 ? k : -2;
            if (t == 14) finish = finish < 0 ? k : -2;
            if (t == 15) arming = k;
            if (t == 17) fog_off = fog_off < 0 ? k : -2;
            holds += t == 7;
            time_checks += t == 45;
            limits += t == 4 || t == 5 || t == 6 || t == 8;
        }
    }
    if (start < 7 || start != finish)
        p.add("start line (%d) and finish (%d) must be one chunk, at index 7 or later", start,
              finish);
    if (arming < n / 3 || arming > 2 * n / 3)
        p.add("the finish is armed at chunk %d, not near the half lap", arming);
    // Lifting the fog early would leave the fog races clear for most of the lap.
    if (fog_off <= arming) p.add("the fog lifts at chunk %d, not once after the half lap", fog_off);
    // An odd number of camera holds would leave the camera held into the next lap.
    if (holds % 2 != 0) p.add("%d camera hold triggers: a hold does not end in the lap", holds);
    if (time_checks > 9) p.add("%d time checks, at most 9", time_checks);
    if (limits < 4) p.add("only %d speed signs along the lap", limits);
    for (int k : {0, n - 1})
        if (!has(chunk(k), {4, 5, 6, 8}) || !has(chunk(k), {18, 19, 20, 21, 40, 41, 42, 43}))
            p.add("chunk %d needs a speed sign and a lane trigger", k);
    if (has(chunk(0), {1, 14})) p.add("chunk 0 carries a trigger that checks the direction");
    check_places(p);
}

bool in_lists(const c_chunk& c, int waypoint)
{
    for (int side = 0; side < 2; ++side)
        if (std::count(side_ids(c, side), side_ids(c, side) + side_lanes(c, side), waypoint) > 0)
            return true;
    return false;
}

// The repair place acts for the car that crosses into its chunk (trigger 2)
// and stands on a waypoint of exactly type 2 there. Going forward the car
// stands in the chunk it entered; going backward in the one before the
// trigger's, so a repair lane that runs against the chunk order repairs no
// one, nor does one in a chunk without the trigger.
void check_repair_places(Problems& p)
{
    const int n = chunk_count();
    for (int k = 0; k < n; ++k)
    {
        const c_chunk& c = chunk(k);
        int lanes = 0;
        for (int side = 0; side < 2; ++side)
        {
            const int count = side_lanes(c, side);
            const std::int32_t* ids = side_ids(c, side);
            for (int lane = 0; lane < count; ++lane)
            {
                const c_waypoint& w = g_driver_map[ids[lane]];
                if (w.m_type != 2) continue;
                ++lanes;
                if (!has(c, {2}))
                    p.add("waypoint %d: a repair lane in chunk %d, which is no repair place",
                          ids[lane], k);
                if (!in_lists(chunk((k + 1) % n), w.m_next))
                    p.add("waypoint %d: a repair lane against the chunk order repairs no one",
                          ids[lane]);
            }
        }
        if (has(c, {2}) && lanes == 0)
            p.add("chunk %d: a repair place without a lane of waypoint type 2", k);
    }
}

// Only track objects that the player's car knocks over or touches (cones,
// posts, a fence, a speed-camera post, a newspaper box, flocks) the start
// gantry above the road and the police cars waiting for speeders may stand on it: the cars would
// drive through any other and stop at the physics step's obstacles.
bool blocks_the_road(int type)
{
    for (int t : {2, 3, 7, 9, 13, 18, 22, 23, 24})
        if (type == t) return false;
    return true;
}

void check_objects(Problems& p, const Stage& s)
{
    for (const StageObject& o : s.objects)
    {
        const RoadSpan span = road_span(s, o.chunk);
        if (o.name.empty() || o.name.size() >= 32)
            p.add("object name <%s> must have 1 to 31 characters", o.name.c_str());
        bool defined = false;
        for (const ObjectDefinition& d : s.definitions)
            defined = defined || d.name == o.name;
        if (!defined) p.add("object <%s> has no definition", o.name.c_str());
        const int k = slice_of(o.chunk, o.position[0], o.position[2]);
        if (k != o.chunk)
            p.add("object <%s> stands in chunk %d, not in its chunk %d", o.name.c_str(), k,
                  o.chunk);
        else if (const float w = lateral(k, o.position[0], o.position[2]);
                 blocks_the_road(o.type) && w > span.road_left - 20 && w < span.road_right + 20)
            p.add("object <%s> stands on the road", o.name.c_str());
    }
}
} // namespace

std::vector<std::string> check_stage(const std::string& dir, const std::string& base,
                                     const Stage& stage)
{
    Problems p;
    if (base.empty() || base.size() > 11)
        p.add("base name <%s> must have 1 to 11 characters", base.c_str());
    // As the game has it when the stage loads: 4096 angle units, textures set.
    math3d_init(4096);
    g_road.m_road_texture = g_road.m_land_texture = g_road.m_rail_texture = g_road.m_extra_texture =
        0;
    g_road.m_draw_mode = 1;
    const std::string stem = dir + "/" + base + ".";
    load_rails((stem + "cmp").c_str());
    load_driver_map((stem + "dmp").c_str());
    g_road.load_chunks((stem + "pmp").c_str(), (stem + "rmp").c_str());
    if (chunk_count() != static_cast<int>(stage.chunks.size()))
    {
        p.add("%d chunks read back of %d", chunk_count(), static_cast<int>(stage.chunks.size()));
        return p.list;
    }
    check_frames(p);
    check_planes(p, stage);
    check_far_land(p, stage);
    check_slopes(p);
    check_rails(p, stage);
    check_lanes(p, stage);
    check_side_switches(p);
    check_lane_counts(p);
    check_triggers(p);
    check_repair_places(p);
    check_objects(p, stage);
    return p.list;
}
} // namespace mkdemo
