// Questions put to the road: which chunk a position is in, which chunk
// ranges lie around a chunk, which waypoint is nearest to an object. The
// questions about one chunk's ground (c_chunk), about a waypoint's obstacle
// list (c_waypoint) and the chunk search (c_road::find_chunk) are members of
// their records; this module defines them.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

#include <cstdint>

// The visible chunks first .. first + count (both included), split in two
// when they run past the last chunk. Returns 1 when range 2 is used.
int calc_start_and_end_chunk(int first, int count, int& from1, int& to1, int& from2, int& to2);
// The chunks centre - half .. centre + half, split in two when they wrap.
// Returns 1 when range 2 is used.
int calc_chunk_range(int centre, int half, int& from1, int& to1, int& from2, int& to2);
// The waypoint of the object's chunk nearest to its 3D object; side 0 left,
// 1 right, -1 both. -1 when the chunk has none.
int find_nearest_waypoint(int object, int side);
// The waypoints of one chunk's list searched for the one nearest to `p`,
// logging each step: `best` (-1 before the first) and `closest` (its
// distance) are kept across calls, so that several lists can be searched.
void nearest_waypoint_in_list(const std::int32_t* list, int count, const D3DVECTOR& p, int& best,
                              float& closest);
