// The spline through a path's control points: a Catmull-Rom style Hermite
// curve per segment, stepped by an integer step count.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

// The point at step `step` of `step_count` along path `path`.
D3DVECTOR pth_get_position(int path, int step_count, int step, float tension, int loop);
// One coordinate of the Hermite segment from p0 to p1 at step t of m.
float pth_hermite(float p0, float p1, float m0, float m1, int t, int m);
// The number of spline segments of a path of `points` points.
int pth_segments(int points, int loop);
