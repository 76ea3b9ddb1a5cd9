// Stand-ins for the road queries until they are built: they read the loaded
// chunks directly. With no stage loaded they answer for an empty road.
#include "engine/rd_query.h"
#include "engine/rd_main.h"

namespace
{
const c_chunk* chunk_at(int chunk)
{
    const int n = road_chunk_count();
    if (n <= 0 || chunk < 0 || chunk >= n)
        return nullptr;
    return &g_chunks[g_road.m_chunks[chunk]];
}
} // namespace

int road_chunk_count() { return g_road.m_chunks.m_state == 1 ? g_road.m_chunks.m_size : 0; }

int road_chunk_after(int chunk, int steps)
{
    const int n = road_chunk_count();
    return n > 0 ? ((chunk + steps) % n + n) % n : chunk;
}

void road_chunk_position(int chunk, float& x, float& y, float& z)
{
    x = y = z = 0;
    if (const c_chunk* c = chunk_at(chunk))
    {
        x = c->m_position.x;
        y = c->m_position.y;
        z = c->m_position.z;
    }
}

void road_chunk_direction(int chunk, float& x, float& y, float& z)
{
    x = 0;
    y = 0;
    z = 1;
    if (const c_chunk* c = chunk_at(chunk))
    {
        x = c->m_direction.x;
        y = c->m_direction.y;
        z = c->m_direction.z;
    }
}

// Placeholder: the road is not drawn yet.
void c_road::draw(int, int) {}
