// The vertex transforms that take four vertices at a time (SSE2) and eight
// (AVX2, where the processor has it) must give what the one-at-a-time
// transform gives, to the bit: clip-space positions, clip
// codes, colours, fog and texture coordinates of every vertex, and the
// screen position of those no clip plane cuts, for vertices inside, outside
// and behind the view, at not-a-number and infinity, with every fog mode.
#include "tests/platform/raster_fixture.h"
#include "platform/raster/raster.h"
#include "platform/raster/rs_geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace plat;
using namespace plat::rs;

namespace
{
using raster_test::Rng;

// A coordinate that is mostly ordinary, sometimes extreme.
float coordinate(Rng& r)
{
    switch (r.next() % 16)
    {
    case 0:
        return std::numeric_limits<float>::quiet_NaN();
    case 1:
        return std::numeric_limits<float>::infinity();
    case 2:
        return -3e38f;
    case 3:
        return -0.0f;
    case 4:
        return r.in(-1e6f, 1e6f);
    default:
        return r.in(-100.0f, 400.0f);
    }
}

std::vector<std::uint8_t> random_vertices(Rng& r, int count)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 32);
    for (int i = 0; i < count; ++i)
    {
        RasterLVertex v{
            coordinate(r), coordinate(r), coordinate(r), r.next(), r.next() ^ r.next() << 16,
            r.next(),      r.in(-4, 4),   r.in(-4, 4)};
        std::memcpy(bytes.data() + i * 32, &v, 32);
    }
    return bytes;
}

GeoState random_state(Rng& r, int fog_kind)
{
    GeoState g;
    // A perspective projection, a little skewed, with w the depth: some
    // vertices lie behind the camera.
    for (int i = 0; i < 16; ++i)
    {
        g.wvp[i] = r.in(-0.1f, 0.1f);
        g.wv[i] = r.in(-2, 2);
    }
    g.wvp[0] += 1.0f;
    g.wvp[5] += 1.6f;
    g.wvp[10] += 1.0f;
    g.wvp[11] = 1.0f;
    g.wvp[14] = r.in(-20, -1);
    g.wvp[15] = 0.0f;
    g.vp.x = static_cast<int>(r.next() % 50);
    g.vp.y = static_cast<int>(r.next() % 50);
    g.vp.width = 320;
    g.vp.height = 200;
    g.vp.clip_x = -1.0f;
    g.vp.clip_y = 0.625f;
    g.vp.clip_width = 2.0f;
    g.vp.clip_height = 1.25f;
    g.vp.min_z = r.in(0, 0.3f);
    g.vp.max_z = r.in(0.7f, 1);
    g.fog = fog_kind > 0;
    g.fog_mode = fog_kind == 2 ? FOG_EXP : fog_kind == 3 ? FOG_EXP2 : FOG_LINEAR;
    g.fog_start = r.in(-50, 100);
    g.fog_end = fog_kind == 4 ? g.fog_start : g.fog_start + r.in(1, 500);
    g.fog_density = r.in(0.001f, 0.1f);
    return g;
}

GeoXform xform_of(const GeoState& g, std::uint32_t type, const std::uint8_t* src)
{
    GeoXform x;
    x.g = &g;
    x.type = type;
    x.src = src;
    x.xl = g.vp.clip_x;
    x.xr = g.vp.clip_x + g.vp.clip_width;
    x.yt = g.vp.clip_y;
    x.yb = g.vp.clip_y - g.vp.clip_height;
    x.gxl = -4.0f;
    x.gxr = 4.0f;
    x.gyb = -2.5f;
    x.gyt = 2.5f;
    x.sx = 160.0f;
    x.sy = 160.0f;
    return x;
}

bool same_bits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST(RasterTransform, FourAndEightAtATimeGiveTheOneAtATimeValuesToTheBit)
{
    const RasterSimd was = raster_simd();
    const bool avx2 = raster_set_simd(RasterSimd::Avx2) == RasterSimd::Avx2;
    raster_set_simd(was);
    if (!avx2) std::printf("no AVX2 here: only the four-lane transform is compared\n");
    Rng r{4242};
    constexpr int k_count = 64;
    int projected = 0, cut = 0;
    // Fog: none, linear, exp, exp2, linear with its start at its end.
    for (int fog_kind = 0; fog_kind < 5; ++fog_kind)
        for (std::uint32_t type : {VT_LVERTEX, VT_VERTEX})
            for (int round = 0; round < 6; ++round)
            {
                const std::vector<std::uint8_t> src = random_vertices(r, k_count);
                const GeoState g = random_state(r, fog_kind);
                const GeoXform x = xform_of(g, type, src.data());
                // Lists of every length up to a few groups of eight, in a
                // scattered order, so that every tail is seen.
                const std::uint32_t n = 1 + r.next() % 27;
                std::vector<std::uint32_t> list;
                for (std::uint32_t k = 0; k < n; ++k)
                    list.push_back((k * 37 + round * 5) % k_count);
                // Fields the transform leaves alone keep this pattern.
                GeoVertex unset;
                std::memset(&unset, 0xA5, sizeof unset);
                std::vector<GeoVertex> one(k_count, unset), four(k_count, unset),
                    eight(k_count, unset);
                geo_transform_one(x, list.data(), n, one.data());
                geo_transform_four(x, list.data(), n, four.data());
                if (avx2)
                    geo_transform_eight(x, list.data(), n, eight.data());
                else
                    eight = four;
                for (std::uint32_t i : list)
                    for (const std::vector<GeoVertex>* wide : {&four, &eight})
                    {
                        const GeoVertex &a = one[i], &b = (*wide)[i];
                        SCOPED_TRACE(::testing::Message()
                                     << (wide == &four ? "four" : "eight") << " fog " << fog_kind
                                     << " type " << type << " round " << round << " vertex " << i);
                        EXPECT_EQ(a.code, b.code);
                        const float ra[] = {a.cx,  a.cy,  a.cz,  a.cw,  a.s.r, a.s.g,
                                            a.s.b, a.s.a, a.s.f, a.s.u, a.s.v};
                        const float rb[] = {b.cx,  b.cy,  b.cz,  b.cw,  b.s.r, b.s.g,
                                            b.s.b, b.s.a, b.s.f, b.s.u, b.s.v};
                        for (int f = 0; f < 11; ++f)
                            EXPECT_TRUE(same_bits(ra[f], rb[f])) << "field " << f;
                        if (same_bits(a.s.rhw, unset.s.rhw))
                        {
                            cut += wide == &four;
                            continue;
                        }
                        projected += wide == &four;
                        EXPECT_TRUE(same_bits(a.s.x, b.s.x));
                        EXPECT_TRUE(same_bits(a.s.y, b.s.y));
                        EXPECT_TRUE(same_bits(a.s.z, b.s.z));
                        EXPECT_TRUE(same_bits(a.s.rhw, b.s.rhw));
                    }
            }
    // Both kinds of vertex were seen often enough to mean something.
    EXPECT_GT(projected, 40);
    EXPECT_GT(cut, 40);
}
