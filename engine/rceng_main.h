// The race engine's front door: starting it, loading a stage, its switches,
// the handler tables the game fills, the chunk triggers, waypoint and chunk
// questions by chunk number, the physics list, and the engine's assertion.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

#include <cstdint>

// Every handler the engine calls (object, collision, alignment, trigger,
// draw callback) takes the main-object index.
using t_obj_handler = void (*)(int object);

// The game's hooks into a stage load: one loading-bar step between the stage
// files, and the creator of each placed object (rotations in degrees; `path`
// is the stage's omp file, which the creator may rewrite).
using t_loading_step = int (*)();
using t_track_object_creator = void (*)(int type, char* name, char* path, float rot_x, float rot_y,
                                        float rot_z, float pos_x, float pos_y, float pos_z,
                                        int sound_type, int chunk, int draw_mode);

struct t_static_handler
{
    t_obj_handler m_object_handler = nullptr;
    t_obj_handler m_collision_handler = nullptr;
};

struct t_physics_entry
{
    std::int32_t m_in_use = 0;
    std::int32_t m_object = -1;
};

constexpr int RCENG_MAX_HANDLERS = 256;
constexpr int RCENG_MAX_PHYSICS = 500;

extern int g_engine_initialised;
extern int g_engine_player_object;
extern int g_collision_detection;
extern t_obj_handler g_object_draw_callback;
extern float g_ambient_colour[3];
extern t_static_handler g_static_handlers[RCENG_MAX_HANDLERS];
extern t_obj_handler g_trigger_handlers[RCENG_MAX_HANDLERS];
extern t_physics_entry g_physics_list[RCENG_MAX_PHYSICS];

// Start, stage, end.
void rceng_init_engine(int max_objects, int road_texture, int land_texture, int rail_texture,
                       int extra_texture);
void rceng_load_etappe(const char* base_name);
void rceng_exit_engine();

// The game's stage-load hooks; none set means no bar steps and no objects.
void rceng_set_loading_step_callback(t_loading_step step);
void rceng_set_track_object_creator(t_track_object_creator creator);
// Runs the loading step when one is set.
void rceng_loading_step();
t_track_object_creator rceng_get_track_object_creator();

// Switches.
void rceng_set_player_object(int object);
void rceng_set_collision_detection(int on);
void rceng_set_draw_mode(int mode);
void rceng_set_ambient_colour(float red, float green, float blue);
void rceng_set_object_draw_callback(t_obj_handler callback);
void rceng_call_draw_callback(int object);

// Handler tables, by track-object type and by trigger id (0..255).
void rceng_set_static_handler(int type, t_obj_handler object_handler,
                              t_obj_handler collision_handler);
t_obj_handler rceng_get_static_object_handler(int type);
t_obj_handler rceng_get_static_collision_handler(int type);
void rceng_set_trigger_handler(int id, t_obj_handler handler);
// Fires the triggers of the chunk boundary the object crossed last update.
void rceng_check_chunk_triggers(int object);

// Chunks and waypoints (chunk numbers of the track).
int rceng_update_object_chunk(int object);
int rceng_get_waypoint_index(int chunk, int lane, int side);
D3DVECTOR rceng_get_waypoint_position(int chunk, int lane, int side);
void rceng_set_object_to_chunk_angle(int object, int chunk, int direction);
void rceng_align_object(int object);
void rceng_add_object_in_waypoint_obstacle_list(int object);
void rceng_remove_object_in_waypoint_obstacle_list(int object);
int rceng_wrap_chunk(int chunk);
int rceng_chunk_distance(int a, int b);

// The physics list: the objects the physics step moves. Entries are taken
// only here and never given back, so no entry at or past
// rceng_physics_list_end() is in use: the box test, which walks the list for
// every object it moves, stops there.
void get_free_physics_list_entry(int object);
int rceng_physics_list_end();

// Ends the program with a message box when `condition` is 0.
void rceng_assert(int condition, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
