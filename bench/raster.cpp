// Speed of the software 3D device on one core: filled pixels per second for
// textured z-tested spans and for blended spans, triangles per second for
// small triangles, and a synthetic 640 x 480 race frame.
#include "platform/raster/raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

using namespace plat;

namespace
{
// Feeds generated geometry to software devices that draw into arrays in ordinary memory. Most
// benchmarks build a Screen, change a few render states and then repeat the same drawing inside
// the timed loop; the two for indexed colour set up an 8-bit target of their own. Grid, Box and
// Frame hold vertices and indices that are built once, before timing, and drawn again in each
// iteration. Render states stay on a device from one draw to the next, so code that changes one
// for part of a frame has to set it back.
constexpr int k_w = 640, k_h = 480;

// A 640 x 480 16-bit target with its depth buffer, texture and device. The device is given raw
// pointers into the vectors, so they must not be resized once it exists. They are declared before
// dev, which means that dev is destroyed first, while the memory is still there.
struct Screen
{
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(k_w * k_h, 0);
    std::vector<std::uint16_t> z = std::vector<std::uint16_t>(k_w * k_h, 0xFFFF);
    std::vector<std::uint16_t> texels;
    std::unique_ptr<RasterDevice> dev;
    std::uint32_t tex = 0;

    explicit Screen(int threads = 1)
    {
        RasterTarget t;
        t.pixels = pixels.data();
        t.width = k_w;
        t.height = k_h;
        // Pitches are in bytes: 640 pixels of two bytes make 1280.
        t.pitch = k_w * 2;
        t.layout = PixelLayout::RGB565;
        t.z = z.data();
        t.z_pitch = k_w * 2;
        dev = RasterDevice::create(RasterDeviceType::Hardware, t, threads);
        // A 256 x 256 texture with some structure and a few key texels.
        texels.resize(256 * 256);
        // Red, green and blue are cut to 5, 6 and 5 bits and moved to their RGB565 places. The
        // final 0x0821 sets the lowest bit of all three channels, so the darkest texel, at x = y =
        // 0, is 0x0821 and none is 0. The colour key of 0 set below is therefore compared but
        // matches no texel, and the quads keep all their pixels.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                texels[static_cast<std::size_t>(y * 256 + x)] = static_cast<std::uint16_t>(
                    ((x ^ y) & 0x1F) << 11 | ((x * 3 + y) & 0x3F) << 5 | (y & 0x1F) | 0x0821);
        RasterTexture d;
        d.pixels = texels.data();
        d.width = 256;
        d.height = 256;
        d.pitch = 512;
        d.layout = PixelLayout::RGB565;
        d.has_key = true;
        d.key = 0;
        tex = dev->create_texture(d);
        // Starting states for the benchmarks that use a Screen; they override single ones
        // afterwards, such as the texture blend. With culling off, the winding of a triangle does
        // not matter until a caller turns it on.
        dev->set_render_state(RS_TEXTUREHANDLE, tex);
        dev->set_render_state(RS_TEXTUREMAPBLEND, TBLEND_MODULATE);
        dev->set_render_state(RS_COLORKEYENABLE, 1);
        dev->set_render_state(RS_ZENABLE, 1);
        dev->set_render_state(RS_CULLMODE, CULL_NONE);
    }
};

// Makes a vertex already in screen space, where rhw is 1 / w. The fixed value is the specular
// colour: in Direct3D's transformed vertices its alpha carries the fog factor, and 255 means no
// fog.
RasterTLVertex tlv(float x, float y, float z, float rhw, std::uint32_t c, float u, float v)
{
    return RasterTLVertex{x, y, z, rhw, c, 0xFF000000u, u, v};
}

// A full-screen quad in perspective (depth varies from top to bottom).
void full_screen_quad(RasterDevice& d, std::uint32_t colour)
{
    // The top edge has rhw 0.1, so w = 10, and the bottom edge has w = 1, which makes the texture
    // coordinates need a perspective divide. The texture repeats 8 times across 640 pixels and 6
    // times down 480, so the device must wrap coordinates above 1.
    RasterTLVertex v[4] = {
        tlv(0, 0, 0.9f, 0.1f, colour, 0, 0), tlv(k_w, 0, 0.9f, 0.1f, colour, 8, 0),
        tlv(k_w, k_h, 0.3f, 1.0f, colour, 8, 6), tlv(0, k_h, 0.3f, 1.0f, colour, 0, 6)};
    d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, v, 4, 0);
}

// Texture blend: decal is what the 3D library sets by default, modulate
// multiplies by the (Gouraud) vertex colour.
void BM_TexturedZTestedSpans(benchmark::State& state)
{
    Screen s;
    s.dev->set_render_state(RS_TEXTUREMAG, state.range(0) ? FILTER_LINEAR : FILTER_NEAREST);
    s.dev->set_render_state(RS_TEXTUREMAPBLEND, state.range(1) ? TBLEND_MODULATE : TBLEND_DECAL);
    for (auto _ : state)
    {
        // Without the clear the quad would be tested against its own depths from the iteration
        // before. Its cost is part of the measured time.
        s.dev->clear(CLEAR_ZBUFFER);
        full_screen_quad(*s.dev, 0xFFE0E0E0);
        // Tells the compiler that memory may be read here, so the pixel writes cannot be dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * k_w * k_h);
    // A rate counter is divided by the measured time. One iteration adds 0.3072 million pixels, so
    // 1000 iterations in half a second show as 614.4.
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * k_w * k_h / 1e6, benchmark::Counter::kIsRate);
}
// The first number of a pair is range(0), the filter, and the second is range(1), the blend; the
// names given at the end must keep that order.
BENCHMARK(BM_TexturedZTestedSpans)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"bilinear", "modulate"});

// The 8-bit modes: an indexed texture copied onto an indexed target.
void BM_IndexedTexturedSpans(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(k_w * k_h), texels(256 * 256);
    std::vector<std::uint16_t> z(k_w * k_h, 0xFFFF);
    // The values run from 1 to 253: index 0 gives 1 and index 7 gives 259 % 253 + 1 = 7. The key
    // of 254 set below is never met, so the key test runs without dropping a pixel.
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>((i * 37) % 253 + 1);
    RasterTarget t;
    t.pixels = pixels.data();
    t.width = k_w;
    t.height = k_h;
    // One byte per pixel here, so the pitch equals the width, while the depth buffer keeps two
    // bytes per entry.
    t.pitch = k_w;
    t.layout = PixelLayout::Indexed8;
    t.z = z.data();
    t.z_pitch = k_w * 2;
    auto dev = RasterDevice::create(RasterDeviceType::Ramp, t);
    RasterTexture d;
    d.pixels = texels.data();
    d.width = 256;
    d.height = 256;
    d.pitch = 256;
    d.layout = PixelLayout::Indexed8;
    d.has_key = true;
    d.key = 254;
    dev->set_render_state(RS_TEXTUREHANDLE, dev->create_texture(d));
    dev->set_render_state(RS_TEXTUREMAPBLEND, TBLEND_DECAL);
    dev->set_render_state(RS_COLORKEYENABLE, 1);
    dev->set_render_state(RS_CULLMODE, CULL_NONE);
    for (auto _ : state)
    {
        dev->clear(CLEAR_ZBUFFER);
        full_screen_quad(*dev, 0xFFFFFFFF);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * k_w * k_h);
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * k_w * k_h / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IndexedTexturedSpans);

// Derives one palette entry from a base colour. For kind 1 a single shift divides all three
// channels by 4, and the mask removes the bits that slid down from the channel above: 0x80FF40
// becomes 0x203FD0 and then 0x203F10. Kind 2 ignores the base colour.
std::uint32_t bench_palette_colour(int kind, std::uint32_t c)
{
    switch (kind)
    {
    case 1:
        return (c >> 2) & 0x3F3F3Fu;
    case 2:
        return 0xEBEBEBu;
    default:
        return c & 0xFFFFFFu;
    }
}

// A palette fade or flash in the 8-bit modes: a new palette every frame, so
// a new nearest-entry table, built when the first clear or draw needs it.
// Argument: 0 a palette of scattered colours, 1 the same faded to a quarter
// (crowded near black), 2 the flash's single colour.
void BM_PaletteChange(benchmark::State& state)
{
    // Only 256 pixels, so that filling them adds little to the time of the palette work.
    std::vector<std::uint8_t> pixels(16 * 16);
    RasterTarget t;
    t.pixels = pixels.data();
    t.width = 16;
    t.height = 16;
    t.pitch = 16;
    t.layout = PixelLayout::Indexed8;
    auto dev = RasterDevice::create(RasterDeviceType::Ramp, t);
    std::uint32_t base[256], pal[256];
    // A fixed seed gives the same palette in every run, which keeps results comparable. The
    // unsigned product wraps at 32 bits on purpose, and the shift below drops the low 8 bits, the
    // least random ones in a generator of this kind.
    std::uint32_t seed = 1;
    for (std::uint32_t& c : base)
    {
        seed = seed * 1664525u + 1013904223u;
        c = seed >> 8;
    }
    const int kind = static_cast<int>(state.range(0));
    // Its lowest bit is XORed into the entries, so two successive iterations never set the same
    // palette, and a device that compares palettes would still see a change. For kind 2 the
    // entries go between 0xEBEBEB and 0xEBEBEA.
    std::uint32_t frame = 0;
    for (auto _ : state)
    {
        // Two palettes in turn, one blue step apart.
        for (int i = 0; i < 256; ++i)
            pal[i] = bench_palette_colour(kind, base[i]) ^ (frame & 1);
        dev->set_palette(pal, 0, 256);
        // Setting the palette alone would leave the table unbuilt and the measurement empty of it.
        dev->clear(CLEAR_TARGET);
        benchmark::ClobberMemory();
        ++frame;
    }
}
BENCHMARK(BM_PaletteChange)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("palette")
    ->Unit(benchmark::kMicrosecond);

void BM_BlendedSpans(benchmark::State& state)
{
    Screen s;
    s.dev->set_render_state(RS_ALPHABLENDENABLE, 1);
    s.dev->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    s.dev->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // With depth writes off, the buffer keeps the 0xFFFF it was filled with, so the quad passes
    // the depth test in every iteration and the loop needs no clear.
    s.dev->set_render_state(RS_ZWRITEENABLE, 0);
    for (auto _ : state)
    {
        // Alpha 0x80 is 128 of 255, so about half of the source is mixed with half of what is
        // there. The target drifts towards the source colour over the iterations, but it must
        // still be read and written.
        full_screen_quad(*s.dev, 0x80FFFFFF);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * k_w * k_h);
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * k_w * k_h / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendedSpans);

// A grid of lit vertices in front of the camera: 2 triangles per cell, each
// cell about `cell` pixels wide on screen.
struct Grid
{
    std::vector<RasterLVertex> v;
    std::vector<std::uint16_t> idx;
    // Makes (nx + 1) * (ny + 1) vertices in rows of constant y, starting at (x0, y0), all at depth
    // z. Indices are 16-bit, so there may be at most 65536 vertices; the largest grid used here,
    // 48 x 96 cells, has 4753.
    Grid(int nx, int ny, float x0, float y0, float step, float z)
    {
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                v.push_back(RasterLVertex{
                    x0 + step * static_cast<float>(i), y0 + step * static_cast<float>(j), z, 0,
                    0xFFC0C0C0u, 0, static_cast<float>(i) * 0.25f, static_cast<float>(j) * 0.25f});
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
            {
                // The corners of a cell: b is one step along the row, c and d are the same two in
                // the next row. With nx = 60, the first cell of row 1 has a = 61, b = 62, c = 122
                // and d = 123.
                const auto a = static_cast<std::uint16_t>(j * (nx + 1) + i);
                const auto b = static_cast<std::uint16_t>(a + 1);
                const auto c = static_cast<std::uint16_t>(a + nx + 1);
                const auto d = static_cast<std::uint16_t>(c + 1);
                idx.insert(idx.end(), {c, d, b, c, b, a});
            }
    }
};

// Fills a left-handed projection for row vectors. m[11] copies the view depth into w, and after
// the divide near_z lands on 0 and far_z on 1: with 10 and 12500, m[10] is 1.0008 and m[14] is
// -10.008, so a depth of 10 gives 0. Both axes get the same scale; the picture's shape is left to
// the viewport. The two distances must differ, and fov is in radians.
void projection(float* m, float near_z, float far_z, float fov)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    const float s = 1.0f / std::tan(fov * 0.5f);
    m[0] = s;
    m[5] = s;
    m[10] = far_z / (far_z - near_z);
    m[11] = 1.0f;
    m[14] = -near_z * far_z / (far_z - near_z);
}

void set_game_view(RasterDevice& d)
{
    float p[16];
    projection(p, 10.0f, 12500.0f, 0.2f * 3.14159265f);
    d.set_transform(TS_PROJECTION, p);
    RasterViewport vp;
    vp.width = k_w;
    vp.height = k_h;
    // The clip window is 2 wide over 640 pixels and 1.5 high over 480, which is 320 pixels per
    // unit both ways. A square thus stays square although the projection has no aspect ratio.
    // clip_y is the top edge, so the window spans 0.75 to -0.75.
    vp.clip_x = -1.0f;
    vp.clip_y = 0.75f;
    vp.clip_width = 2.0f;
    vp.clip_height = 1.5f;
    d.set_viewport(vp);
}

void BM_SmallTriangles(benchmark::State& state)
{
    Screen s;
    set_game_view(*s.dev);
    // At depth 300 one unit is about 3.1 pixels: cells of `range` pixels.
    const float cell = static_cast<float>(state.range(0)) / 3.08f;
    // Starting at minus half its 60 x 40 cells centres the grid on the view axis.
    Grid g(60, 40, -30 * cell, -20 * cell, cell, 300.0f);
    std::uint64_t tris = 0;
    for (auto _ : state)
    {
        s.dev->clear(CLEAR_ZBUFFER);
        s.dev->draw_indexed_primitive(PT_TRIANGLELIST, VT_LVERTEX, g.v.data(),
                                      static_cast<std::uint32_t>(g.v.size()), g.idx.data(),
                                      static_cast<std::uint32_t>(g.idx.size()), 0);
        // Counts the triangles handed over, 4800 an iteration, whether or not they reach the
        // screen. At the largest cell size the grid is wider than the screen, so some of them are
        // clipped or rejected.
        tris += g.idx.size() / 3;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(tris));
    state.counters["Mtri/s"] =
        benchmark::Counter(static_cast<double>(tris) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallTriangles)->Arg(4)->Arg(8)->Arg(16)->ArgName("cell_px");

// A closed box of lit vertices, every face a grid of cells, wound clockwise
// seen from outside (so half of it is culled, as a car body is).
struct Box
{
    std::vector<RasterLVertex> v;
    std::vector<std::uint16_t> idx;
    // Takes half extents: 8, 6 and 20 make a box of 16 x 12 x 40. The faces share no vertices, so
    // 6 cells a side give 6 * 49 = 294 vertices and 6 * 72 = 432 triangles. cells must be above 0,
    // as it is a divisor.
    Box(float sx, float sy, float sz, int cells)
    {
        // Each face: origin o, axes a and b (a x b points outwards).
        struct Face
        {
            float o[3], a[3], b[3];
        } faces[6] = {
            {{-sx, -sy, -sz}, {0, 2 * sy, 0}, {2 * sx, 0, 0}}, // front (-z)
            {{sx, -sy, sz}, {0, 2 * sy, 0}, {-2 * sx, 0, 0}},  // back
            {{-sx, -sy, sz}, {0, 2 * sy, 0}, {0, 0, -2 * sz}}, // left
            {{sx, -sy, -sz}, {0, 2 * sy, 0}, {0, 0, 2 * sz}},  // right
            {{-sx, sy, -sz}, {0, 0, 2 * sz}, {2 * sx, 0, 0}},  // top
            {{-sx, -sy, sz}, {0, 0, -2 * sz}, {2 * sx, 0, 0}}, // bottom
        };
        for (const Face& f : faces)
        {
            // Taken before the face's vertices are added, as the base for its indices: 0 for the
            // first face, 49 for the second with 6 cells.
            const auto first = static_cast<std::uint16_t>(v.size());
            for (int j = 0; j <= cells; ++j)
                for (int i = 0; i <= cells; ++i)
                {
                    const float s = static_cast<float>(i) / cells,
                                t = static_cast<float>(j) / cells;
                    v.push_back(RasterLVertex{
                        f.o[0] + f.a[0] * s + f.b[0] * t, f.o[1] + f.a[1] * s + f.b[1] * t,
                        f.o[2] + f.a[2] * s + f.b[2] * t, 0, 0xFFD0D0FFu, 0, s * 0.25f, t * 0.25f});
                }
            for (int j = 0; j < cells; ++j)
                for (int i = 0; i < cells; ++i)
                {
                    const auto a = static_cast<std::uint16_t>(first + j * (cells + 1) + i);
                    const auto b = static_cast<std::uint16_t>(a + 1);
                    const auto c = static_cast<std::uint16_t>(a + cells + 1);
                    const auto d = static_cast<std::uint16_t>(c + 1);
                    // i runs along a and j along b, so a to b to d turns from the first axis
                    // towards the second. On the front face that is up and then right, clockwise
                    // from outside; swapping two indices would get the face culled.
                    idx.insert(idx.end(), {a, b, d, a, d, c});
                }
        }
    }
};

// A race frame: the road and land receding to the horizon, a sky dome, eight
// cars of 432 triangles each (half of them facing away), and blended smoke.
struct Frame
{
    // Built flat in x-y, 480 wide and 960 high, by the member initialiser; the constructor body
    // then lays it down.
    Grid ground{48, 96, -240.0f, 0.0f, 10.0f, 0.0f};
    std::vector<RasterLVertex> dome;
    std::vector<std::uint16_t> dome_idx;
    Box car{8.0f, 6.0f, 20.0f, 6};

    Frame()
    {
        // The ground lies in x-z: move the grid's y into z.
        for (RasterLVertex& v : ground.v)
        {
            // y must be read before the next line overwrites it. Doubling stretches the far edge
            // from 960 to 1920, and the first row ends up at depth 0, nearer than the near plane
            // at 10, so the ground always makes the device clip.
            v.z = v.y * 2.0f;
            v.y = -15.0f;
            v.tu *= 4.0f;
            v.tv *= 4.0f;
        }
        // Dome of radius 4000 around the camera, seen from inside.
        constexpr int seg = 24, rings = 8;
        // Elevation goes from 0 to 90 degrees and azimuth once round. The last column repeats the
        // position of the first but with tu = 1 instead of 0, so that the texture does not run
        // backwards across the closing segment. In the top ring the vertices meet at the pole,
        // where one triangle of each pair has almost no area.
        for (int r = 0; r <= rings; ++r)
            for (int s = 0; s <= seg; ++s)
            {
                const float el = static_cast<float>(r) / rings * 1.5707963f;
                const float az = static_cast<float>(s) / seg * 6.2831853f;
                dome.push_back(RasterLVertex{
                    4000.0f * std::cos(el) * std::sin(az), 4000.0f * std::sin(el) - 200.0f,
                    4000.0f * std::cos(el) * std::cos(az), 0, 0xFFFFFFFFu, 0,
                    static_cast<float>(s) / seg, static_cast<float>(r) / rings});
            }
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < seg; ++s)
            {
                const auto a = static_cast<std::uint16_t>(r * (seg + 1) + s);
                const auto b = static_cast<std::uint16_t>(a + 1);
                const auto c = static_cast<std::uint16_t>(a + seg + 1);
                const auto d = static_cast<std::uint16_t>(c + 1);
                dome_idx.insert(dome_idx.end(), {a, b, d, a, d, c});
            }
    }

    // Draws opaque things first and blended smoke last, since blending needs the finished picture
    // behind it. It expects depth testing and depth writes on and blending off at entry, and
    // leaves them so.
    void draw(RasterDevice& d) const
    {
        float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Only depth is cleared; the colours of the last frame stay until something is drawn over
        // them.
        d.clear(CLEAR_ZBUFFER);
        d.set_render_state(RS_CULLMODE, CULL_NONE);
        d.set_transform(TS_WORLD, world);
        d.draw_indexed_primitive(PT_TRIANGLELIST, VT_LVERTEX, dome.data(),
                                 static_cast<std::uint32_t>(dome.size()), dome_idx.data(),
                                 static_cast<std::uint32_t>(dome_idx.size()), 0);
        d.draw_indexed_primitive(PT_TRIANGLELIST, VT_LVERTEX, ground.v.data(),
                                 static_cast<std::uint32_t>(ground.v.size()), ground.idx.data(),
                                 static_cast<std::uint32_t>(ground.idx.size()), 0);
        // The boxes are wound clockwise from outside, so this removes the faces turned away. The
        // dome is seen from inside and had to be drawn before, with culling off.
        d.set_render_state(RS_CULLMODE, CULL_CCW);
        for (int c = 0; c < 8; ++c)
        {
            const float cz = 60.0f + 50.0f * static_cast<float>(c);
            const float cx = (c & 1) ? -20.0f : 20.0f;
            // The last row holds the translation. At y = -9 a box of half height 6 reaches down to
            // -15, exactly the ground's level. The cars alternate between the two sides, from
            // depth 60 to 410.
            float w[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, cx, -9.0f, cz, 1};
            d.set_transform(TS_WORLD, w);
            d.draw_indexed_primitive(PT_TRIANGLELIST, VT_LVERTEX, car.v.data(),
                                     static_cast<std::uint32_t>(car.v.size()), car.idx.data(),
                                     static_cast<std::uint32_t>(car.idx.size()), 0);
        }
        // Smoke: 40 blended quads of about 24 x 24 pixels.
        d.set_render_state(RS_CULLMODE, CULL_NONE);
        d.set_render_state(RS_ALPHABLENDENABLE, 1);
        d.set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
        d.set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
        d.set_render_state(RS_ZWRITEENABLE, 0);
        // Ten columns 45 pixels apart and four rows 30 apart, so the 24-pixel quads do not
        // overlap. Depth 0.2 is in front of the cars: the nearest face, at view depth 40, projects
        // to about 0.75.
        for (int i = 0; i < 40; ++i)
        {
            const float x = 100.0f + static_cast<float>(i % 10) * 45.0f,
                        y = 300.0f + static_cast<float>(i / 10) * 30.0f;
            RasterTLVertex q[4] = {tlv(x, y, 0.2f, 0.1f, 0x50A0A0B0, 0, 0),
                                   tlv(x + 24, y, 0.2f, 0.1f, 0x50A0A0B0, 0.4f, 0),
                                   tlv(x + 24, y + 24, 0.2f, 0.1f, 0x50A0A0B0, 0.4f, 0.3f),
                                   tlv(x, y + 24, 0.2f, 0.1f, 0x50A0A0B0, 0, 0.3f)};
            d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, q, 4, 0);
        }
        // The next call starts with opaque draws on the same device. With these two left as they
        // were for the smoke, the scene would be blended and would store no depth.
        d.set_render_state(RS_ALPHABLENDENABLE, 0);
        d.set_render_state(RS_ZWRITEENABLE, 1);
    }
};

void BM_RaceFrame640x480(benchmark::State& state)
{
    Screen s;
    set_game_view(*s.dev);
    s.dev->set_render_state(RS_TEXTUREMAG, state.range(0) ? FILTER_LINEAR : FILTER_NEAREST);
    s.dev->set_render_state(RS_FOGENABLE, state.range(1) ? 1 : 0);
    // Decal is the 3D library's default; with fog the game switches to copy.
    s.dev->set_render_state(RS_TEXTUREMAPBLEND, state.range(2)   ? TBLEND_MODULATE
                                                : state.range(1) ? TBLEND_COPY
                                                                 : TBLEND_DECAL);
    s.dev->set_render_state(RS_FOGCOLOR, 0xC0C0D0);
    // Linear fog fades from the start to the end distance: at depth 1000 about half the colour
    // remains, and at the ground's far edge, 1920, about 4 percent. The visible dome lies near
    // 4000, past the end, so with fog on it takes the fog colour.
    s.dev->set_light_state(LS_FOGMODE, FOG_LINEAR);
    s.dev->set_light_state_f(LS_FOGSTART, 3.25f);
    s.dev->set_light_state_f(LS_FOGEND, 2000.0f);
    Frame f;
    for (auto _ : state)
    {
        // Reset in each iteration, so the counters read after the loop describe one frame, not the
        // sum of the run.
        s.dev->reset_stats();
        f.draw(*s.dev);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = static_cast<double>(s.dev->stats().pixels);
    state.counters["triangles"] = static_cast<double>(s.dev->stats().triangles);
}
BENCHMARK(BM_RaceFrame640x480)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 0, 1})
    ->ArgNames({"bilinear", "fog", "modulate"})
    ->Unit(benchmark::kMillisecond);

// The same frame drawn in turn on each loop set the processor has, frame by
// frame, so that a loaded machine slows every set alike: the median frame of
// each set in ms (the arguments as above).
void BM_RaceFrameLoopSets(benchmark::State& state)
{
    Screen s;
    set_game_view(*s.dev);
    s.dev->set_render_state(RS_TEXTUREMAG, state.range(0) ? FILTER_LINEAR : FILTER_NEAREST);
    s.dev->set_render_state(RS_FOGENABLE, state.range(1) ? 1 : 0);
    s.dev->set_render_state(RS_TEXTUREMAPBLEND, state.range(2)   ? TBLEND_MODULATE
                                                : state.range(1) ? TBLEND_COPY
                                                                 : TBLEND_DECAL);
    s.dev->set_render_state(RS_FOGCOLOR, 0xC0C0D0);
    s.dev->set_light_state(LS_FOGMODE, FOG_LINEAR);
    s.dev->set_light_state_f(LS_FOGSTART, 3.25f);
    s.dev->set_light_state_f(LS_FOGEND, 2000.0f);
    // The loop set is chosen for the whole process, not per device, so it is put back at the end
    // for the benchmarks that follow.
    const RasterSimd was = raster_simd();
    struct Set
    {
        RasterSimd simd;
        const char* name;
        std::vector<double> ms;
    };
    std::vector<Set> sets;
    // A set is kept only if asking for it really puts it in force. Asking also switches, so the
    // process may be on any of them when the loop starts.
    for (auto [simd, name] :
         {std::pair{RasterSimd::Baseline, "baseline_ms"}, std::pair{RasterSimd::Avx2, "avx2_ms"},
          std::pair{RasterSimd::Avx512, "avx512_ms"}})
        if (raster_set_simd(simd) == simd) sets.push_back(Set{simd, name, {}});
    Frame f;
    for (auto _ : state)
        for (Set& set : sets)
        {
            // Switched before the clock is read, so its cost is not counted. The library's own
            // time for an iteration covers one frame on every set together; only the counters
            // separate them.
            raster_set_simd(set.simd);
            const auto t0 = std::chrono::steady_clock::now();
            f.draw(*s.dev);
            benchmark::ClobberMemory();
            set.ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
    for (Set& set : sets)
    {
        // Puts the middle value in its sorted place without a full sort. With an even count it is
        // the upper of the two middle ones: of 4 frames, the third smallest.
        std::nth_element(set.ms.begin(), set.ms.begin() + set.ms.size() / 2, set.ms.end());
        state.counters[set.name] = set.ms.empty() ? 0.0 : set.ms[set.ms.size() / 2];
    }
    raster_set_simd(was);
}
BENCHMARK(BM_RaceFrameLoopSets)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 0, 1})
    ->ArgNames({"bilinear", "fog", "modulate"})
    ->Unit(benchmark::kMillisecond);

// The same frame as one scene drawn by band threads (modulate, nearest):
// the draws are recorded and drawn at the end of the scene.
void BM_RaceFrameThreads(benchmark::State& state)
{
    Screen s(static_cast<int>(state.range(0)));
    set_game_view(*s.dev);
    s.dev->set_render_state(RS_TEXTUREMAPBLEND, TBLEND_MODULATE);
    Frame f;
    for (auto _ : state)
    {
        s.dev->reset_stats();
        s.dev->begin_scene();
        f.draw(*s.dev);
        // The drawing itself happens in this call, so it has to lie inside the timed loop, and the
        // statistics are read only after it.
        s.dev->end_scene();
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = static_cast<double>(s.dev->stats().pixels);
}
// Wall time is used because the CPU time measured by default is that of the calling thread, which
// would leave out the work of the band threads.
BENCHMARK(BM_RaceFrameThreads)
    ->DenseRange(1, 4)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
