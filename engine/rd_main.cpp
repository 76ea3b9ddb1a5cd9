// Placeholder until this module is built.
#include "engine/rd_main.h"

c_road g_road;

void c_road::draw(int, int) {}
int road_chunk_count() { return 0; }
int road_chunk_after(int chunk, int steps)
{
    const int n = road_chunk_count();
    return n > 0 ? (chunk + steps) % n : chunk;
}
void road_chunk_position(int, float& x, float& y, float& z) { x = y = z = 0; }
void road_chunk_direction(int, float& x, float& y, float& z)
{
    x = 0;
    y = 0;
    z = 1;
}
