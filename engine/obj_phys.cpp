#include "engine/obj_phys.h"

#include "engine/obj_main.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "engine/rd_rail.h"
#include "engine/tmg_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <cmath>

c_collision g_collision;
c_bbox g_bboxes[PHYS_MAX_BBOXES];
int g_bbox_count = 0;
t_clip_hit g_clip_hit;

namespace
{
constexpr int k_player_steps = 8;
constexpr int k_box_chunks = 10; // objects nearer than this many chunks are tested

struct t_ranges
{
    int from[2] = {0, 0};
    int to[2] = {-1, -1};
    int two = 0;
    bool in_first(int chunk) const { return chunk >= from[0] && chunk <= to[0]; }
    bool in_second(int chunk) const { return two && chunk >= from[1] && chunk <= to[1]; }
};

t_ranges chunk_ranges(int centre, int half)
{
    t_ranges r;
    r.two = calc_chunk_range(centre, half, r.from[0], r.to[0], r.from[1], r.to[1]);
    return r;
}

bool stage_loaded()
{
    return main_objects.m_state == 1 && g_road.m_chunks.m_size > 0;
}

bool object_in_use(int object)
{
    return object >= 0 && object < main_objects.m_size && main_objects.m_used[object];
}

// Toward zero, to a multiple of 0.0001.
float truncate4(float v)
{
    return std::trunc(v * 10000.0f) / 10000.0f;
}

// A whole number of sine-table units as an int, brought into one turn: the
// tables take every angle modulo a turn, and a heading that has turned for a
// whole race (or a rate beyond any car) would leave the int range, and so
// would the sums of the box test taken from it.
int table_units(float whole)
{
    if (!std::isfinite(whole)) return 0;
    return static_cast<int>(std::fmod(whole, table_entries_float));
}

int round_away(float heading)
{
    return table_units(heading > 0 ? std::ceil(heading) : std::floor(heading));
}

float turn_units(float dt, float rate)
{
    return dt * rate * table_entries_float / k_math_two_pi;
}

D3DVECTOR turned(const D3DVECTOR& v, int angle)
{
    D3DVECTOR out;
    rotate_vector_y(out, v, angle);
    return out;
}

D3DVECTOR velocity_of(const c_obj_main& o)
{
    return D3DVECTOR{o.m_velocity[0], o.m_velocity[1], o.m_velocity[2]};
}

int heading_of(const c_obj_main& o)
{
    return round_away(_d3d_objects[o.m_object3d].m_rotation[1]);
}

void make_object_box(c_bbox& b, int object)
{
    const c_obj_main& o = main_objects[object];
    const c_3dobject& d = _d3d_objects[o.m_object3d];
    const t_bounding_box& bb = _d3d_mesh_ptr[obj3d_mesh(o.m_object3d)].m_bbox;
    static const int k_corner_of[4] = {0, 1, 5, 4};
    for (int i = 0; i < 4; ++i)
    {
        b.m_corners[i] = bb.m_corners[k_corner_of[i]];
        b.m_corners[i].y = 0;
    }
    b.m_position = d.m_position;
    b.m_radius = bb.m_radius;
    b.m_owner = object;
    b.m_heading = round_away(d.m_rotation[1]);
    b.m_is_object = 1;
}

void make_rail_box(c_bbox& b, const c_rail& r)
{
    const float l = r.m_length;
    b.m_corners[0] = D3DVECTOR{-10, 0, -1};
    b.m_corners[1] = D3DVECTOR{0, 0, -1};
    b.m_corners[2] = D3DVECTOR{0, 0, l + 1};
    b.m_corners[3] = D3DVECTOR{-10, 0, l + 1};
    b.m_position = r.m_start;
    b.m_radius = 0;
    b.m_owner = -1;
    b.m_heading = round_away(r.m_heading);
    b.m_is_object = 0;
}

c_bbox& next_box()
{
    if (g_bbox_count >= PHYS_MAX_BBOXES)
        fatal_error("%s[%d] : Max nb of bboxs reached!\n", SRC_FILE, __LINE__);
    return g_bboxes[g_bbox_count++];
}

void collect_boxes(int object)
{
    const c_obj_main& o = main_objects[object];
    g_bbox_count = 0;
    if (!o.m_on_track && o.m_chunk >= 0)
        for (int k = o.m_chunk - 1; k <= o.m_chunk + 1; ++k)
        {
            const c_chunk& c = g_chunks[g_road.m_chunks[rceng_wrap_chunk(k)]];
            for (int i = 0; i < c.m_rail_count; ++i)
                make_rail_box(next_box(), g_rails[c.m_rails[i]]);
        }
    const int end = rceng_physics_list_end();
    for (int k = 0; k < end; ++k)
    {
        const t_physics_entry& e = g_physics_list[k];
        if (!e.m_in_use || e.m_object == object || !object_in_use(e.m_object)) continue;
        const c_obj_main& other = main_objects[e.m_object];
        if (!other.m_active || other.m_object3d < 0) continue;
        if (rceng_chunk_distance(other.m_chunk, o.m_chunk) >= k_box_chunks) continue;
        make_object_box(next_box(), e.m_object);
    }
}

// B's corner in A's frame.
D3DVECTOR corner_in(const c_bbox& a, const c_bbox& b, int i)
{
    D3DVECTOR p = turned(b.m_corners[i], b.m_heading);
    p.x += b.m_position.x - a.m_position.x;
    p.z += b.m_position.z - a.m_position.z;
    return turned(p, -a.m_heading);
}

struct t_rect
{
    float x0, x1, z0, z1;
};

t_rect rect_of(const c_bbox& a)
{
    return {a.m_corners[0].x, a.m_corners[1].x, a.m_corners[0].z, a.m_corners[2].z};
}

bool strictly_inside(const t_rect& r, float x, float z)
{
    return x > r.x0 && x < r.x1 && z > r.z0 && z < r.z1;
}

// How far a point inside the rectangle lies from each edge (0 min z, 1 max
// x, 2 max z, 3 min x).
void edge_distances(const t_rect& r, const D3DVECTOR& p, float dist[4])
{
    dist[0] = p.z - r.z0;
    dist[1] = r.x1 - p.x;
    dist[2] = r.z1 - p.z;
    dist[3] = p.x - r.x0;
}

// Whether the move d takes a point inside the rectangle deeper in: further
// from its nearest edge (from all of them when it is as near to several). The
// depth along a straight move first grows and then falls, or only falls, so
// a move that does not start deeper never gets deeper.
bool goes_deeper(const float dist[4], const D3DVECTOR& d, int nearest)
{
    const float inward[4] = {d.z, -d.x, -d.z, d.x};
    for (int k = 0; k < 4; ++k)
        if (dist[k] == dist[nearest] && !(inward[k] > 0)) return false;
    return true;
}

// The entering parameter of the corner's path p .. p + d into the
// rectangle, and the edge it enters by (0 min z, 1 max x, 2 max z, 3 min x);
// 1 when it does not enter. A corner on an edge moving inward enters at 0.
// A corner already inside (a slide along a rail can leave one a little in,
// and a move that another contact stops short of where it would leave can
// leave one deeper) is held where it is when its move ends inside and takes
// it deeper; a move that takes it out or no deeper goes free, or a car with
// a corner once inside could never move again.
float clip_corner(const t_rect& r, const D3DVECTOR& p, const D3DVECTOR& d, int& edge)
{
    edge = -1;
    if (strictly_inside(r, p.x, p.z))
    {
        float dist[4];
        edge_distances(r, p, dist);
        edge = static_cast<int>(std::min_element(dist, dist + 4) - dist);
        return strictly_inside(r, p.x + d.x, p.z + d.z) && goes_deeper(dist, d, edge) ? 0.0f : 1.0f;
    }
    const float pk[4] = {-d.z, d.x, d.z, -d.x};
    const float qk[4] = {p.z - r.z0, r.x1 - p.x, r.z1 - p.z, p.x - r.x0};
    float t0 = 0, t1 = 1;
    for (int k = 0; k < 4; ++k)
    {
        if (pk[k] == 0)
        {
            if (qk[k] < 0) return 1.0f;
            continue;
        }
        const float t = qk[k] / pk[k];
        if (pk[k] < 0)
        {
            if (t > t1) return 1.0f;
            if (t > t0 || (edge == -1 && t >= t0))
            {
                t0 = t;
                edge = k;
            }
        }
        else
        {
            if (t < t0) return 1.0f;
            t1 = std::min(t1, t);
        }
    }
    if (edge == -1 || t0 > t1) return 1.0f;
    return t0;
}

D3DVECTOR edge_normal(const c_bbox& b, int edge, int angle)
{
    const D3DVECTOR& p = b.m_corners[edge];
    const D3DVECTOR& q = b.m_corners[(edge + 1) % 4];
    const float ex = q.x - p.x, ez = q.z - p.z;
    const float l = std::sqrt(ex * ex + ez * ez);
    if (l == 0) fatal_error("%s[%d] : Division by zero\n", SRC_FILE, __LINE__);
    const float s = table_sin(angle), c = table_cos(angle);
    return D3DVECTOR{(ex * s + ez * c) / l, 0, -(ex * c - ez * s) / l};
}

// A's box's corner point, from B's frame into A's.
D3DVECTOR point_into(const c_bbox& from, const c_bbox& to, const D3DVECTOR& p)
{
    D3DVECTOR w = turned(p, from.m_heading);
    w.x += from.m_position.x - to.m_position.x;
    w.z += from.m_position.z - to.m_position.z;
    return turned(w, -to.m_heading);
}

void record_collision(const c_bbox& a, const c_bbox& b)
{
    if (!g_clip_hit.m_hit) return;
    g_collision.m_collided = 1;
    if (a.m_is_object && !b.m_is_object)
    {
        // The rail's corner hit the object: the lever arm and the damage
        // region are the object's, so the point is taken into its frame.
        g_collision.m_kind = 0;
        g_collision.m_object1 = a.m_owner;
        g_collision.m_object2 = 0;
        g_collision.m_point = point_into(b, a, g_clip_hit.m_point);
        const D3DVECTOR n = edge_normal(a, g_clip_hit.m_edge, 0);
        g_collision.m_normal = D3DVECTOR{-n.x, 0, -n.z};
    }
    else if (a.m_is_object && b.m_is_object)
    {
        g_collision.m_kind = 1;
        g_collision.m_object1 = b.m_owner;
        g_collision.m_object2 = a.m_owner;
        g_collision.m_point = g_clip_hit.m_point;
        g_collision.m_normal = edge_normal(a, g_clip_hit.m_edge, a.m_heading - b.m_heading);
    }
    else if (!a.m_is_object && b.m_is_object)
    {
        g_collision.m_kind = 0;
        g_collision.m_object1 = b.m_owner;
        g_collision.m_object2 = 0;
        g_collision.m_point = g_clip_hit.m_point;
        g_collision.m_normal = edge_normal(a, g_clip_hit.m_edge, a.m_heading - b.m_heading);
    }
    else
        fatal_error("%s[%d] : Two rails cannot collide\n", SRC_FILE, __LINE__);
}

// How far the box's corners and its rectangle reach from its origin, in any
// heading.
float reach_of(const c_bbox& b)
{
    float x = 0, z = 0;
    for (const D3DVECTOR& c : b.m_corners)
    {
        x = std::max(x, std::fabs(c.x));
        z = std::max(z, std::fabs(c.z));
    }
    return std::sqrt(x * x + z * z);
}

// Whether the turn check can find the boxes overlapping: only when their
// origins are nearer than both reaches and the step's path together (with
// room to spare for the rounding of the turns).
bool may_meet(const c_bbox& own, float own_reach, const c_bbox& b, float b_reach, float path)
{
    const float dx = b.m_position.x - own.m_position.x, dz = b.m_position.z - own.m_position.z;
    const float limit = own_reach + b_reach + path + 1;
    return !(dx * dx + dz * dz > limit * limit);
}

// Whether bbox_clip(a, b, d) can get past its broad test for a move d no
// longer than `path`. In any heading b's corners lie within its reach of its
// origin, so the rectangle that they and their moved copies span, widened
// by 1, lies in the square of half-side reach + path + 1 around b's origin in
// a's frame; only a square that overlaps a's rectangle can pass. A clip that
// cannot is left out, as the clip itself would end it: no log line, no hit.
// Half a unit more covers the rounding of the corners' turns; a NaN keeps
// the clip.
bool may_clip(const c_bbox& a, const c_bbox& b, float b_reach, float path)
{
    const D3DVECTOR o =
        turned(D3DVECTOR{b.m_position.x - a.m_position.x, 0, b.m_position.z - a.m_position.z},
               -a.m_heading);
    const t_rect r = rect_of(a);
    const float h = b_reach + path + 1.5f;
    return !(o.x + h < r.x0 || o.x - h > r.x1 || o.z + h < r.z0 || o.z - h > r.z1);
}

// How deep b's corner i lies in a's rectangle: its distance to the nearest
// edge, 0 when it is not strictly inside.
float corner_depth(const c_bbox& a, const c_bbox& b, int i)
{
    const t_rect r = rect_of(a);
    const D3DVECTOR p = corner_in(a, b, i);
    if (!strictly_inside(r, p.x, p.z)) return 0;
    float dist[4];
    edge_distances(r, p, dist);
    return *std::min_element(dist, dist + 4);
}

// Whether a corner of b lies deeper in a once b has become `b_after` (or a
// has become `a_after`). A corner that was not inside counts from 0, so for
// boxes apart any corner that gets strictly inside counts; one already
// inside may stay as deep, give or take the rounding of the turn.
bool any_corner_deeper(const c_bbox& a, const c_bbox& a_after, const c_bbox& b,
                       const c_bbox& b_after)
{
    constexpr float k_slack = 0.001f;
    for (int i = 0; i < 4; ++i)
    {
        const float after = corner_depth(a_after, b_after, i);
        if (after == 0) continue;
        const float before = corner_depth(a, b, i);
        if (after > (before > 0 ? before + k_slack : 0)) return true;
    }
    return false;
}

// Whether the turn of the full step would push the box into another (only
// the boxes it may meet can hold a corner of it, or it one of theirs): a
// corner of one box gets into the other, or one already in gets deeper.
int turn_blocked(const c_bbox& own, const c_obj_main& o, float t_min, float dt, const bool* meets)
{
    if (o.m_angular_velocity[1] == 0) return 0;
    c_bbox moved = own;
    const D3DVECTOR step = turned(velocity_of(o), own.m_heading);
    moved.m_position.x += t_min * dt * 10 * step.x;
    moved.m_position.z += t_min * dt * 10 * step.z;
    moved.m_heading += round_away(turn_units(dt, o.m_angular_velocity[1]));
    for (int i = 0; i < g_bbox_count; ++i)
    {
        const c_bbox& b = g_bboxes[i];
        if (meets[i] &&
            (any_corner_deeper(own, moved, b, b) || any_corner_deeper(b, b, own, moved)))
            return 1;
    }
    return 0;
}

float clamp6(float v)
{
    return std::max(-6.0f, std::min(6.0f, v));
}

void rail_response()
{
    c_obj_main& o = main_objects[g_collision.m_object1];
    if (o.m_inverse_mass == 0 && o.m_inverse_inertia == 0) return;
    const D3DVECTOR p{g_collision.m_point.x * 0.1f, g_collision.m_point.y * 0.1f,
                      g_collision.m_point.z * 0.1f};
    const D3DVECTOR& n = g_collision.m_normal;
    const float w = o.m_angular_velocity[1];
    const float ux = o.m_velocity[0] - w * p.z, uz = o.m_velocity[2] + w * p.x;
    const float approach = ux * n.x + uz * n.z;
    // A body already leaving the rail takes no impulse, or it would be
    // pulled back onto it.
    if (approach >= 0)
    {
        g_collision.m_impulse = 0;
        return;
    }
    float j = -(1 + o.m_restitution) * approach;
    if (o.m_inverse_mass != 0) j /= o.m_inverse_mass;
    g_collision.m_impulse = j;
    const float m = o.m_inverse_mass;
    o.m_velocity[0] += j * m * n.x;
    o.m_velocity[2] += j * m * n.z;
    o.m_angular_velocity[1] +=
        0.25f * clamp6(j * o.m_inverse_inertia * (n.z * p.x - n.x * p.z) * 0.34f);
    o.m_angular_velocity[0] += m * n.z * j * 16;
    o.m_angular_velocity[2] -= m * n.x * j * 16;
    o.m_velocity[1] = m * j * 1.5f;
}

void object_response()
{
    c_obj_main& a = main_objects[g_collision.m_object1];
    c_obj_main& b = main_objects[g_collision.m_object2];
    const c_3dobject& da = _d3d_objects[a.m_object3d];
    const c_3dobject& db = _d3d_objects[b.m_object3d];
    const int ha = round_away(da.m_rotation[1]), hb = round_away(db.m_rotation[1]);
    D3DVECTOR& point = g_collision.m_point;
    point = D3DVECTOR{point.x * 0.1f, point.y * 0.1f, point.z * 0.1f};
    const D3DVECTOR n = turned(g_collision.m_normal, ha);
    const D3DVECTOR ra = turned(point, ha);
    const D3DVECTOR rb{(da.m_position.x - db.m_position.x) * 0.1f + ra.x, 0,
                       (da.m_position.z - db.m_position.z) * 0.1f + ra.z};
    const D3DVECTOR va = turned(velocity_of(a), ha), vb = turned(velocity_of(b), hb);
    const float wa = a.m_angular_velocity[1], wb = b.m_angular_velocity[1];
    const float rel_x = (va.x - wa * ra.z) - (vb.x - wb * rb.z);
    const float rel_z = (va.z + wa * ra.x) - (vb.z + wb * rb.x);
    const float approach = rel_x * n.x + rel_z * n.z;
    if (approach >= 0)
    {
        g_collision.m_impulse = 0;
        return;
    }
    float j = -((a.m_restitution + b.m_restitution) / 2 + 1) * approach;
    const float sum = a.m_inverse_mass + b.m_inverse_mass;
    if (sum != 0) j /= sum;
    g_collision.m_impulse = j;
    const D3DVECTOR dva =
        turned(D3DVECTOR{j * a.m_inverse_mass * n.x, 0, j * a.m_inverse_mass * n.z}, -ha);
    const D3DVECTOR dvb =
        turned(D3DVECTOR{j * b.m_inverse_mass * n.x, 0, j * b.m_inverse_mass * n.z}, -hb);
    a.m_velocity[0] += dva.x;
    a.m_velocity[2] += dva.z;
    b.m_velocity[0] -= dvb.x;
    b.m_velocity[2] -= dvb.z;
    a.m_angular_velocity[1] += clamp6(j * a.m_inverse_inertia * (ra.x * n.z - ra.z * n.x) * 0.34f);
    b.m_angular_velocity[1] -= clamp6(j * b.m_inverse_inertia * (rb.x * n.z - rb.z * n.x) * 0.34f);
    const D3DVECTOR& na = g_collision.m_normal;
    a.m_angular_velocity[0] += a.m_inverse_mass * na.z * j * 16;
    a.m_angular_velocity[2] -= a.m_inverse_mass * j * na.x * 16;
    const D3DVECTOR nb = turned(n, -hb);
    b.m_angular_velocity[0] -= nb.z * b.m_inverse_mass * j * 16;
    b.m_angular_velocity[2] += b.m_inverse_mass * nb.x * j * 16;
    a.m_velocity[1] = a.m_inverse_mass * j * 1.5f;
    b.m_velocity[1] = b.m_inverse_mass * j * 1.5f;
}

void call_contact_handlers(int object)
{
    c_obj_main& o = main_objects[object];
    if (!g_collision.m_collided)
    {
        o.m_in_contact = 0;
        return;
    }
    if (o.m_collision_handler && !o.m_in_contact) o.m_collision_handler(object);
    o.m_in_contact = 1;
    main_objects[g_collision.m_object1].m_in_contact = 1;
    if (g_collision.m_kind != 1) return;
    c_obj_main& second = main_objects[g_collision.m_object2];
    if (second.m_collision_handler && !second.m_in_contact)
        second.m_collision_handler(g_collision.m_object2);
    second.m_in_contact = 1;
}

void step_object(int object, int steps, float dt, int player, int& no_turn)
{
    rceng_remove_object_in_waypoint_obstacle_list(object);
    for (int s = 0; s < steps; ++s)
    {
        c_obj_main& o = main_objects[object];
        float t = 1;
        if (g_collision_detection) t = bbox_test(object, no_turn, dt);
        D3DVECTOR vector;
        if (object == player && g_collision_detection &&
            rceng_push_back(object, dt, vector, t, no_turn))
            o.integrate(std::max(dt, 0.0f), t, no_turn, 1, vector);
        else
            o.integrate(std::max(dt, 0.0f), t, no_turn, 0, vector);
        obj3d_calc_matrix(o.m_object3d);
        collision_response();
        call_contact_handlers(object);
    }
    c_obj_main& o = main_objects[object];
    if (o.m_chunk >= 0) rceng_update_object_chunk(object);
    if (o.m_flags & OBJ_FLAG_OBSTACLE) rceng_add_object_in_waypoint_obstacle_list(object);
    rceng_align_object(object);
}

// The computer drivers brake for what stands in the obstacle lists: an
// object switched off must leave them at once.
void leave_obstacle_list(int object)
{
    const int wp = main_objects[object].m_obstacle_waypoint;
    if (wp >= 0 && wp < g_driver_map.m_size && g_driver_map.m_used[wp])
        g_driver_map[wp].remove_obstacle(object);
}
} // namespace

void rceng_handle_objects(int centre_chunk, int half_range, int player_object)
{
    if (!stage_loaded()) return;
    const t_ranges r = chunk_ranges(centre_chunk, half_range);
    for (int i = 0; i < main_objects.m_size; ++i)
    {
        if (!main_objects.m_used[i]) continue;
        c_obj_main& o = main_objects[i];
        if (!o.m_active) continue;
        if ((r.in_first(o.m_chunk) || o.m_always_handle) && o.m_object_handler)
            o.m_object_handler(i);
        // A handler may have removed the object.
        if (!main_objects.m_used[i]) continue;
        if (!o.m_always_handle && r.in_second(o.m_chunk) && o.m_object_handler)
            o.m_object_handler(i);
    }
    rceng_physics_step(centre_chunk, half_range, player_object);
}

void rceng_physics_step(int centre_chunk, int half_range, int player_object)
{
    if (!stage_loaded()) return;
    const float dt = g_timer.get_elapsed();
    const t_ranges r = chunk_ranges(centre_chunk, half_range);
    int no_turn = 0;
    for (const t_physics_entry& e : g_physics_list)
    {
        if (!e.m_in_use || !object_in_use(e.m_object)) continue;
        const int i = e.m_object;
        c_obj_main& o = main_objects[i];
        if (!o.m_active)
        {
            leave_obstacle_list(i);
            continue;
        }
        if (o.m_physics_type != 1) continue;
        o.m_velocity[0] = truncate4(o.m_velocity[0]);
        o.m_velocity[2] = truncate4(o.m_velocity[2]);
        const int steps = i == player_object ? k_player_steps : 1;
        const float sub_dt = dt / static_cast<float>(steps);
        if (r.in_first(o.m_chunk) || o.m_always_handle)
            step_object(i, steps, sub_dt, player_object, no_turn);
        if (!o.m_always_handle && r.in_second(o.m_chunk))
            step_object(i, steps, sub_dt, player_object, no_turn);
    }
}

void c_obj_main::integrate(float dt, float t, int no_turn, int use_vector, const D3DVECTOR& vector)
{
    if (dt < 0) fatal_error("%s[%d] : Illegal dt [%f] while integrating\n", SRC_FILE, __LINE__, dt);
    c_3dobject& d = _d3d_objects[m_object3d];
    const int h = table_units(std::floor(d.m_rotation[1]));
    const float c = table_cos(h), s = table_sin(h);
    D3DVECTOR local;
    if (use_vector)
        local = D3DVECTOR{vector.x * 10 * dt, vector.y * 10 * dt, vector.z * 10 * dt};
    else
        local = D3DVECTOR{t * m_velocity[0] * 10 * dt, t * m_velocity[1] * 10 * dt,
                          t * m_velocity[2] * 10 * dt};
    d.m_position.x += truncate4(c * local.x - s * local.z);
    d.m_position.z += truncate4(s * local.x + c * local.z);
    const float a = turn_units(dt, m_angular_velocity[1]);
    if (!no_turn) d.m_rotation[1] += a;
    // The velocity keeps its world direction: it turns back by the turn,
    // both components from their old values.
    const int k = table_units(std::trunc(a));
    const float cb = table_cos(-k), sb = table_sin(-k);
    const float vx = m_velocity[0], vz = m_velocity[2];
    m_velocity[0] = cb * vx - sb * vz;
    m_velocity[2] = sb * vx + cb * vz;
    for (int i = 0; i < 3; ++i)
        m_velocity[i] += m_inverse_mass * m_force[i] * dt;
    m_angular_velocity[1] += m_torque * m_inverse_inertia * dt;
}

float bbox_test(int object, int& no_turn, float dt)
{
    g_collision.m_collided = 0;
    g_clip_hit.m_hit = 0;
    const c_obj_main& o = main_objects[object];
    if (o.m_velocity[0] == 0 && o.m_velocity[2] == 0 && o.m_angular_velocity[1] == 0)
    {
        no_turn = 1;
        return 0;
    }
    if (!o.m_active)
    {
        no_turn = 0;
        return 1;
    }
    collect_boxes(object);
    c_bbox own;
    make_object_box(own, object);
    const D3DVECTOR v = velocity_of(o);
    const float own_reach = reach_of(own);
    const float path = std::sqrt(v.x * v.x + v.z * v.z) * std::fabs(dt) * 10;
    bool meets[PHYS_MAX_BBOXES];
    float t_min = 1;
    for (int i = 0; i < g_bbox_count; ++i)
    {
        const c_bbox& b = g_bboxes[i];
        const float b_reach = reach_of(b);
        meets[i] = may_meet(own, own_reach, b, b_reach, path);
        if (may_clip(b, own, own_reach, path))
        {
            D3DVECTOR d = turned(v, own.m_heading - b.m_heading);
            d = D3DVECTOR{d.x * dt * 10, 0, d.z * dt * 10};
            const float t = bbox_clip(b, own, d);
            if (t < t_min)
            {
                t_min = t;
                record_collision(b, own);
            }
        }
        if (may_clip(own, b, b_reach, path))
        {
            const float t = bbox_clip(own, b, D3DVECTOR{-v.x * dt * 10, 0, -v.z * dt * 10});
            if (t < t_min)
            {
                t_min = t;
                record_collision(own, b);
            }
        }
    }
    no_turn = turn_blocked(own, o, t_min, dt, meets);
    return t_min;
}

float bbox_clip(const c_bbox& a, const c_bbox& b, const D3DVECTOR& d)
{
    D3DVECTOR p[4];
    float lo_x = 1e30f, hi_x = -1e30f, lo_z = 1e30f, hi_z = -1e30f;
    for (int i = 0; i < 4; ++i)
    {
        p[i] = corner_in(a, b, i);
        lo_x = std::min({lo_x, p[i].x, p[i].x + d.x});
        hi_x = std::max({hi_x, p[i].x, p[i].x + d.x});
        lo_z = std::min({lo_z, p[i].z, p[i].z + d.z});
        hi_z = std::max({hi_z, p[i].z, p[i].z + d.z});
    }
    const t_rect r = rect_of(a);
    if (hi_x + 1 < r.x0 || lo_x - 1 > r.x1 || hi_z + 1 < r.z0 || lo_z - 1 > r.z1) return 1;
    float best = 1e8f;
    int corner = -1, edge = -1;
    for (int i = 0; i < 4; ++i)
    {
        int e = -1;
        const float t = clip_corner(r, p[i], d, e);
        if (t < best)
        {
            best = t;
            corner = i;
            edge = e;
        }
    }
    if (best >= 1)
        log_printf("NO CLIP\n");
    else
    {
        log_printf("clip min = %f col_point = %d col_edge = %d\n", best, corner, edge);
        g_clip_hit.m_hit = 1;
        g_clip_hit.m_point = b.m_corners[corner];
        g_clip_hit.m_edge = edge;
    }
    if (best > 1 || best < 0)
        fatal_error("%s[%d] : Clip cannot be [%f]\n", SRC_FILE, __LINE__, best);
    return best;
}

int rceng_push_back(int object, float dt, D3DVECTOR& vector, float, int& no_turn)
{
    // Also at a contact parameter of 0: a car that touches a rail slides
    // along it instead of sticking.
    if (!g_collision.m_collided) return 0;
    c_obj_main& o = main_objects[object];
    const c_collision saved = g_collision;
    const float v0[3] = {o.m_velocity[0], o.m_velocity[1], o.m_velocity[2]};
    D3DVECTOR n = saved.m_normal;
    if (saved.m_kind == 1 && saved.m_object1 != object)
    {
        // Another car's corner hit this one: the normal is in that car's
        // frame and points away from this one.
        const c_obj_main& other = main_objects[saved.m_object1];
        n = turned(D3DVECTOR{-n.x, 0, -n.z}, heading_of(other) - heading_of(o));
    }
    const float h = n.x * o.m_velocity[0] + n.z * o.m_velocity[2];
    if (h > 0) return 0;
    o.m_velocity[0] += n.x * (10 - h);
    o.m_velocity[2] += n.z * (10 - h);
    int pushed_no_turn = 0;
    const float t2 = bbox_test(object, pushed_no_turn, dt);
    if (pushed_no_turn == 1) no_turn = 1;
    vector = D3DVECTOR{t2 * o.m_velocity[0], t2 * o.m_velocity[1], t2 * o.m_velocity[2]};
    for (int i = 0; i < 3; ++i)
        o.m_velocity[i] = v0[i];
    g_collision = saved;
    return 1;
}

void clear_collision()
{
    g_collision.m_collided = 0;
}
int get_collision()
{
    return g_collision.m_collided;
}

void collision_response()
{
    if (!g_collision.m_collided) return;
    switch (g_collision.m_kind)
    {
    case 0:
        rail_response();
        break;
    case 1:
        object_response();
        break;
    default:
        fatal_error("%s[%d] : Unknown collision type [%d]\n", SRC_FILE, __LINE__,
                    g_collision.m_kind);
    }
}

void rotate_vector_y(D3DVECTOR& out, const D3DVECTOR& v, int angle)
{
    rotate_xz_y(out, v.x, v.z, angle);
}

void rotate_xz_y(D3DVECTOR& out, float x, float z, int angle)
{
    const float c = table_cos(angle), s = table_sin(angle);
    out.x = c * x - s * z;
    out.y = 0;
    out.z = s * x + c * z;
}
