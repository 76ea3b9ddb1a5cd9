/*
 * Turns an integer step along a path into a point on a smooth curve through its control points.
 * pth_get_position picks the segment and the step within it, neighbours finds the points on either
 * side for the tangents, and pth_hermite blends each coordinate separately.
 */
#include "game/pth_spline.h"
#include "game/pth_main.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>

namespace
{
struct t_neighbours
{
    int a, b, c;
};

t_neighbours neighbours(int e, int n, int loop)
{
    t_neighbours k{e - 1, e + 1, e + 2};
    if (loop)
    {
        if (k.a < 0) k.a = n - 1;
        if (k.b > n - 1)
            k.b = 0, k.c = 1;
        else if (k.c > n - 1)
            k.c = 0;
    }
    else
    {
        // On an open path the missing neighbour is the end point itself, so at e = 0 the start
        // tangent becomes tension * (p1 - p0).
        k.a = std::max(k.a, 0);
        k.b = std::min(k.b, n - 1);
        k.c = std::min(k.c, n - 1);
    }
    return k;
}
} // namespace

int pth_segments(int points, int loop)
{
    return loop ? points : points - 1;
}

float pth_hermite(float p0, float p1, float m0, float m1, int t, int m)
{
    if (t > m)
        fatal_error(" (%d) [%s] t(%d) bigger then number of steps(%d)", __LINE__, SRC_FILE, t, m);
    // Plain products, in single precision like the rest of the movers' maths.
    const float s = static_cast<float>(t) / static_cast<float>(m);
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * p1 +
           (s3 - s2) * m1;
}

D3DVECTOR pth_get_position(int path, int step_count, int step, float tension, int loop)
{
    const t_path& p = g_paths[pth_check_path_index(path)];
    const int n = p.m_point_count;
    if (n < 1)
        fatal_error("%s (%d) Path contains no points! \nIndex path: %d", SRC_FILE, __LINE__, path);
    if (n == 1) return {p.m_points[0].x, p.m_points[0].y, p.m_points[0].z};
    const int s = pth_segments(n, loop);
    // Fewer steps than segments would divide by zero: each segment takes one
    // step at least.
    const int q = std::max(1, step_count / s);
    const int e = std::min(step / q, loop ? n - 1 : n - 2);
    const int r = std::max(0, step - e * q);
    // Steps left over by the division stay in the last segment and near its end without reaching
    // it: 103 steps over 4 segments give q = 25, so step 102 has e = 3, r = 27 and m = 28. This
    // also keeps r below m, as pth_hermite demands.
    const int m = r >= q ? r + 1 : q;
    const t_neighbours k = neighbours(e, n, loop);
    const t_path_point &pa = p.m_points[k.a], &p0 = p.m_points[e], &p1 = p.m_points[k.b],
                       &pc = p.m_points[k.c];
    auto coord = [&](float t_path_point::*c) {
        return pth_hermite(p0.*c, p1.*c, tension * (p1.*c - pa.*c), tension * (pc.*c - p0.*c), r,
                           m);
    };
    return {coord(&t_path_point::x), coord(&t_path_point::y), coord(&t_path_point::z)};
}
