// The inverse palette, built by halving the colour cube down to blocks of
// 4 x 4 x 4 cells: each block searches only the entries that can be the
// nearest somewhere in it, taken from its parent's. A palette fade or flash
// rebuilds the table every frame, and a search of all 256 entries for every
// cell would cost a whole frame.
#include "platform/raster/rs_inverse.h"

#include <algorithm>
#include <array>
#include <climits>

namespace plat::rs
{
namespace
{
constexpr int k_leaf = 4; // cells along a leaf block's edge
constexpr int k_leaf_cells = k_leaf * k_leaf * k_leaf;
constexpr int k_weight[3] = {3, 4, 2}; // red, green, blue, as inverse_distance

// The palette's distinct colours, each with the lowest index that has it,
// in index order: a later entry of the same colour never wins, and a fade
// to one colour leaves a single entry to search.
struct Entries
{
    int count = 0;
    std::uint8_t index[256];
    int level[3][256]; // the 8-bit red, green and blue
};

Entries distinct(const std::uint32_t* palette)
{
    std::array<std::uint64_t, 256> keys;
    for (int i = 0; i < 256; ++i)
        keys[i] = static_cast<std::uint64_t>(palette[i] & 0xFFFFFFu) << 8 | i;
    std::sort(keys.begin(), keys.end());
    std::array<int, 256> first;
    int n = 0;
    for (int i = 0; i < 256; ++i)
        if (i == 0 || keys[i] >> 8 != keys[i - 1] >> 8)
            first[n++] = static_cast<int>(keys[i] & 255);
    std::sort(first.begin(), first.begin() + n);
    Entries e;
    e.count = n;
    for (int k = 0; k < n; ++k)
    {
        const std::uint32_t p = palette[first[k]];
        e.index[k] = static_cast<std::uint8_t>(first[k]);
        e.level[0][k] = static_cast<int>((p >> 16) & 255);
        e.level[1][k] = static_cast<int>((p >> 8) & 255);
        e.level[2][k] = static_cast<int>(p & 255);
    }
    return e;
}

// The blocks along one axis, every size from the whole cube down to a leaf:
// block `first_of(size) + cell / size`.
constexpr int k_axis_blocks = 2 * 32 / k_leaf - 1;
constexpr int first_of(int size)
{
    return 32 / size - 1;
}

// A block of cells: its first cell on each axis, its edge in cells, its
// place in the axis tables and the cell levels it spans.
struct Block
{
    int cell[3];
    int size;
    int id[3];
    int lo[3], hi[3];
};

Block block_at(int r, int g, int b, int size)
{
    Block x{{r, g, b}, size, {}, {}, {}};
    for (int a = 0; a < 3; ++a)
    {
        x.id[a] = first_of(size) + x.cell[a] / size;
        x.lo[a] = inverse_level(x.cell[a]);
        x.hi[a] = inverse_level(x.cell[a] + size - 1);
    }
    return x;
}

// Per axis, block and entry: the weighted square of the distance along the
// axis to the block's nearest and farthest cell.
struct AxisTables
{
    int near[3][k_axis_blocks][256];
    int far[3][k_axis_blocks][256];
};

void fill_axes(const Entries& e, AxisTables& t)
{
    for (int a = 0; a < 3; ++a)
        for (int size = 32; size >= k_leaf; size /= 2)
            for (int c = 0; c < 32; c += size)
            {
                const int lo = inverse_level(c), hi = inverse_level(c + size - 1);
                const int id = first_of(size) + c / size;
                for (int k = 0; k < e.count; ++k)
                {
                    const int p = e.level[a][k];
                    const int n = std::max({lo - p, p - hi, 0});
                    const int f = std::max(p - lo, hi - p);
                    t.near[a][id][k] = k_weight[a] * n * n;
                    t.far[a][id][k] = k_weight[a] * f * f;
                }
            }
}

// Whether entry k is nowhere in the block nearer than entry j, nor as near
// with a lower index. The difference of two squared distances is linear in
// the cell, so its largest value over the block lies at a corner, axis by axis.
bool beaten(const Entries& e, const Block& x, int j, int k)
{
    int most = 0;
    for (int a = 0; a < 3; ++a)
    {
        const int pj = e.level[a][j], pk = e.level[a][k];
        const int slope = -2 * k_weight[a] * (pj - pk);
        most += k_weight[a] * (pj * pj - pk * pk) + std::max(slope * x.lo[a], slope * x.hi[a]);
    }
    return most < 0 || (most == 0 && j < k);
}

// Of the entries `from` (in index order), those that may be the nearest to
// some cell of the block, in index order: the entry whose farthest cell is
// nearest (the holder) keeps that distance everywhere, so an entry must come
// within it somewhere, and the holder must not beat it everywhere.
int candidates(const Entries& e, const AxisTables& t, const Block& x, const int* from, int count,
               int* out)
{
    const int* far_r = t.far[0][x.id[0]];
    const int* far_g = t.far[1][x.id[1]];
    const int* far_b = t.far[2][x.id[2]];
    int bound = INT_MAX, holder = 0;
    for (int j = 0; j < count; ++j)
    {
        const int k = from[j];
        const int f = far_r[k] + far_g[k] + far_b[k];
        if (f < bound)
        {
            bound = f;
            holder = k;
        }
    }
    const int* near_r = t.near[0][x.id[0]];
    const int* near_g = t.near[1][x.id[1]];
    const int* near_b = t.near[2][x.id[2]];
    int n = 0;
    for (int j = 0; j < count; ++j)
    {
        const int k = from[j];
        if (near_r[k] + near_g[k] + near_b[k] <= bound && !beaten(e, x, holder, k)) out[n++] = k;
    }
    return n;
}

// The distances of entry k to the cells of a leaf block, cell (r, g, b) at
// (r * 4 + g) * 4 + b: sums of the three axes' weighted squares.
void leaf_distances(const Entries& e, const Block& x, int k, int* d)
{
    int axis[3][k_leaf];
    for (int a = 0; a < 3; ++a)
        for (int c = 0; c < k_leaf; ++c)
        {
            const int gap = e.level[a][k] - inverse_level(x.cell[a] + c);
            axis[a][c] = k_weight[a] * gap * gap;
        }
    for (int r = 0; r < k_leaf; ++r)
        for (int g = 0; g < k_leaf; ++g)
            for (int b = 0; b < k_leaf; ++b)
                d[(r * k_leaf + g) * k_leaf + b] = axis[0][r] + axis[1][g] + axis[2][b];
}

void fill_leaf(const Entries& e, const Block& x, const int* list, int n, std::uint8_t* out)
{
    // Whole blocks at a time, without a branch per cell, so that it vectorises.
    alignas(32) int best_d[k_leaf_cells], best[k_leaf_cells], d[k_leaf_cells];
    std::fill_n(best_d, k_leaf_cells, INT_MAX);
    std::fill_n(best, k_leaf_cells, 0);
    for (int j = 0; j < n; ++j)
    {
        leaf_distances(e, x, list[j], d);
        const int index = e.index[list[j]];
        for (int c = 0; c < k_leaf_cells; ++c)
        {
            // Strictly nearer: of entries at one distance the first stays.
            const bool nearer = d[c] < best_d[c];
            best_d[c] = nearer ? d[c] : best_d[c];
            best[c] = nearer ? index : best[c];
        }
    }
    for (int r = 0; r < k_leaf; ++r)
        for (int g = 0; g < k_leaf; ++g)
            for (int b = 0; b < k_leaf; ++b)
                out[(x.cell[0] + r) << 10 | (x.cell[1] + g) << 5 | (x.cell[2] + b)] =
                    static_cast<std::uint8_t>(best[(r * k_leaf + g) * k_leaf + b]);
}

void fill_block(const Entries& e, const AxisTables& t, const Block& x, const int* from, int count,
                std::uint8_t* out)
{
    int list[256];
    const int n = candidates(e, t, x, from, count, list);
    if (x.size == k_leaf) return fill_leaf(e, x, list, n, out);
    const int half = x.size / 2;
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b)
                fill_block(e, t,
                           block_at(x.cell[0] + r * half, x.cell[1] + g * half,
                                    x.cell[2] + b * half, half),
                           list, n, out);
}
} // namespace

void build_inverse(const std::uint32_t* palette, std::uint8_t* out)
{
    const Entries e = distinct(palette);
    int all[256];
    for (int k = 0; k < e.count; ++k)
        all[k] = k;
    // Too large for the stack of a helper thread.
    static thread_local AxisTables t;
    fill_axes(e, t);
    fill_block(e, t, block_at(0, 0, 0, 32), all, e.count, out);
}
} // namespace plat::rs
