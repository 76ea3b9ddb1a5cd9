#include "engine/obj_phys.h"

#include "engine/obj_main.h"
#include "engine/rd_query.h"
#include "libraries/dx3d/math3d.h"

c_collision g_collision;
c_bbox g_bboxes[PHYS_MAX_BBOXES];
int g_bbox_count = 0;
t_clip_hit g_clip_hit;

namespace
{
bool in_range(int chunk, int from, int to)
{
    return chunk >= from && chunk <= to;
}
} // namespace

void rceng_handle_objects(int centre_chunk, int half_range, int player_object)
{
    if (main_objects.m_state == 1)
    {
        int from[2] = {0, 0}, to[2] = {-1, -1};
        const int two = calc_chunk_range(centre_chunk, half_range, from[0], to[0], from[1], to[1]);
        for (int i = 0; i < main_objects.m_size; ++i)
        {
            if (!main_objects.m_used[i]) continue;
            c_obj_main& o = main_objects[i];
            if (!o.m_active) continue;
            if ((in_range(o.m_chunk, from[0], to[0]) || o.m_always_handle) && o.m_object_handler)
                o.m_object_handler(i);
            if (two && !o.m_always_handle && in_range(o.m_chunk, from[1], to[1]) &&
                main_objects.m_used[i] && o.m_object_handler)
                o.m_object_handler(i);
        }
    }
    rceng_physics_step(centre_chunk, half_range, player_object);
}

// Placeholders: the step and the box tests come next.
void rceng_physics_step(int, int, int) {}
float bbox_test(int, int& no_turn, float)
{
    no_turn = 0;
    return 1.0f;
}
float bbox_clip(const c_bbox&, const c_bbox&, const D3DVECTOR&)
{
    return 1.0f;
}
int rceng_push_back(int, float, D3DVECTOR&, float, int&)
{
    return 0;
}
void clear_collision()
{
    g_collision.m_collided = 0;
}
int get_collision()
{
    return g_collision.m_collided;
}
void collision_response() {}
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
void c_obj_main::integrate(float, float, int, int, const D3DVECTOR&) {}
