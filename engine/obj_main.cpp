// Placeholder until this module is built.
#include "engine/obj_main.h"

#include "engine/rd_main.h"
#include "engine/rd_query.h"

c_obj_main main_objects[RCENG_MAX_OBJECTS];

void rceng_exit_engine() {}
void rceng_apply_damage(int, int, int) {}
void rceng_draw_objects(int, int, int, int) {}
int rceng_get_drawn_triangles() { return 0; }
int rceng_get_drawn_vertices() { return 0; }
int rceng_wrap_chunk(int chunk)
{
    const int n = road_chunk_count();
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
