// Geometry questions the computer drivers' conditions and actions share: the
// direction of a point seen from a car, whether a point lies behind a car
// along the road, and the signed chunk difference the short way round.
#pragma once

// Direction of the point from the object's heading, table units 0..4096 (a
// point straight ahead gives a value near 0 or 4096; 1024..3072 is the rear
// half). The object's heading is brought into 0..4096 and stored back.
int ai_angle_to_point(int object, float x, float y, float z);
// 1 when the point lies behind the object along the road.
int ai_point_behind_object(int object, float x, float y, float z);
// The object's heading brought into 0..4096 by one turn at the most and
// stored back; returns it.
float ai_normalise_heading(int object);
// a - b the short way round the closed track (positive: a ahead of b).
int ai_chunk_offset(int a, int b);
