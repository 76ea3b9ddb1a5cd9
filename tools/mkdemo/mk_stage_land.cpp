// The countryside beyond the strips of land beside the road, out past the far
// clip distance in every direction: the game draws only the chunks of its
// drawing range, so without it the world ends a few car lengths from the
// road. The ground of slice j (between chunk j's boundary line and the next)
// is cut into pieces: rings outwards from the outer strip, the infield inside
// the circuit as a fan to its middle, and the slice's own road and strips as
// one band. No chunk carries a piece of its own slice: the ground contact
// searches the car's chunk for the ground under it, land first, so a piece
// over the chunk's own road would take the place of the road. Each piece is
// carried by chunks spread round the circuit, so that every drawing range
// holds a copy; the band only by chunks whose range never holds slice j,
// where the road itself is not drawn.
#include "tools/mkdemo/mk_stage.h"

#include <cmath>
#include <utility>

namespace mkdemo
{
namespace
{
// The chunks one drawing range of the game holds, game.ini [OPTIONS]
// VISIBLECHUNKS and the chunk it starts from.
constexpr int k_drawn_chunks = k_visible_chunks + 1;
// The outer rings' edges beyond the strip: each ring appears about as high
// on the screen as the next, so the land texture keeps its size. The last
// edge lies past the far clip distance (12500) even at the corners of the
// view, from anywhere on the track.
constexpr float k_ring_edges[] = {1000.0f, 4500.0f, 22000.0f};
constexpr unsigned char k_land_rgb[3] = {140, 190, 110};

struct Point
{
    float x, y, z;
};

// The point at lateral offset w on chunk i's boundary line (wrapped), at
// height y.
Point on_line(const Stage& s, int i, float w, float y)
{
    const int n = static_cast<int>(s.chunks.size());
    const StageChunk& c = s.chunks[(i % n + n) % n];
    float sx, sz;
    chunk_side(s, (i % n + n) % n, sx, sz);
    return {c.x + sx * w, y, c.z + sz * w};
}

StageVertex vertex(const Point& p, float tu, float tv)
{
    StageVertex v;
    v.x = p.x, v.y = p.y, v.z = p.z, v.tu = tu, v.tv = tv;
    v.r = k_land_rgb[0], v.g = k_land_rgb[1], v.b = k_land_rgb[2];
    return v;
}

// Whether triangle a, b, c of a plane faces up, as the engine takes its
// normal: (b - a) x (c - a).
bool faces_up(const StageVertex& a, const StageVertex& b, const StageVertex& c)
{
    return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z) > 0;
}

// The quad p0 p1 p2 p3 (in order round it) as a plane facing up.
StagePlane quad(const StageVertex& p0, const StageVertex& p1, const StageVertex& p2,
                const StageVertex& p3)
{
    StagePlane p;
    p.v[0] = p0, p.v[1] = p1, p.v[2] = p2, p.v[3] = p3;
    if (!faces_up(p.v[0], p.v[1], p.v[2]))
    {
        std::swap(p.index[1], p.index[2]);
        std::swap(p.index[4], p.index[5]);
    }
    return p;
}

// The height of the ground at offset w of chunk i's boundary line beyond
// the strip whose edge lies at `edge`: from the strip's height down to the
// plain's (0) across the first ring.
float falling_height(const Stage& s, int i, float edge, float w)
{
    const float share = std::fabs(w - edge) / (k_ring_edges[0] - std::fabs(edge));
    return share >= 1.0f ? 0.0f : ground_height(s, i, edge) * (1.0f - share);
}

void add_outer_rings(const Stage& s, int j, std::vector<StagePlane>& out)
{
    float from = RoadLayout::land_right;
    for (float to : k_ring_edges)
    {
        const Point a = on_line(s, j, from, falling_height(s, j, RoadLayout::land_right, from));
        const Point b =
            on_line(s, j + 1, from, falling_height(s, j + 1, RoadLayout::land_right, from));
        const Point c = on_line(s, j + 1, to, falling_height(s, j + 1, RoadLayout::land_right, to));
        const Point d = on_line(s, j, to, falling_height(s, j, RoadLayout::land_right, to));
        out.push_back(quad(vertex(a, 0, 0), vertex(b, 1, 0), vertex(c, 1, 1), vertex(d, 0, 1)));
        from = to;
    }
}

// The infield inside the inner strips of slices j and j + 1: the inner
// edge runs round the circuit's middle without turning back, so the fans
// from the middle to every edge meet without overlapping.
StagePlane infield_pair(const Stage& s, int j, const Point& middle)
{
    const float w = RoadLayout::land_left;
    const Point a = on_line(s, j, w, ground_height(s, j, w));
    const Point b = on_line(s, j + 1, w, ground_height(s, j + 1, w));
    const Point c = on_line(s, j + 2, w, ground_height(s, j + 2, w));
    return quad(vertex(middle, 0.5f, 0), vertex(a, 0, 1), vertex(b, 0.5f, 1), vertex(c, 1, 1));
}

// The road and strips of slice j as plain ground.
StagePlane band(const Stage& s, int j)
{
    const float l = RoadLayout::land_left, r = RoadLayout::land_right;
    const Point a = on_line(s, j, l, ground_height(s, j, l));
    const Point b = on_line(s, j + 1, l, ground_height(s, j + 1, l));
    const Point c = on_line(s, j + 1, r, ground_height(s, j + 1, r));
    const Point d = on_line(s, j, r, ground_height(s, j, r));
    return quad(vertex(a, 0, 0), vertex(b, 0, 1), vertex(c, 1, 1), vertex(d, 1, 0));
}

Point circuit_middle(const Stage& s)
{
    Point m{0, 0, 0};
    for (const StageChunk& c : s.chunks)
        m.x += c.x, m.z += c.z;
    m.x /= static_cast<float>(s.chunks.size());
    m.z /= static_cast<float>(s.chunks.size());
    return m;
}

// Carriers of the pieces of slices j (and j + 1), as chunks on from j: one
// a drawing range further than the other, so that no range misses them
// all, and as far round the circuit from j as they can be. A fan to the
// circuit's middle leans over the slices beside its own.
std::vector<int> far_land_carriers(int n)
{
    const int count = (n + k_drawn_chunks - 1) / k_drawn_chunks;
    const int spare = n - (count - 1) * k_drawn_chunks; // from the last back round to j
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(spare / 2 + i * k_drawn_chunks);
    return out;
}

// Carriers of slice j's band: only chunks whose drawing range never holds
// slice j (a drawing range further on up to one short of coming round to
// it), and every range that misses slice j holds one of them.
std::vector<int> band_carriers(int n)
{
    std::vector<int> out;
    for (int d = k_drawn_chunks; d < n - k_drawn_chunks; d += k_drawn_chunks)
        out.push_back(d);
    if (n > 2 * k_drawn_chunks) out.push_back(n - k_drawn_chunks);
    return out;
}
} // namespace

void add_far_land(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    const Point middle = circuit_middle(s);
    std::vector<std::vector<StagePlane>> carried(static_cast<std::size_t>(n));
    auto carry = [&](int chunk, const StagePlane& p)
    { carried[static_cast<std::size_t>(chunk % n)].push_back(p); };
    for (int j = 0; j < n; ++j)
    {
        std::vector<StagePlane> rings;
        add_outer_rings(s, j, rings);
        for (int d : far_land_carriers(n))
            for (const StagePlane& p : rings)
                carry(j + d, p);
        if (j % 2 == 0 && j + 1 < n)
            for (int d : far_land_carriers(n))
                carry(j + d, infield_pair(s, j, middle));
        for (int d : band_carriers(n))
            carry(j + d, band(s, j));
    }
    for (int k = 0; k < n; ++k)
        for (const StagePlane& p : carried[static_cast<std::size_t>(k)])
            s.chunks[k].land.push_back(p);
}
} // namespace mkdemo
