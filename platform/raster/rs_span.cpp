// The pixel stages of the software 3D device. Each stage is one inner loop over
// a chunk of a span, specialised by template for one combination of state, so
// that no loop branches on a render state: the draw call picks the loops once.
#include "platform/raster/rs_internal.h"

#include <algorithm>
#include <array>
#include <utility>

namespace plat::rs
{
namespace
{
// ---- Pixel layouts -------------------------------------------------------

template <int L> inline std::uint32_t load_raw(const std::uint8_t* p);
// The layout number L runs through all these templates: 0 is an 8-bit palette index, 1 is 5-6-5, 2
// is 5-5-5, 3 has three bytes and 4 has four. The tables further down turn a PixelLayout straight
// into this number, so the two orders must agree.
template <> inline std::uint32_t load_raw<0>(const std::uint8_t* p)
{
    return *p;
}
template <> inline std::uint32_t load_raw<1>(const std::uint8_t* p)
{
    return *reinterpret_cast<const std::uint16_t*>(p);
}
template <> inline std::uint32_t load_raw<2>(const std::uint8_t* p)
{
    return *reinterpret_cast<const std::uint16_t*>(p);
}
template <> inline std::uint32_t load_raw<3>(const std::uint8_t* p)
{
    // Read byte by byte, lowest byte blue, so that no byte beyond the pixel is touched, not even
    // at the end of the last row.
    return p[0] | (p[1] << 8) | (p[2] << 16);
}
template <> inline std::uint32_t load_raw<4>(const std::uint8_t* p)
{
    // The top byte is dropped here because expand passes the value on as a plain colour and the
    // key test compares all of it.
    return *reinterpret_cast<const std::uint32_t*>(p) & 0xFFFFFFu;
}

template <int L> constexpr int bpp_of()
{
    return L == 0 ? 1 : L <= 2 ? 2 : L == 3 ? 3 : 4;
}

// Raw pixel -> 0x00RRGGBB with full-range channels.
template <int L> inline std::uint32_t expand(std::uint32_t raw, const std::uint32_t* pal)
{
    // The table is read without a check, so an indexed texture or a blended indexed target needs
    // its palette set.
    if constexpr (L == 0)
        return pal[raw];
    else if constexpr (L == 1)
    {
        // The top bits are repeated in the low ones so that full scale stays full: 31 gives 248 |
        // 7 = 255, 16 gives 128 | 4 = 132, and a 6-bit 63 gives 252 | 3 = 255.
        std::uint32_t r = (raw >> 11) & 31, g = (raw >> 5) & 63, b = raw & 31;
        return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
    else if constexpr (L == 2)
    {
        std::uint32_t r = (raw >> 10) & 31, g = (raw >> 5) & 31, b = raw & 31;
        return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
    }
    else
    {
        (void)pal;
        return raw;
    }
}

// 0x??RRGGBB -> raw pixel.
template <int L> inline std::uint32_t pack(std::uint32_t c, const std::uint8_t* inv)
{
    // Low bits are cut off, not rounded: 0xFF8040 becomes 0xFC08 in 5-6-5. Packing what expand
    // made of a 16-bit pixel gives the same pixel back. For an indexed target the 5-5-5 value is
    // the cell number in the inverse table. The top byte of c is ignored in every layout, so
    // callers may leave alpha there.
    if constexpr (L == 0)
        return inv[((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F)];
    else if constexpr (L == 1)
        return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F);
    else if constexpr (L == 2)
        return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
    else
    {
        (void)inv;
        return c & 0xFFFFFFu;
    }
}

// A four-byte pixel is stored whole, top byte included; both pack and load_raw hand over a zero
// there.
template <int L> inline void store_raw(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (L == 0)
        *p = static_cast<std::uint8_t>(v);
    else if constexpr (L <= 2)
        *reinterpret_cast<std::uint16_t*>(p) = static_cast<std::uint16_t>(v);
    else if constexpr (L == 3)
    {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
    }
    else
        *reinterpret_cast<std::uint32_t*>(p) = v;
}

// 0..255 -> 0..256, so that x * w >> 8 keeps x when w is 255.
inline std::uint32_t widen(std::uint32_t w)
{
    // 0 stays 0, 127 stays 127, 128 becomes 129 and 255 becomes 256.
    return w + (w >> 7);
}

// Channel-wise x * w / 256 for two channels packed as 0x00XX00YY.
inline std::uint32_t scale2(std::uint32_t x, std::uint32_t w)
{
    // With w at most 256 the lower product is at most 255 * 256 = 0xFF00, so it cannot carry into
    // the upper channel; the mask removes the fraction that the upper one leaves behind.
    return ((x * w) >> 8) & 0x00FF00FFu;
}

// Channel-wise mix of two 0x00RRGGBB colours: a * w + b * (256 - w), w 0..256.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w)
{
    // The weights add up to 256, so w = 256 gives exactly a and w = 0 exactly b, and no channel
    // can pass 255. For 200 over 100 with w = 129: (200 * 129 + 100 * 127) >> 8 = 150.
    std::uint32_t iw = 256 - w;
    // Red and blue share one multiplication with eight free bits above each; red's product just
    // fits in 32 bits. Green goes separately because it lies between them.
    std::uint32_t rb = ((a & 0xFF00FFu) * w + (b & 0xFF00FFu) * iw) >> 8;
    std::uint32_t g = ((a & 0xFF00u) * w + (b & 0xFF00u) * iw) >> 8;
    return (rb & 0xFF00FFu) | (g & 0xFF00u);
}

// Channel-wise saturating add of two 0x00RRGGBB colours.
inline std::uint32_t add_sat(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t rb = (a & 0xFF00FFu) + (b & 0xFF00FFu);
    std::uint32_t g = (a & 0xFF00u) + (b & 0xFF00u);
    // A channel that overflowed has a carry bit just above it; the carry minus itself shifted down
    // by 8 is 0xFF in that channel. Blue 200 + 100 = 0x12C: 0x100 - 1 = 0xFF is or-ed in and the
    // mask leaves 255. Without a carry nothing is added.
    rb |= ((rb & 0x1000100u) - ((rb & 0x1000100u) >> 8));
    g |= ((g & 0x10000u) - ((g & 0x10000u) >> 8));
    return (rb & 0xFF00FFu) | (g & 0xFF00u);
}

// Channel-wise product of two 0x00RRGGBB colours (x * y / 255).
inline std::uint32_t mul_rgb(std::uint32_t x, std::uint32_t y)
{
    // Only y is widened, so the order of the arguments matters: y = 255 keeps x exactly, but x =
    // 255 with y = 100 gives 99. Callers put the factor second.
    std::uint32_t r = (((x >> 16) & 255) * widen((y >> 16) & 255)) >> 8;
    std::uint32_t g = (((x >> 8) & 255) * widen((y >> 8) & 255)) >> 8;
    std::uint32_t b = ((x & 255) * widen(y & 255)) >> 8;
    return (r << 16) | (g << 8) | b;
}

// ---- Colour stage --------------------------------------------------------

template <int L, bool Pow2> struct Fetch
{
    static inline int wrap_x(const TexInfo& t, std::uint32_t u)
    {
        if constexpr (Pow2)
            return static_cast<int>((u >> 16) & t.wmask);
        else
        {
            // tex_fix starts the walk inside the texture, but the steps can lead out on either
            // side, so u is read as signed. The remainder of a negative texel is negative: at
            // width 100, texel -1 gives -1 and then 99.
            int x = (static_cast<std::int32_t>(u) >> 16) % t.width;
            return x < 0 ? x + t.width : x;
        }
    }
    static inline int wrap_y(const TexInfo& t, std::uint32_t v)
    {
        if constexpr (Pow2)
            return static_cast<int>((v >> 16) & t.hmask);
        else
        {
            int y = (static_cast<std::int32_t>(v) >> 16) % t.height;
            return y < 0 ? y + t.height : y;
        }
    }
    // The right-hand neighbour for filtering. x must already be wrapped, since the sizes that are
    // not powers of two only test for the one step over the edge.
    static inline int wrap_x1(const TexInfo& t, int x)
    {
        if constexpr (Pow2)
            return (x + 1) & static_cast<int>(t.wmask);
        else
            return x + 1 == t.width ? 0 : x + 1;
    }
    static inline int wrap_y1(const TexInfo& t, int y)
    {
        if constexpr (Pow2)
            return (y + 1) & static_cast<int>(t.hmask);
        else
            return y + 1 == t.height ? 0 : y + 1;
    }
    static inline std::uint32_t raw(const TexInfo& t, int x, int y)
    {
        return load_raw<L>(t.base + y * t.pitch + x * bpp_of<L>());
    }
};

// tex: -1 untextured, else a PixelLayout. u and v arrive already moved back by
// half a texel when bilinear, so the key is taken from the texel under the
// unshifted point.
template <int Tex, bool Bilinear, bool Modulate, bool Fog, bool Pow2> void colour_loop(SpanCtx& c)
{
    // Everything in locals: the byte stores to the mask may alias anything,
    // and would otherwise make the compiler reload the state every pixel.
    const int n = c.n;
    // The loop steps its own copies and leaves the context's start values as they were.
    std::int32_t r = c.r, g = c.g, b = c.b, a = c.a, f = c.f;
    const std::int32_t dr = c.dr, dg = c.dg, db = c.db, da = c.da, df = c.df;
    std::uint32_t u = c.u, v = c.v;
    const std::uint32_t du = static_cast<std::uint32_t>(c.du),
                        dv = static_cast<std::uint32_t>(c.dv);
    // Split the same way as in mix, so that the fog below needs two multiplications a pixel
    // instead of three.
    const std::uint32_t fog_rb = c.pc->fog_rgb & 0xFF00FFu, fog_g = c.pc->fog_rgb & 0xFF00u;
    // Copied for untextured draws too, so c.tex must point at a TexInfo even when there is no
    // texture.
    const TexInfo t = *c.tex;
    std::uint8_t* const mask = c.mask;
    std::uint32_t* const col = c.col;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t rgb;
        // The channels are put together without a clamp: a value outside 0..255 would spill into
        // its neighbours, so the interpolants have to stay in range over the chunk.
        if constexpr (Tex < 0)
            rgb = (static_cast<std::uint32_t>(r >> 16) << 16) |
                  (static_cast<std::uint32_t>(g >> 16) << 8) | static_cast<std::uint32_t>(b >> 16);
        else
        {
            using F = Fetch<Tex, Pow2>;
            std::uint32_t texel;
            if constexpr (!Bilinear)
            {
                std::uint32_t raw = F::raw(t, F::wrap_x(t, u), F::wrap_y(t, v));
                // The mask is only narrowed here, never set, so a depth stage must have filled it
                // first. The default key has bits above the 24 a texel can have and so matches
                // none.
                mask[i] &= raw == t.key ? 0 : 0xFF;
                texel = expand<Tex>(raw, t.palette);
            }
            else
            {
                // Adding half a texel undoes the shift: a point at 3.2 arrives as 2.7, is filtered
                // between texels 2 and 3, and takes its key from texel 3, the nearest one. A keyed
                // neighbour does not hide the pixel, but its colour still goes into the mix.
                std::uint32_t kraw =
                    F::raw(t, F::wrap_x(t, u + 0x8000u), F::wrap_y(t, v + 0x8000u));
                mask[i] &= kraw == t.key ? 0 : 0xFF;
                int x0 = F::wrap_x(t, u), y0 = F::wrap_y(t, v);
                int x1 = F::wrap_x1(t, x0), y1 = F::wrap_y1(t, y0);
                // The top eight fraction bits are the weight of the next texel, 0..255. At 0 the
                // pixel is exactly the texel at x0, y0; the next texel never gets the full 256.
                std::uint32_t fx = (u >> 8) & 0xFF, fy = (v >> 8) & 0xFF;
                std::uint32_t t00 = expand<Tex>(F::raw(t, x0, y0), t.palette);
                std::uint32_t t10 = expand<Tex>(F::raw(t, x1, y0), t.palette);
                std::uint32_t t01 = expand<Tex>(F::raw(t, x0, y1), t.palette);
                std::uint32_t t11 = expand<Tex>(F::raw(t, x1, y1), t.palette);
                // Across first, row y1 and row y0, then down between the two results.
                texel = mix(mix(t11, t01, fx), mix(t10, t00, fx), fy);
            }
            if constexpr (Modulate)
            {
                // A vertex colour of 255 widens to 256 and leaves the texel unchanged.
                std::uint32_t wr = widen(static_cast<std::uint32_t>(r >> 16));
                std::uint32_t wg = widen(static_cast<std::uint32_t>(g >> 16));
                std::uint32_t wb = widen(static_cast<std::uint32_t>(b >> 16));
                rgb = ((((texel >> 16) & 255) * wr >> 8) << 16) |
                      ((((texel >> 8) & 255) * wg >> 8) << 8) | ((texel & 255) * wb >> 8);
            }
            else
                rgb = texel;
        }
        if constexpr (Fog)
        {
            // Factor 255 keeps the colour exactly and factor 0 gives exactly the fog colour. In
            // between, 128 widens to 129, so a channel of 200 in black fog becomes 200 * 129 >> 8
            // = 100.
            std::uint32_t w = widen(static_cast<std::uint32_t>(f >> 16)), iw = 256 - w;
            std::uint32_t rb = ((rgb & 0xFF00FFu) * w + fog_rb * iw) >> 8;
            std::uint32_t gg = ((rgb & 0xFF00u) * w + fog_g * iw) >> 8;
            rgb = (rb & 0xFF00FFu) | (gg & 0xFF00u);
        }
        // Alpha comes from the vertices alone; neither the texel nor the fog changes it.
        col[i] = (static_cast<std::uint32_t>(a >> 16) << 24) | rgb;
        // A plain texture copy does not read the vertex colour, so it need not be stepped.
        if constexpr (Tex < 0 || Modulate)
        {
            r = fix_add(r, dr);
            g = fix_add(g, dg);
            b = fix_add(b, db);
        }
        a = fix_add(a, da);
        if constexpr (Fog) f = fix_add(f, df);
        if constexpr (Tex >= 0)
        {
            u += du;
            v += dv;
        }
    }
}

// Takes a table index apart: 45 is 2 * 16 + 8 + 4 + 1, so tex is 1, with bilinear, modulate and
// power-of-two sizes but no fog. colour_stage builds the index with the same weights, and the two
// must change together.
template <std::size_t I> void colour_at(SpanCtx& c)
{
    constexpr int tex = static_cast<int>(I / 16) - 1;
    colour_loop<tex, (I & 8) != 0, (I & 4) != 0, (I & 2) != 0, (I & 1) != 0>(c);
}

template <std::size_t... I> constexpr auto colour_table(std::index_sequence<I...>)
{
    return std::array<StageFn, sizeof...(I)>{&colour_at<I>...};
}
// Six texture cases, untextured and the five layouts, times the sixteen settings of four flags.
constexpr auto k_colour = colour_table(std::make_index_sequence<6 * 16>{});

// ---- Depth test ----------------------------------------------------------

template <std::uint32_t Cmp> inline bool passes(std::uint32_t z, std::uint32_t stored)
{
    if constexpr (Cmp == CMP_NEVER)
        return false;
    else if constexpr (Cmp == CMP_LESS)
        return z < stored;
    else if constexpr (Cmp == CMP_EQUAL)
        return z == stored;
    else if constexpr (Cmp == CMP_LESSEQUAL)
        return z <= stored;
    else if constexpr (Cmp == CMP_GREATER)
        return z > stored;
    else if constexpr (Cmp == CMP_NOTEQUAL)
        return z != stored;
    else if constexpr (Cmp == CMP_GREATEREQUAL)
        return z >= stored;
    else
        return true;
}

// Starts the mask afresh, so it has to run before the colour stage, which only takes pixels away.
// The answer is 0 or 0xFF, not a number of pixels; on 0 there is nothing left to draw in the
// chunk.
template <std::uint32_t Cmp> std::uint32_t ztest_loop(SpanCtx& c)
{
    std::int32_t z = c.z;
    const std::int32_t dz = c.dz;
    const int n = c.n;
    const std::uint16_t* const zrow = c.zrow;
    std::uint16_t* const zval = c.zval;
    std::uint8_t* const mask = c.mask;
    std::uint32_t any = 0;
    for (int i = 0; i < n; ++i)
    {
        // The comparison uses the whole shifted value but zval keeps its low 16 bits, so z must
        // stay within 0..65535 for the two to agree. The largest, 65535 << 15, still fits an
        // int32.
        std::uint32_t zv = static_cast<std::uint32_t>(z >> k_zfrac);
        zval[i] = static_cast<std::uint16_t>(zv);
        std::uint8_t m = passes<Cmp>(zv, zrow[i]) ? 0xFF : 0;
        mask[i] = m;
        any |= m;
        z = fix_add(z, dz);
    }
    return any;
}

// Fills the mask that the later stages read, but leaves zval unset, so zwrite_stage must not
// follow it.
std::uint32_t no_ztest(SpanCtx& c)
{
    std::fill_n(c.mask, c.n, std::uint8_t{0xFF});
    return 1;
}

// ---- Colour write and blending --------------------------------------------

// Blends source colour s (0xAARRGGBB) onto destination d (0x00RRGGBB).
template <int B>
inline std::uint32_t blend(std::uint32_t s, std::uint32_t d, const PixelConsts& pc);

template <> inline std::uint32_t blend<BK_NONE>(std::uint32_t s, std::uint32_t, const PixelConsts&)
{
    // Alpha is still in the top byte here; pack drops it.
    return s;
}
template <>
inline std::uint32_t blend<BK_SRCALPHA_INVSRCALPHA>(std::uint32_t s, std::uint32_t d,
                                                    const PixelConsts&)
{
    return mix(s, d, widen(s >> 24));
}
template <>
inline std::uint32_t blend<BK_INVSRCALPHA_SRCALPHA>(std::uint32_t s, std::uint32_t d,
                                                    const PixelConsts&)
{
    return mix(d, s, widen(s >> 24));
}
template <>
inline std::uint32_t blend<BK_SRCALPHA_ONE>(std::uint32_t s, std::uint32_t d, const PixelConsts&)
{
    std::uint32_t w = widen(s >> 24);
    // Red and blue are scaled as a pair, green alone in the low place and then moved back. With
    // alpha 128 a channel of 200 adds 200 * 129 >> 8 = 100 to the target.
    std::uint32_t sc = scale2(s & 0xFF00FFu, w) | (scale2((s >> 8) & 0xFFu, w) << 8);
    return add_sat(sc, d);
}
template <>
inline std::uint32_t blend<BK_ONE_INVSRCCOLOR>(std::uint32_t s, std::uint32_t d, const PixelConsts&)
{
    // s + d * (1 - s): never above 255 when exact, so only rounding can overflow.
    std::uint32_t inv = ~s & 0xFFFFFFu;
    return add_sat(s & 0xFFFFFFu, mul_rgb(d, inv));
}

// The factor (per channel 0..255, as a colour) of one of the 13 blend factors.
inline std::uint32_t factor(std::uint32_t which, std::uint32_t s, std::uint32_t d)
{
    // Multiplying by 0x010101 copies alpha into all three channels, 0x80 to 0x808080, so that
    // mul_rgb can treat it as a colour.
    std::uint32_t sa = s >> 24, sa3 = sa * 0x010101u, isa3 = (255 - sa) * 0x010101u;
    switch (which)
    {
    case BLEND_ZERO:
        return 0;
    case BLEND_ONE:
        return 0xFFFFFFu;
    case BLEND_SRCCOLOR:
        return s & 0xFFFFFFu;
    case BLEND_INVSRCCOLOR:
        return ~s & 0xFFFFFFu;
    case BLEND_SRCALPHA:
        return sa3;
    case BLEND_INVSRCALPHA:
        return isa3;
    case BLEND_DESTALPHA:
        return 0xFFFFFFu; // targets have no alpha: it reads as 1
    case BLEND_INVDESTALPHA:
        return 0;
    case BLEND_DESTCOLOR:
        return d & 0xFFFFFFu;
    case BLEND_INVDESTCOLOR:
        return ~d & 0xFFFFFFu;
    case BLEND_SRCALPHASAT:
        return 0; // min(sa, 1 - da) with da = 1
    case BLEND_BOTHSRCALPHA:
        return sa3;
    case BLEND_BOTHINVSRCALPHA:
        return isa3;
    // An unknown factor counts as one.
    default:
        return 0xFFFFFFu;
    }
}

template <>
inline std::uint32_t blend<BK_GENERAL>(std::uint32_t s, std::uint32_t d, const PixelConsts& pc)
{
    std::uint32_t src = pc.src_blend, dst = pc.dest_blend;
    // The "both" factors set the destination factor too, as the source one's inverse.
    if (src == BLEND_BOTHSRCALPHA)
        dst = BLEND_INVSRCALPHA;
    else if (src == BLEND_BOTHINVSRCALPHA)
        dst = BLEND_SRCALPHA;
    // Both factors are taken from the colours before blending. They go second in mul_rgb, so a
    // factor of one keeps its colour exactly.
    return add_sat(mul_rgb(s, factor(src, s, d)), mul_rgb(d, factor(dst, s, d)));
}

template <int L, int B> std::uint32_t write_loop(SpanCtx& c)
{
    constexpr int bpp = bpp_of<L>();
    const PixelConsts pc = *c.pc;
    const int n = c.n;
    const std::uint8_t* const mask = c.mask;
    const std::uint32_t* const col = c.col;
    std::uint8_t* p = c.dst;
    std::uint32_t count = 0;
    for (int i = 0; i < n; ++i, p += bpp)
    {
        std::uint32_t out;
        // Read even when nothing is blended, because a masked pixel gets this value written back.
        std::uint32_t old = load_raw<L>(p);
        if constexpr (B == BK_NONE)
            out = pack<L>(col[i], pc.inverse);
        else
            out = pack<L>(blend<B>(col[i], expand<L>(old, pc.palette), pc), pc.inverse);
        // Except with three-byte pixels, each pixel of the chunk is stored whether drawn or not.
        // Nothing else may write these pixels meanwhile, or its result could be replaced by the
        // old value.
        if constexpr (L == 3)
        {
            if (mask[i]) store_raw<L>(p, out);
        }
        else
            store_raw<L>(p, mask[i] ? out : old);
        // The mask is 0xFF or 0, so its lowest bit counts the pixels drawn.
        count += mask[i] & 1;
    }
    return count;
}

// The layout is the quotient and the blend kind the remainder: index 8 with six kinds is layout 1,
// kind 2. write_stage multiplies it out the same way.
template <std::size_t I> std::uint32_t write_at(SpanCtx& c)
{
    return write_loop<static_cast<int>(I / BK_COUNT), static_cast<int>(I % BK_COUNT)>(c);
}
template <std::size_t... I> constexpr auto write_table(std::index_sequence<I...>)
{
    return std::array<CountFn, sizeof...(I)>{&write_at<I>...};
}
constexpr auto k_write = write_table(std::make_index_sequence<5 * BK_COUNT>{});
// ---- Indexed texture onto an indexed target ---------------------------------

// Copying a texel's index keeps it exact, where going through its colour and
// the inverse table could move it to a neighbouring entry.
template <std::uint32_t Cmp, bool Depth, bool ZWrite>
std::uint32_t index_span(SpanCtx& c, Persp& pe)
{
    const TexInfo& t = *c.tex;
    std::uint8_t* dst = c.dst;
    std::uint16_t* zrow = c.zrow;
    std::int32_t z = c.z;
    const std::int32_t dz = c.dz;
    std::uint32_t count = 0;
    for (int x = 0; x < c.n;)
    {
        // A span of 20 pixels goes as 16 and 4. The first chunk aims at the next chunk's first
        // pixel, 16 ahead, the second at its own last pixel, 3 ahead. If one pixel is left over,
        // that distance is 0 and k_rcp gives a step of 0.
        const int len = c.n - x < k_chunk ? c.n - x : k_chunk;
        std::uint32_t u, v;
        std::int32_t du, dv;
        // A span this short fits in one chunk, so it does not matter that persp_short leaves the
        // walk where it was.
        if (c.n <= k_short_span)
            persp_short(pe, t, u, v, du, dv);
        else
            persp_chunk(pe, len, x + len >= c.n, t, u, v, du, dv);
        for (int i = 0; i < len; ++i)
        {
            // Wrapping is by mask alone, so both sizes must be powers of two.
            const std::uint32_t idx =
                t.base[((v >> 16) & t.hmask) * static_cast<std::uint32_t>(t.pitch) +
                       ((u >> 16) & t.wmask)];
            // The key is compared as an index; two palette entries of the same colour remain
            // different here.
            bool draw = idx != t.key;
            std::uint16_t zv = 0;
            if constexpr (Depth)
            {
                zv = static_cast<std::uint16_t>(z >> k_zfrac);
                draw = draw && passes<Cmp>(zv, zrow[i]);
            }
            // Depth is written only where the index is, so a keyed texel leaves the z-buffer
            // untouched.
            if (draw)
            {
                dst[i] = static_cast<std::uint8_t>(idx);
                if constexpr (ZWrite) zrow[i] = zv;
                ++count;
            }
            u += static_cast<std::uint32_t>(du);
            v += static_cast<std::uint32_t>(dv);
            // Depth is affine in screen space, so it runs on across chunks, unlike u and v, which
            // start anew at each.
            z = fix_add(z, dz);
        }
        dst += len;
        // Without depth the z row is neither read nor moved.
        if constexpr (Depth) zrow += len;
        x += len;
    }
    return count;
}

template <bool Depth, bool ZWrite> SpanFn index_for(std::uint32_t cmp)
{
    switch (cmp)
    {
    case CMP_NEVER:
        return &index_span<CMP_NEVER, Depth, ZWrite>;
    case CMP_LESS:
        return &index_span<CMP_LESS, Depth, ZWrite>;
    case CMP_EQUAL:
        return &index_span<CMP_EQUAL, Depth, ZWrite>;
    case CMP_LESSEQUAL:
        return &index_span<CMP_LESSEQUAL, Depth, ZWrite>;
    case CMP_GREATER:
        return &index_span<CMP_GREATER, Depth, ZWrite>;
    case CMP_NOTEQUAL:
        return &index_span<CMP_NOTEQUAL, Depth, ZWrite>;
    case CMP_GREATEREQUAL:
        return &index_span<CMP_GREATEREQUAL, Depth, ZWrite>;
    // CMP_ALWAYS and any unknown value pass every pixel, but still write depth when asked to.
    default:
        return &index_span<CMP_ALWAYS, Depth, ZWrite>;
    }
}
} // namespace

SpanFn index_stage(std::uint32_t cmp, bool zwrite)
{
    // Without a depth test no depth is written either, whatever zwrite says.
    if (cmp == 0) return &index_span<CMP_ALWAYS, false, false>;
    return zwrite ? index_for<true, true>(cmp) : index_for<true, false>(cmp);
}

StageFn colour_stage(int tex_layout, bool bilinear, bool modulate, bool fog, bool pow2)
{
    // Not range-checked: tex_layout must be -1..4. Layout 1 with bilinear, modulate and
    // power-of-two sizes gives 32 + 8 + 4 + 1 = 45. Untextured loops heed only the fog flag.
    std::size_t i = static_cast<std::size_t>(tex_layout + 1) * 16 + (bilinear ? 8 : 0) +
                    (modulate ? 4 : 0) + (fog ? 2 : 0) + (pow2 ? 1 : 0);
    return k_colour[i];
}

CountFn ztest_stage(std::uint32_t cmp)
{
    switch (cmp)
    {
    case CMP_NEVER:
        return &ztest_loop<CMP_NEVER>;
    case CMP_LESS:
        return &ztest_loop<CMP_LESS>;
    case CMP_EQUAL:
        return &ztest_loop<CMP_EQUAL>;
    case CMP_LESSEQUAL:
        return &ztest_loop<CMP_LESSEQUAL>;
    case CMP_GREATER:
        return &ztest_loop<CMP_GREATER>;
    case CMP_NOTEQUAL:
        return &ztest_loop<CMP_NOTEQUAL>;
    case CMP_GREATEREQUAL:
        return &ztest_loop<CMP_GREATEREQUAL>;
    // Not the same as no_ztest, although every pixel passes: this loop also fills zval, which a
    // depth write needs.
    case CMP_ALWAYS:
        return &ztest_loop<CMP_ALWAYS>;
    default:
        return &no_ztest;
    }
}

CountFn write_stage(PixelLayout target, BlendKind blend)
{
    // Not range-checked either; BK_COUNT itself is not a valid kind and would land in the next
    // layout's row.
    return k_write[static_cast<std::size_t>(target) * BK_COUNT + blend];
}

// Stores the depths that ztest_loop left in zval. It has to run after the colour stage if keyed
// texels are to leave the z-buffer alone, since that stage takes them out of the mask.
void zwrite_stage(SpanCtx& c)
{
    const int n = c.n;
    const std::uint8_t* const mask = c.mask;
    const std::uint16_t* const zval = c.zval;
    std::uint16_t* const zrow = c.zrow;
    for (int i = 0; i < n; ++i)
        zrow[i] = mask[i] ? zval[i] : zrow[i];
}

// The run-time counterpart of bpp_of; the two must give the same sizes.
int bytes_per_pixel(PixelLayout layout)
{
    switch (layout)
    {
    case PixelLayout::Indexed8:
        return 1;
    case PixelLayout::RGB565:
    case PixelLayout::RGB555:
        return 2;
    case PixelLayout::RGB888:
        return 3;
    default:
        return 4;
    }
}

std::uint32_t pack_rgb(PixelLayout layout, std::uint32_t rgb, const std::uint8_t* inverse)
{
    switch (layout)
    {
    case PixelLayout::Indexed8:
        // Without an inverse table there is no nearest entry to find, and index 0 is the answer.
        return inverse ? pack<0>(rgb, inverse) : 0;
    case PixelLayout::RGB565:
        return pack<1>(rgb, inverse);
    case PixelLayout::RGB555:
        return pack<2>(rgb, inverse);
    default:
        return rgb & 0xFFFFFFu;
    }
}

std::uint32_t unpack_rgb(PixelLayout layout, std::uint32_t raw, const std::uint32_t* palette)
{
    switch (layout)
    {
    case PixelLayout::Indexed8:
        // Only the low byte is used, so any raw value stays inside the 256 entries; without a
        // palette the answer is black.
        return palette ? palette[raw & 255] : 0;
    case PixelLayout::RGB565:
        return expand<1>(raw, palette);
    case PixelLayout::RGB555:
        return expand<2>(raw, palette);
    default:
        return raw & 0xFFFFFFu;
    }
}
} // namespace plat::rs
