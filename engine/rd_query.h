// Road queries and road drawing over the loaded chunks.
#pragma once

int road_chunk_count();
// The chunk `steps` places after `chunk` in the road's chunk order, wrapping.
int road_chunk_after(int chunk, int steps);
void road_chunk_position(int chunk, float& x, float& y, float& z);
void road_chunk_direction(int chunk, float& x, float& y, float& z);
