/*
 * Sets up the road engine and keeps what the game registers with it: handler tables, callbacks and
 * the physics list. Setup starts with the init call, because loading a stage is refused before it
 * and because it empties the handler tables. From then on chunk indices tie the parts together:
 * the chunk update stores an object's old and new chunk, the trigger check compares the two, and
 * waypoints, headings and alignment are looked up by chunk. Chunk positions run round a closed
 * road, so the last one borders on 0 and the index arithmetic has to allow for that seam.
 */
#include "engine/rceng_main.h"

#include "engine/obj_main.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>

int g_engine_initialised = 0;
// -1 until a player object is set.
int g_engine_player_object = -1;
int g_collision_detection = 0;
t_obj_handler g_object_draw_callback = nullptr;
float g_ambient_colour[3] = {0, 0, 0};
t_static_handler g_static_handlers[RCENG_MAX_HANDLERS];
t_obj_handler g_trigger_handlers[RCENG_MAX_HANDLERS];
t_physics_entry g_physics_list[RCENG_MAX_PHYSICS];

namespace
{
// One past the highest entry ever taken. It is only raised, so entries below it can be free and a
// loop up to it has to test m_in_use.
int g_physics_list_end = 0;
t_loading_step g_loading_step = nullptr;
t_track_object_creator g_track_object_creator = nullptr;

int chunk_count()
{
    return g_road.m_chunks.m_size;
}

// Two steps: the road's list turns a position along the road into an index of g_chunks. The
// position is not checked here, so callers bring it into 0..chunk_count() - 1 first.
c_chunk& chunk_record(int chunk)
{
    return g_chunks[g_road.m_chunks[chunk]];
}
} // namespace

// Handlers and the draw callback have to be registered after this call, which clears them. The
// loading-step callback and the track object creator are left alone and may be set earlier.
void rceng_init_engine(int max_objects, int road_texture, int land_texture, int rail_texture,
                       int extra_texture)
{
    for (auto& h : g_static_handlers)
        h = t_static_handler{};
    for (auto& h : g_trigger_handlers)
        h = nullptr;
    g_object_draw_callback = nullptr;
    for (auto& e : g_physics_list)
        e = t_physics_entry{};
    main_objects.alloc(max_objects);
    // Logged in the order road, rail, land, unlike the parameters; the extra texture is left out.
    log_printf(" settings textures: %d, %d, %d\n", road_texture, rail_texture, land_texture);
    g_road.m_road_texture = road_texture;
    g_road.m_land_texture = land_texture;
    g_road.m_rail_texture = rail_texture;
    g_road.m_extra_texture = extra_texture;
    g_engine_initialised = 1;
}

void rceng_load_etappe(const char* base_name)
{
    if (!g_engine_initialised) fatal_error("(rceng_load_etappe) engine not initialised");
    log_printf(" loading etappe: %s\n", base_name);
    g_road.load(base_name);
}

void rceng_exit_engine()
{
    main_objects.delete_array();
}

void rceng_set_loading_step_callback(t_loading_step step)
{
    g_loading_step = step;
}
void rceng_set_track_object_creator(t_track_object_creator creator)
{
    g_track_object_creator = creator;
}
void rceng_loading_step()
{
    if (g_loading_step) g_loading_step();
}
t_track_object_creator rceng_get_track_object_creator()
{
    return g_track_object_creator;
}

void rceng_set_player_object(int object)
{
    g_engine_player_object = object;
}
void rceng_set_collision_detection(int on)
{
    g_collision_detection = on;
}
void rceng_set_draw_mode(int mode)
{
    g_road.m_draw_mode = mode;
}
void rceng_set_ambient_colour(float red, float green, float blue)
{
    g_ambient_colour[0] = red;
    g_ambient_colour[1] = green;
    g_ambient_colour[2] = blue;
}
void rceng_set_object_draw_callback(t_obj_handler callback)
{
    g_object_draw_callback = callback;
}
void rceng_call_draw_callback(int object)
{
    if (g_object_draw_callback) g_object_draw_callback(object);
}

namespace
{
// Callers index their table right after this check, so they count on fatal_error not returning.
void check_handler_index(int index, const char* text)
{
    if (index < 0 || index >= RCENG_MAX_HANDLERS) fatal_error(text, index);
}
} // namespace

// Replaces both handlers of the type at once; a null one leaves that slot empty, as after init.
void rceng_set_static_handler(int type, t_obj_handler object_handler,
                              t_obj_handler collision_handler)
{
    check_handler_index(type, " trying to set an illegal static handler: %d");
    g_static_handlers[type].m_object_handler = object_handler;
    g_static_handlers[type].m_collision_handler = collision_handler;
}

t_obj_handler rceng_get_static_object_handler(int type)
{
    check_handler_index(type, " trying to get an illegal static object handler: %d");
    return g_static_handlers[type].m_object_handler;
}

t_obj_handler rceng_get_static_collision_handler(int type)
{
    check_handler_index(type, " trying to get an illegal static collision handler: %d");
    return g_static_handlers[type].m_collision_handler;
}

void rceng_set_trigger_handler(int id, t_obj_handler handler)
{
    check_handler_index(id, " trying to set an illegal trigger handler: %d");
    g_trigger_handlers[id] = handler;
}

// Runs the triggers of the border the object crossed, in either direction. The border between two
// neighbours belongs to the higher one, so 4 to 5 and 5 to 4 both run those of chunk 5. At the
// seam it belongs to chunk 0: with 100 chunks, 99 to 0 and 0 to 99 both run those of chunk 0.
void rceng_check_chunk_triggers(int object)
{
    const c_obj_main& o = main_objects[object];
    const int c = o.m_chunk, p = o.m_previous_chunk, n = chunk_count();
    if (c == -1) fatal_error("(rceng_check_chunk_triggers) object has illegal chunk index\n");
    if (p == c) return;
    int f;
    if (p < c)
        f = (p == 0 && c == n - 1) ? 0 : c;
    else
        f = (p == n - 1 && c == 0) ? 0 : p;
    if (f < 0 || f >= n)
        fatal_error("(rceng_check_chunk_triggers) object has illegal chunk index\n");
    const c_chunk& chunk = chunk_record(f);
    for (const int id : chunk.m_triggers)
    {
        // The stage reader keeps ids inside the table; a stray one is refused
        // rather than called through whatever lies beyond it.
        check_handler_index(id, "(rceng_check_chunk_triggers) illegal trigger id: %d");
        // An id with no registered handler is passed over.
        if (g_trigger_handlers[id]) g_trigger_handlers[id](object);
    }
}

int rceng_update_object_chunk(int object)
{
    c_obj_main& o = main_objects[object];
    // Saved before the search overwrites m_chunk: the search is given the old chunk, and the
    // trigger check needs the pair.
    o.m_previous_chunk = o.m_chunk;
    const D3DVECTOR& p = _d3d_objects[o.m_object3d].m_position;
    o.m_chunk = g_road.find_chunk(o.m_previous_chunk, p.x, p.y, p.z);
    return o.m_chunk;
}

int rceng_get_waypoint_index(int chunk, int lane, int side)
{
    if (chunk < 0 || chunk >= chunk_count())
        fatal_error("(rceng_get_waypoint_index) illegal chunk: %d", chunk);
    if (side < 0 || side > 1) fatal_error("(rceng_get_waypoint_position) illegal side: %d", side);
    if (lane < 0) fatal_error("(rceng_get_waypoint_position) illegal lane: %d", lane);
    const c_chunk& c = chunk_record(chunk);
    const int count = side == 0 ? c.m_left_count : c.m_right_count;
    // An empty side has no lane to clamp to.
    if (count <= 0)
        fatal_error("(rceng_get_waypoint_index) chunk %d has no waypoints on side %d", chunk, side);
    // A lane beyond the last one becomes the last: lane 3 on a side with 2 lanes gives index 1.
    if (lane >= count) lane = count - 1;
    return side == 0 ? c.m_left_waypoints[lane] : c.m_right_waypoints[lane];
}

D3DVECTOR rceng_get_waypoint_position(int chunk, int lane, int side)
{
    if (chunk < 0 || chunk >= chunk_count())
        fatal_error("(rceng_get_waypoint_position) illegal chunk: %d", chunk);
    return g_driver_map[rceng_get_waypoint_index(chunk, lane, side)].m_position;
}

void rceng_set_object_to_chunk_angle(int object, int chunk, int direction)
{
    if (chunk < 0 || chunk >= chunk_count())
        fatal_error("(rceng_set_object_to_chunk_angle) illegal chunk: %d", chunk);
    if (direction < 0 || direction > 1)
        fatal_error("(rceng_get_chunk_angle) illegal direction: %d", direction);
    const D3DVECTOR& d = chunk_record(chunk).m_direction;
    const double l = std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
    // The quarter turn taken off makes +z heading 0; a direction along +x gives minus a quarter of
    // the table. A chunk with no extent in x and z counts as heading 0.
    const double a = l > 0 ? std::atan2(d.z / l, d.x / l) - std::numbers::pi / 2 : 0.0;
    float heading = static_cast<float>(a * table_entries_float / (2 * std::numbers::pi));
    // Direction 0 faces against the chunk's direction, half a table further. The heading is not
    // wrapped, so it can be negative.
    if (direction == 0) heading += table_entries_float / 2;
    _d3d_objects[main_objects[object].m_object3d].m_rotation[1] = heading;
}

// Tilts the object's world matrix with its chunk, unless the object brings its own alignment
// handler. An object outside the road's chunks keeps its matrix.
void rceng_align_object(int object)
{
    c_obj_main& o = main_objects[object];
    if (o.m_alignment_handler)
    {
        o.m_alignment_handler(object);
        return;
    }
    if (o.m_chunk < 0 || o.m_chunk >= chunk_count()) return;
    D3DMATRIX& w = _d3d_objects[o.m_object3d].m_world;
    // A copy, since w is overwritten by the product and the old values are still needed below.
    const D3DMATRIX before = w;
    // The object's own transform first, then the chunk's (matrix_multiply(r,
    // a, b) is b x a).
    matrix_multiply(w, chunk_record(o.m_chunk).m_matrix, before);
    // Row 3 holds the translation; putting it back lets the chunk's matrix turn the object without
    // moving it.
    for (int c = 0; c < 4; ++c)
        w.m[3][c] = before.m[3][c];
    for (int r = 0; r < 4; ++r)
        w.m[r][3] = before.m[r][3];
}

void rceng_add_object_in_waypoint_obstacle_list(int object)
{
    c_obj_main& o = main_objects[object];
    if (o.m_chunk == -1 || o.m_previous_chunk == -1)
        fatal_error("(rceng_add_object_in_waypoint_obstacle_list) object not placed in a chunk\n");
    // -1 stands for either side in the search.
    const int side = o.m_both_sides ? -1 : o.m_side;
    const int wp = find_nearest_waypoint(object, side);
    if (wp == -1) return;
    // Removal goes by this stored index and not by a new search, so it finds the right list even
    // after the object has moved on.
    o.m_obstacle_waypoint = wp;
    g_driver_map[wp].add_obstacle(object);
}

void rceng_remove_object_in_waypoint_obstacle_list(int object)
{
    const c_obj_main& o = main_objects[object];
    const int wp = o.m_obstacle_waypoint;
    if (wp < 0 || wp >= g_driver_map.m_size)
    {
        log_printf("Object chunk = %d, type = %d \n", o.m_chunk, o.m_physics_type);
        fatal_error("(rceng_remove_object_in_waypoint_obstacle_list) illegal waypoint (%d) for "
                    "object(%d)\n",
                    wp, object);
    }
    g_driver_map[wp].remove_obstacle(object);
}

// Takes the lowest free entry, so gaps are filled first: with 0 to 4 taken and 2 released, the
// next object gets 2 and the end stays 5. A full list is fatal.
void get_free_physics_list_entry(int object)
{
    for (int i = 0; i < RCENG_MAX_PHYSICS; ++i)
        if (!g_physics_list[i].m_in_use)
        {
            g_physics_list[i].m_in_use = 1;
            g_physics_list[i].m_object = object;
            g_physics_list_end = std::max(g_physics_list_end, i + 1);
            return;
        }
    fatal_error("(get_free_physics_list_entry) no more free entry's");
}

int rceng_physics_list_end()
{
    return g_physics_list_end;
}

// Into the road however far off: a position reckoned back from the start by
// more than a lap (the traffic placed behind a drawing range as long as the
// road) is still a chunk of the road.
int rceng_wrap_chunk(int chunk)
{
    const int n = chunk_count();
    // Without chunks the remainder below would divide by zero.
    if (n <= 0) return chunk;
    chunk %= n;
    // The remainder keeps the sign of the dividend: with 100 chunks, -250 leaves -50, which
    // becomes 50.
    return chunk < 0 ? chunk + n : chunk;
}

// The shorter way round the closed road, for two positions already on it. With 100 chunks, 95 and
// 3 lie 92 apart one way, so the result is 8.
int rceng_chunk_distance(int a, int b)
{
    const int n = chunk_count();
    const int d = a > b ? a - b : b - a;
    return d > n / 2 ? n - d : d;
}

void rceng_assert(int condition, const char* format, ...)
{
    if (condition) return;
    char text[400];
    va_list args;
    va_start(args, format);
    // Cuts a text longer than the buffer and still ends it with a zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    set_log_output(0, 1);
    log_printf("%s\n", text);
    plat::minimise_window(xvga_hwnd);
    // Drains the waiting window messages, the minimising included, before the box blocks.
    while (flush_win_msgs() == 1)
    {
    }
    plat::message_box("Assertion failure", text);
    exit_xvga_lib();
    // A failed check is a failure: the code is fatal_error's, so that a
    // launcher, a script or a test waiting for the game does not take it for
    // a race that ended normally.
    plat::exit_process(1);
}
