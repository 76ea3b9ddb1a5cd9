// The engine interface as far as the start-up and the frame need it now; the
// objects themselves (adding, drawing, damage) come later.
#include "engine/obj_main.h"
#include "engine/rd_main.h"
#include "engine/rd_main.h"
#include "libraries/dxdraw/msg.h"

T_ARRAY<c_obj_main> main_objects("main_objects", "c_obj_main");
int g_engine_initialised = 0;
int g_collision_detection = 0;
float g_ambient_colour[3] = {0, 0, 0};

void rceng_init_engine(int max_objects, int road_texture, int land_texture, int rail_texture,
                       int extra_texture)
{
    main_objects.alloc(max_objects);
    log_printf(" settings textures: %d, %d, %d\n", road_texture, rail_texture, land_texture);
    g_road.m_road_texture = road_texture;
    g_road.m_land_texture = land_texture;
    g_road.m_rail_texture = rail_texture;
    g_road.m_extra_texture = extra_texture;
    g_engine_initialised = 1;
}

void rceng_load_etappe(const char* base_name)
{
    if (!g_engine_initialised)
        fatal_error("(rceng_load_etappe) engine not initialised");
    log_printf(" loading etappe: %s\n", base_name);
    g_road.load(base_name);
}

void rceng_exit_engine() { main_objects.delete_array(); }

void rceng_set_collision_detection(int on) { g_collision_detection = on; }
void rceng_set_draw_mode(int mode) { g_road.m_draw_mode = mode; }
void rceng_set_ambient_colour(float red, float green, float blue)
{
    g_ambient_colour[0] = red;
    g_ambient_colour[1] = green;
    g_ambient_colour[2] = blue;
}

// Placeholders until the objects exist.
void rceng_apply_damage(int, int, int) {}
void rceng_draw_objects(int, int, int, int) {}
int rceng_get_drawn_triangles() { return 0; }
int rceng_get_drawn_vertices() { return 0; }

int rceng_wrap_chunk(int chunk)
{
    const int n = g_road.m_chunks.m_size;
    if (n <= 0)
        return chunk;
    if (chunk >= n)
        chunk -= n;
    if (chunk < 0)
        chunk += n;
    return chunk;
}

int rceng_get_object_chunk(int object) { return object >= 0 ? main_objects[object].m_chunk : 0; }

void rceng_take_chunk_as_previous(int object)
{
    if (object >= 0)
        main_objects[object].m_previous_chunk = main_objects[object].m_chunk;
}
