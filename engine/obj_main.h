// Main objects: the engine interface, object table and drawing.
#pragma once

struct c_obj_main
{
    int m_chunk = 0;
    int m_previous_chunk = 0;
};
constexpr int RCENG_MAX_OBJECTS = 2500;
extern c_obj_main main_objects[RCENG_MAX_OBJECTS];

void rceng_exit_engine();
void rceng_apply_damage(int object, int region, int level);
void rceng_draw_objects(int first_chunk, int chunk_count, int shadow_object, int flag);
int rceng_get_drawn_triangles();
int rceng_get_drawn_vertices();
int rceng_wrap_chunk(int chunk);
int rceng_get_object_chunk(int object);
void rceng_take_chunk_as_previous(int object);
