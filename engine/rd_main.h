// The road: chunks, buffers, queries and drawing.
#pragma once

class c_road
{
  public:
    void draw(int first_chunk, int chunk_count);
    int m_drawn_triangles = 0;
    int m_drawn_vertices = 0;
};
extern c_road g_road;

int road_chunk_count();
int road_chunk_after(int chunk, int steps);
void road_chunk_position(int chunk, float& x, float& y, float& z);
void road_chunk_direction(int chunk, float& x, float& y, float& z);
