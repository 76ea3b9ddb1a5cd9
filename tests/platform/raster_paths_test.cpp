// The fused 16-bit loop and the general stages must draw the same picture:
// one scene, drawn with a 16-bit texture onto a 16-bit target (fused) and onto
// a 32-bit target (general), over every state combination the fused loop has.
#include "raster_fixture.h"

#include <cstdlib>

using namespace raster_test;

namespace
{
// One combination of the states under test. It is filled by position, so the order of the fields
// matters: the depth tables in the tests below write 0 for the first four and give real values
// only for the last three.
struct State
{
    bool bilinear;
    std::uint32_t tblend;
    bool fog, blend;
    std::uint32_t zfunc;
    bool zenable, zwrite;
};

// Widens a 5-6-5 pixel to 0xRRGGBB by repeating each channel's top bits in the low ones, so that
// zero stays 0 and the full level becomes 255. A plain shift would stop at 248. For example 0xF81F
// has r 31, g 0, b 31 and gives 0xFF00FF.
std::uint32_t expand565(std::uint32_t p)
{
    std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Draws a backdrop, then a textured, Gouraud-shaded, perspective quad with
// a colour key, partly behind the backdrop.
void draw_scene(Target& t, const RasterTexture& tex, const State& s)
{
    // Needs a fresh target: the backdrop is drawn before any state is set here, so it relies on
    // the device's defaults and must look the same for every combination.
    RasterDevice& d = *t.dev;
    // The backdrop fills only rows 0 to 15, with depth falling from 0.5 at the top to 0.3. The
    // quad's depth runs from 0.2 on its left to 0.6 on its right, so with a "less" test it wins on
    // the left, loses on the right and meets no backdrop in the lower half.
    RasterTLVertex back[4] = {tl(0, 0, 0xFF204060, 0.5f), tl(32, 0, 0xFF204060, 0.5f),
                              tl(32, 16, 0xFF204060, 0.3f), tl(0, 16, 0xFF204060, 0.3f)};
    d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, back, 4, 0);

    // The states from here on apply to the quad alone, since the backdrop is already drawn.
    d.set_render_state(RS_TEXTUREHANDLE, d.create_texture(tex));
    d.set_render_state(RS_COLORKEYENABLE, 1);
    d.set_render_state(RS_TEXTUREMAPBLEND, s.tblend);
    d.set_render_state(RS_TEXTUREMAG, s.bilinear ? FILTER_LINEAR : FILTER_NEAREST);
    d.set_render_state(RS_FOGENABLE, s.fog ? 1 : 0);
    // The fog mode is a light state, unlike the fog switch and colour around it, so it goes
    // through a different setter.
    d.set_light_state(LS_FOGMODE, FOG_LINEAR);
    d.set_render_state(RS_FOGCOLOR, 0xC0A080);
    d.set_render_state(RS_ALPHABLENDENABLE, s.blend ? 1 : 0);
    d.set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    d.set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    d.set_render_state(RS_ZENABLE, s.zenable ? 1 : 0);
    d.set_render_state(RS_ZFUNC, s.zfunc);
    d.set_render_state(RS_ZWRITEENABLE, s.zwrite ? 1 : 0);
    // The corners differ in everything that is interpolated. Alpha goes from 0x40 to 0xFF for the
    // blend, the last argument's top byte from 0x20 to 0xFF, and 1.0 against 0.3 gives the
    // perspective. Texture coordinates reach 2, past the texture's own extent of 1. Fractional
    // positions keep the edges off whole pixels.
    RasterTLVertex q[4] = {tl(1.3f, 2.2f, 0xC0FF8040, 0.2f, 0, 0, 1.0f, 0xFF000000),
                           tl(30.6f, 1.1f, 0x40FFFFFF, 0.6f, 2, 0, 0.3f, 0x20000000),
                           tl(29.2f, 30.7f, 0x80408020, 0.6f, 2, 2, 0.3f, 0x80000000),
                           tl(2.1f, 29.4f, 0xFF20C0FF, 0.2f, 0, 2, 1.0f, 0xFF000000)};
    d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, q, 4, 0);
}
} // namespace

TEST(RasterPaths, FusedSixteenBitLoopMatchesTheGeneralStages)
{
    // 16 x 16 texels of varied colour with a key texel scattered through.
    std::vector<std::uint16_t> texels(256);
    // The product wraps modulo 2^32, which is well defined for unsigned values, and its upper half
    // is kept. The pattern is scattered but the same on every run: texel 1 is 0x9E37.
    for (int i = 0; i < 256; ++i)
        texels[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>((i * 2654435761u) >> 16);
    // Must follow the fill, as it overwrites 37 of its texels (0, 7, ... 252). Seven does not
    // divide the row of 16, so the holes shift from row to row instead of forming columns.
    for (int i = 0; i < 256; i += 7)
        texels[static_cast<std::size_t>(i)] = 0xF81F;
    RasterTexture tex;
    tex.pixels = texels.data();
    tex.width = 16;
    tex.height = 16;
    // In bytes: 16 texels of two bytes each.
    tex.pitch = 32;
    tex.layout = PixelLayout::RGB565;
    tex.has_key = true;
    // The key is compared in the texture's own 5-6-5 form, so it is the same value as the one
    // scattered above.
    tex.key = 0xF81F;

    int combos = 0;
    for (bool bil : {false, true})
        for (std::uint32_t tb : {TBLEND_MODULATE, TBLEND_DECAL})
            for (bool fog : {false, true})
                for (bool blend : {false, true})
                    for (State z : {State{0, 0, 0, 0, CMP_LESSEQUAL, true, true},
                                    State{0, 0, 0, 0, CMP_LESS, true, true},
                                    State{0, 0, 0, 0, CMP_ALWAYS, true, false},
                                    State{0, 0, 0, 0, CMP_LESSEQUAL, false, false}})
                    {
                        // Joins the four loop variables with the three depth fields of z, whose
                        // first four fields are never read.
                        const State s{bil, tb, fog, blend, z.zfunc, z.zenable, z.zwrite};
                        // Both targets are new for each combination, so no state, colour or depth
                        // carries over. The layout alone decides which path draws.
                        Target fast(32, 32, PixelLayout::RGB565);
                        Target general(32, 32, PixelLayout::XRGB8888);
                        draw_scene(fast, tex, s);
                        draw_scene(general, tex, s);
                        const std::string what =
                            "bilinear " + std::to_string(bil) + " tblend " + std::to_string(tb) +
                            " fog " + std::to_string(fog) + " blend " + std::to_string(blend) +
                            " zfunc " + std::to_string(s.zfunc) + " z " + std::to_string(s.zenable);
                        // Equal counts mean that both paths rejected as many pixels by key and by
                        // depth, which a colour comparison could miss where the colours happen to
                        // be close.
                        EXPECT_EQ(fast.dev->stats().pixels, general.dev->stats().pixels) << what;
                        int worst = 0;
                        for (int y = 0; y < 32; ++y)
                            for (int x = 0; x < 32; ++x)
                            {
                                // Both sides become 0xRRGGBB before they are compared channel by
                                // channel.
                                const std::uint32_t a = expand565(fast.raw(x, y)),
                                                    b = general.rgb(x, y);
                                for (int sh : {16, 8, 0})
                                    worst = std::max(worst,
                                                     std::abs(static_cast<int>((a >> sh) & 255) -
                                                              static_cast<int>((b >> sh) & 255)));
                                // Depths are compared without their low four bits. This forgives
                                // small rounding inside a step of 16 (0x7FF0 equals 0x7FFF) but
                                // not across its border (0x7FFF differs from 0x8000).
                                EXPECT_EQ(fast.zat(x, y) >> 4, general.zat(x, y) >> 4)
                                    << what << " z at " << x << "," << y;
                            }
                        // Cutting a channel to five bits and widening it again can alone move it
                        // by 7, as 248 becomes 255, so an exact match cannot be asked for here.
                        EXPECT_LE(worst, 8) << what; // one step of a 5-bit channel
                        ++combos;
                    }
    // Two choices for each of four states times four depth settings. The count shows that no loop
    // was skipped.
    EXPECT_EQ(combos, 64);
}

// A second shape at the very same depth as the first: "less" keeps the first,
// "less or equal" draws the second over it, on the fused 16-bit loop too.
TEST(RasterPaths, FusedLoopLessRejectsACoplanarPixel)
{
    // White texels leave the vertex colour unchanged under modulate, so the two shapes come out as
    // pure red and pure blue.
    std::vector<std::uint16_t> texels(256, 0xFFFF);
    RasterTexture tex;
    tex.pixels = texels.data();
    tex.width = 16;
    tex.height = 16;
    tex.pitch = 32;
    tex.layout = PixelLayout::RGB565;
    for (bool bilinear : {false, true})
        for (std::uint32_t zfunc : {CMP_LESS, CMP_LESSEQUAL})
        {
            Target t(32, 32, PixelLayout::RGB565);
            RasterDevice& d = *t.dev;
            d.set_render_state(RS_TEXTUREHANDLE, d.create_texture(tex));
            d.set_render_state(RS_TEXTUREMAPBLEND, TBLEND_MODULATE);
            d.set_render_state(RS_TEXTUREMAG, bilinear ? FILTER_LINEAR : FILTER_NEAREST);
            d.set_render_state(RS_ZFUNC, zfunc);
            d.set_render_state(RS_ZWRITEENABLE, 1);
            // Red goes first and blue second. Nothing but the colour changes between them.
            for (std::uint32_t colour : {0xFFFF0000u, 0xFF0000FFu})
            {
                // Both passes use identical corners, so the interpolated depth is the same at each
                // pixel. The quad covers the whole target, which lets the check below count every
                // pixel.
                RasterTLVertex q[4] = {
                    tl(0, 0, colour, 0.4f, 0, 0, 0.5f), tl(32, 0, colour, 0.4f, 2, 0, 0.5f),
                    tl(32, 32, colour, 0.4f, 2, 2, 0.5f), tl(0, 32, colour, 0.4f, 0, 2, 0.5f)};
                d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, q, 4, 0);
            }
            // Pure red and pure blue in 5-6-5: under "less" the equal depth fails and red stays,
            // otherwise blue replaces it.
            const std::uint32_t want = zfunc == CMP_LESS ? 0xF800u : 0x001Fu;
            int wrong = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    wrong += t.raw(x, y) != want;
            EXPECT_EQ(wrong, 0) << "zfunc " << zfunc << " bilinear " << bilinear;
        }
}

// Untextured Gouraud spans on a 16-bit target take their own fused loop; it
// must draw what the general stages draw, to the bit. The backdrop holds
// colours that 5-6-5 keeps exactly, so that blending reads the same
// destination on both targets and the 16-bit pixel is the 32-bit one packed.
TEST(RasterPaths, UntexturedFusedLoopDrawsTheGeneralStagesPixels)
{
    // Cuts each channel without rounding. The backdrop 0x214163 packs to 0x220C (levels 4, 16 and
    // 12), and widening those levels gives 0x214163 again, so neither target starts with a
    // rounding error.
    auto pack565 = [](std::uint32_t c)
    { return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F); };
    int combos = 0;
    for (bool fog : {false, true})
        for (bool blend : {false, true})
            for (State z : {State{0, 0, 0, 0, CMP_LESSEQUAL, true, true},
                            State{0, 0, 0, 0, CMP_LESS, true, true},
                            State{0, 0, 0, 0, CMP_ALWAYS, true, false},
                            State{0, 0, 0, 0, CMP_LESSEQUAL, false, false}})
            {
                // No texture handle is set on these new targets, which keeps the spans untextured.
                Target fast(37, 29, PixelLayout::RGB565);
                Target general(37, 29, PixelLayout::XRGB8888);
                // One body draws on both devices, so the two cannot drift apart in states or
                // vertices.
                for (Target* t : {&fast, &general})
                {
                    RasterDevice& d = *t->dev;
                    // Covers rows 0 to 13 under the default states, so the quad meets stored
                    // depths above and untouched ones below.
                    RasterTLVertex back[4] = {
                        tl(0, 0, 0xFF214163, 0.5f), tl(37, 0, 0xFF214163, 0.5f),
                        tl(37, 14, 0xFF214163, 0.3f), tl(0, 14, 0xFF214163, 0.3f)};
                    d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, back, 4, 0);
                    d.set_render_state(RS_FOGENABLE, fog ? 1 : 0);
                    d.set_light_state(LS_FOGMODE, FOG_LINEAR);
                    d.set_render_state(RS_FOGCOLOR, 0xC0A080);
                    d.set_render_state(RS_ALPHABLENDENABLE, blend ? 1 : 0);
                    d.set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
                    d.set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
                    d.set_render_state(RS_ZENABLE, z.zenable ? 1 : 0);
                    d.set_render_state(RS_ZFUNC, z.zfunc);
                    d.set_render_state(RS_ZWRITEENABLE, z.zwrite ? 1 : 0);
                    // Spans of every length, the longest beyond a group of 8.
                    RasterTLVertex q[4] = {
                        tl(1.3f, 2.2f, 0xC0FF8040, 0.2f, 0, 0, 1.0f, 0xFF000000),
                        tl(35.6f, 1.1f, 0x40FFFFFF, 0.6f, 0, 0, 1.0f, 0x20000000),
                        tl(20.2f, 28.7f, 0x80408020, 0.6f, 0, 0, 1.0f, 0x80000000),
                        tl(2.1f, 17.4f, 0xFF20C0FF, 0.2f, 0, 0, 1.0f, 0xFF000000)};
                    d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, q, 4, 0);
                }
                const std::string what =
                    "fog " + std::to_string(fog) + " blend " + std::to_string(blend) + " zfunc " +
                    std::to_string(z.zfunc) + " z " + std::to_string(z.zenable);
                EXPECT_EQ(fast.dev->stats().pixels, general.dev->stats().pixels) << what;
                int wrong = 0;
                // No tolerance here, unlike the textured test: the packed colour and all 16 bits
                // of depth must agree.
                for (int y = 0; y < 29; ++y)
                    for (int x = 0; x < 37; ++x)
                        wrong += fast.raw(x, y) != pack565(general.rgb(x, y)) ||
                                 fast.zat(x, y) != general.zat(x, y);
                EXPECT_EQ(wrong, 0) << what;
                ++combos;
            }
    // Fog and blend, two choices each, times four depth settings.
    EXPECT_EQ(combos, 16);
}
