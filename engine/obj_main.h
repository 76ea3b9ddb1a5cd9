// Main objects: the engine interface, the object table and drawing.
#pragma once
#include "libraries/dx3d/array.hpp"

// Only the fields the game already reads; the rest comes with the objects.
struct c_obj_main
{
    int m_chunk = 0;
    int m_previous_chunk = 0;
    int m_object3d = -1;             // its 3D object in _d3d_objects
    int m_draw = 1;                  // 0 hides the body (a camera inside the car)
    int m_user2 = 0;                 // a sounding object keeps its sound source here
    float m_velocity[3] = {0, 0, 0}; // in the object's frame
};

extern T_ARRAY<c_obj_main> main_objects;
extern int g_engine_initialised;
extern int g_collision_detection;
extern float g_ambient_colour[3];

void rceng_init_engine(int max_objects, int road_texture, int land_texture, int rail_texture,
                       int extra_texture);
void rceng_load_etappe(const char* base_name);
void rceng_exit_engine();
void rceng_set_collision_detection(int on);
void rceng_set_draw_mode(int mode);
void rceng_set_ambient_colour(float red, float green, float blue);
void rceng_apply_damage(int object, int region, int level);
void rceng_draw_objects(int first_chunk, int chunk_count, int shadow_object, int flag);
int rceng_get_drawn_triangles();
int rceng_get_drawn_vertices();
int rceng_wrap_chunk(int chunk);
int rceng_get_object_chunk(int object);
void rceng_take_chunk_as_previous(int object);
