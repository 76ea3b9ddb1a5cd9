#include "engine/obj_mstx.h"

c_mstx_entry g_mstx_table[MSTX_MAX_ENTRIES];
c_txtcache g_txtcache;

// Placeholders: the object table and the cache come next.
int get_mstx_entry(const char*, char*, int& mesh, int& texture, int, int)
{
    mesh = -1;
    texture = -1;
    return 1;
}
int get_texture(const char*, int, int)
{
    return -1;
}
int find_texture_by_name(const char*)
{
    return -1;
}

void c_txtcache::fill_pipeline(int, int) {}
bool c_txtcache::add_to_pipeline(int, int)
{
    return false;
}
int c_txtcache::is_filled(int pipeline) const
{
    return m_pipelines[pipeline & 1].m_filled;
}
void c_txtcache::use_texture(int) {}
void c_txtcache::reset() {}
