/*
 * Answers where a position lies on the loaded road and what ground is under it. find_chunk turns x
 * and z into a track index by testing on which side of a chunk's point they fall; the range
 * functions cut a window of such indices where the track closes on itself. For the ground,
 * find_plane yields an index offset, a kind and a triangle number, which get_plane_height and
 * get_plane_colour take back and which hold only for the same chunk. The waypoint part searches a
 * chunk's lists and keeps the obstacle lists packed.
 */
#include "engine/rd_query.h"

#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <cmath>

namespace
{
// For a unit normal this bounds the slope at about 66 degrees. It also keeps n.y well above zero
// for the division in get_plane_height.
constexpr float k_min_ground_normal_y = 0.4f;

// Positive when (x, z) lies behind chunk k's point in driving direction.
float behind(int k, float x, float z)
{
    const c_chunk& c = g_chunks[g_road.m_chunks[k]];
    // A cross product on the ground, zero on the line through the point along m_side. With m_side
    // = (1, 0, 0) and the point at the origin, z = 10 gives -10: ahead.
    return (x - c.m_position.x) * c.m_side.z - (z - c.m_position.z) * c.m_side.x;
}

// Counts how often the triangle's edges wind around (x, z) in quadrant steps.
int quadrant(const D3DLVERTEX& v, float x, float z)
{
    if (v.x >= x) return v.z >= z ? 0 : 3;
    return v.z >= z ? 1 : 2;
}

// The steps add up to 4 or -4 when the edges go round the point and to 0 otherwise, so either
// winding is accepted. Around (0, 0) the corners (2, 1), (-2, 1), (0, -3) lie in quadrants 0, 1
// and 3: steps of 1, 1 and 2 give 4.
bool triangle_contains(const D3DLVERTEX& a, const D3DLVERTEX& b, const D3DLVERTEX& c, float x,
                       float z)
{
    const D3DLVERTEX* v[3] = {&a, &b, &c};
    const D3DLVERTEX* p = v[2];
    int qp = quadrant(*p, x, z);
    int sum = 0;
    for (const D3DLVERTEX* cur : v)
    {
        const int qc = quadrant(*cur, x, z);
        if (qc == (qp + 1) % 4)
            sum += 1;
        else if (qc == (qp + 3) % 4)
            sum -= 1;
        else if (qc != qp)
            sum += (cur->x - p->x) * (z - p->z) - (cur->z - p->z) * (x - p->x) > 0 ? 2 : -2;
        p = cur;
        qp = qc;
    }
    return sum != 0;
}

// The ground kinds of a chunk with the buffer they are drawn from; false for
// another kind.
bool ground_planes(const c_chunk& c, int kind, t_chunk_planes& planes, const t_road_buffer*& buffer)
{
    if (kind != PLANE_LAND && kind != PLANE_ROAD && kind != PLANE_EXTRA) return false;
    planes = c.planes(static_cast<t_plane_kind>(kind));
    buffer = &g_road.buffer(static_cast<t_plane_kind>(kind));
    return true;
}
} // namespace

int c_road::find_chunk(int start, float x, float, float z)
{
    const int n = m_chunks.m_size;
    if (start < 0 || start >= n)
        fatal_error("%s[%d] : Illegal start chunk [%d]\n", SRC_FILE, __LINE__, start);
    // Chunk k reaches from its own point to the next one's. A position between points 6 and 7
    // gives 6 from either side: from start 9 it is the first point passed going back, from start 4
    // point 7 is the first still ahead.
    if (behind(start, x, z) > 0)
    {
        for (int k = start; k >= 0; --k)
            if (behind(k, x, z) < 0) return k;
    }
    else
    {
        for (int k = start; k < n; ++k)
            if (behind(k, x, z) > 0) return k == 0 ? n - 1 : k - 1;
    }
    // The walks above do not wrap. A position behind point 0 is answered here with n - 1, the
    // chunk that leads back to chunk 0.
    for (int k = 0; k < n; ++k)
        if (behind(k, x, z) > 0) return k == 0 ? n - 1 : k - 1;
    // Ahead of every chunk's plane: no chunk fits better than the one the
    // caller started from.
    return start;
}

int calc_start_and_end_chunk(int first, int count, int& from1, int& to1, int& from2, int& to2)
{
    const int n = g_road.m_chunks.m_size;
    if (first < 0 || first >= n)
        fatal_error("(calc_start_and_end_chunk) illegal start chunk: %d", first);
    int end = first + count;
    if (end < 0) end = 0;
    from1 = first;
    to1 = end < n - 1 ? end : n - 1;
    // With 100 chunks, first 95 and count 10, end is 105: the ranges are 95 to 99 and 0 to 5.
    // Without a split from2 and to2 stay unwritten, so callers must look at the return value.
    if (end >= n)
    {
        from2 = 0;
        to2 = end - n;
        return 1;
    }
    return 0;
}

int calc_chunk_range(int centre, int half, int& from1, int& to1, int& from2, int& to2)
{
    const int n = g_road.m_chunks.m_size;
    const int lo = centre - half;
    const int hi = centre + half;
    // A window as long as the track or longer is the whole track: split, it
    // would leave out the chunks that lie beyond both of its wrapped ends.
    if (hi - lo + 1 >= n)
    {
        from1 = 0;
        to1 = n - 1;
        return 0;
    }
    // Only one end can stick out, since a window of n or more was handled above. With 100 chunks
    // and half 5, centre 2 gives 97 to 99 and 0 to 7; centre 98 gives 93 to 99 and 0 to 3.
    if (lo < 0 || hi > n - 1)
    {
        from2 = 0;
        to2 = hi % n;
        from1 = lo < 0 ? lo + n : lo;
        to1 = n - 1;
        return 1;
    }
    from1 = lo;
    to1 = hi;
    return 0;
}

void nearest_waypoint_in_list(const std::int32_t* list, int count, const D3DVECTOR& p, int& best,
                              float& closest)
{
    for (int i = 0; i < count; ++i)
    {
        log_printf("Checking index %d.\n", i);
        const int wp = list[i];
        log_printf("Waypoint %d found.\n", wp);
        const D3DVECTOR w = g_driver_map[wp].m_position;
        log_printf("WP Position = (%f,%f,%f).\n", w.x, w.y, w.z);
        const float dx = w.x - p.x, dy = w.y - p.y, dz = w.z - p.z;
        log_printf("Difference = (%f,%f,%f).\n", dx, dy, dz);
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        log_printf("Distance = %f.\n", d);
        log_printf("Closest = %f.\n", closest);
        // The test for -1 lets the first waypoint in whatever `closest` holds. On equal distances
        // the earlier one stays.
        if (best == -1 || d < closest)
        {
            best = wp;
            closest = d;
            log_printf("Setting closest wp index to %d, and distance to %f.\n", wp, d);
        }
    }
}

int find_nearest_waypoint(int object, int side)
{
    if (side < -1 || side > 1) fatal_error("%s(%d): Illegal side %d.\n", SRC_FILE, __LINE__, side);
    const c_obj_main& o = main_objects[object];
    const c_chunk& c = g_chunks[g_road.m_chunks[o.m_chunk]];
    const D3DVECTOR p = _d3d_objects[o.m_object3d].m_position;
    log_printf("\nObject = %d, Side = %d.\n", object, side);
    log_printf("Chunk = %d, Position = (%f,%f,%f).\n", o.m_chunk, p.x, p.y, p.z);
    int best = -1;
    float closest = 0;
    if (side != 0)
    {
        log_printf("%d waypoints on the RIGHT.\n", c.m_right_count);
        nearest_waypoint_in_list(c.m_right_waypoints, c.m_right_count, p, best, closest);
    }
    if (side != 1)
    {
        log_printf("%d waypoints on the LEFT.\n", c.m_left_count);
        nearest_waypoint_in_list(c.m_left_waypoints, c.m_left_count, p, best, closest);
    }
    log_printf("Return WP index %d.\n", best);
    return best;
}

int c_waypoint::get_obstacle(int i) const
{
    if (i < 0 || i >= k_max_obstacles)
        fatal_error("%s(%d) - obstacle (%d) waypoint overflow (max %d)\n", SRC_FILE, __LINE__, i,
                    k_max_obstacles);
    return m_obstacles[i];
}

void c_waypoint::add_obstacle(int object)
{
    log_printf("adding object: %d to list.\n", object);
    // Duplicates are not looked for, so an object added twice needs two removals.
    if (m_obstacle_count >= k_max_obstacles) return;
    m_obstacles[m_obstacle_count++] = object;
}

void c_waypoint::remove_obstacle(int object)
{
    if (m_obstacle_count == 0) return;
    log_printf("search for object\n");
    int found = -1;
    for (int i = 0; i < k_max_obstacles && found < 0; ++i)
        if (m_obstacles[i] == object) found = i;
    if (found < 0) return;
    log_printf("found object in list: index %d.\n", found);
    // Closing the gap keeps the used slots together at the front, which add_obstacle relies on
    // when it writes at m_obstacle_count.
    for (int i = found; i < k_max_obstacles - 1; ++i)
        m_obstacles[i] = m_obstacles[i + 1];
    m_obstacles[k_max_obstacles - 1] = -1;
    log_printf("clearing last in list %d.\n", k_max_obstacles - 1);
    --m_obstacle_count;
    log_printf("clear object: %d from list.\n", object);
}

float c_chunk::get_ground_height(float x, float z) const
{
    return (m_base_distance - x * m_up.x - z * m_up.z) / m_up.y;
}

void c_chunk::find_plane(float x, float, float z, int& index_offset, int& kind, int& triangle) const
{
    // Land first, then road, then extra: rails are never ground.
    static const t_plane_kind order[] = {PLANE_LAND, PLANE_ROAD, PLANE_EXTRA};
    for (t_plane_kind k : order)
    {
        t_chunk_planes t{};
        const t_road_buffer* b = nullptr;
        ground_planes(*this, k, t, b);
        const std::vector<D3DLVERTEX>& v = b->m_vertices;
        const std::vector<std::int16_t>& idx = b->m_indices;
        // i runs through the whole track's index buffer, tri from 0 within this chunk, where it
        // picks the normal. A range of 12 to 18 gives i = 12 and 15 with tri 0 and 1. The first
        // hit ends the search, even if another plane lies higher.
        for (int i = t.indices[0], tri = 0; i + 2 < t.indices[1]; i += 3, ++tri)
        {
            if (t.normals[tri].y <= k_min_ground_normal_y) continue;
            if (!triangle_contains(v[idx[i]], v[idx[i + 1]], v[idx[i + 2]], x, z)) continue;
            index_offset = i;
            kind = k;
            triangle = tri;
            if (k == PLANE_ROAD) log_printf("Found road plane: %d %d\n", i, tri);
            if (k == PLANE_EXTRA) log_printf("Found extra plane: %d %d\n", i, tri);
            return;
        }
    }
    // The kind -1 makes get_plane_height fall back on get_ground_height and get_plane_colour on
    // white.
    index_offset = kind = triangle = -1;
}

float c_chunk::get_plane_height(float x, float, float z, int kind, int triangle) const
{
    t_chunk_planes t{};
    const t_road_buffer* b = nullptr;
    if (!ground_planes(*this, kind, t, b)) return get_ground_height(x, z);
    const D3DVECTOR& n = t.normals[triangle];
    return (t.distances[triangle] - x * n.x - z * n.z) / n.y;
}

std::uint32_t c_chunk::get_plane_colour(int kind, int index_offset) const
{
    t_chunk_planes t{};
    const t_road_buffer* b = nullptr;
    if (!ground_planes(*this, kind, t, b)) return 0xffffff;
    // The third corner's colour stands for the whole triangle; the mask drops the top byte.
    return b->m_vertices[b->m_indices[index_offset + 2]].color & 0xffffff;
}
