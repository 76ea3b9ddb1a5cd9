// The fused span loop for untextured Gouraud triangles on a 16-bit screen
// (what the game draws until its textures are loaded, and its effects):
// depth test, colour, fog, alpha blending and both writes in one pass, eight
// pixels at a time. Colour, alpha and fog step in 16.16 in 32-bit lanes, as
// the general stages do, so that both draw the same pixels to the bit.
#include "platform/raster/rs_avx2.h"
#include "platform/raster/rs_fused.h"

namespace plat::rs
{
#if defined(__SSE2__)
namespace
{
using fused::Channels;

// Eight lanes of a 16.16 interpolant: value + lane x step, in two halves.
struct Lanes16
{
    __m128i lo, hi;
    static Lanes16 of(std::int32_t v, std::int32_t d)
    {
        Lanes16 l;
        l.lo =
            _mm_setr_epi32(v, fix_add(v, d), fix_add(v, fix_mul(d, 2)), fix_add(v, fix_mul(d, 3)));
        l.hi = _mm_add_epi32(l.lo, _mm_set1_epi32(fix_mul(d, 4)));
        return l;
    }
    // The integer parts (0..255) as eight 16-bit lanes.
    __m128i whole() const
    {
        return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
    }
    void step(__m128i d8)
    {
        lo = _mm_add_epi32(lo, d8);
        hi = _mm_add_epi32(hi, d8);
    }
};

// 0..255 -> 0..256, so that full weight keeps the value.
inline __m128i widen(__m128i x)
{
    return _mm_add_epi16(x, _mm_srli_epi16(x, 7));
}

// ZMode: 0 no depth test, 1 less-equal, 2 less, 3 always (write only).
template <int L, bool Fog, bool Blend, int ZMode, bool ZWrite>
std::uint32_t plain16(SpanCtx& c, Persp&)
{
    const int n = c.n;
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const std::uint32_t fog = c.pc->fog_rgb;
    const __m128i fog_r = _mm_set1_epi16(static_cast<short>(fog >> 16 & 255)),
                  fog_g = _mm_set1_epi16(static_cast<short>(fog >> 8 & 255)),
                  fog_b = _mm_set1_epi16(static_cast<short>(fog & 255));

    Lanes16 z = Lanes16::of(c.z, c.dz), r = Lanes16::of(c.r, c.dr), g = Lanes16::of(c.g, c.dg),
            b = Lanes16::of(c.b, c.db), a = Lanes16::of(c.a, c.da), f = Lanes16::of(c.f, c.df);
    const __m128i dz8 = _mm_set1_epi32(fix_mul(c.dz, 8)), dr8 = _mm_set1_epi32(fix_mul(c.dr, 8)),
                  dg8 = _mm_set1_epi32(fix_mul(c.dg, 8)), db8 = _mm_set1_epi32(fix_mul(c.db, 8)),
                  da8 = _mm_set1_epi32(fix_mul(c.da, 8)), df8 = _mm_set1_epi32(fix_mul(c.df, 8));

    std::uint8_t* dst = c.dst;
    std::uint16_t* zrow = c.zrow;
    const int room = c.room;
    std::uint32_t count = 0;
    for (int x = 0; x < n; x += 8)
    {
        const int m = n - x < 8 ? n - x : 8;
        const bool whole = m == 8 || x + 8 <= room;
        __m128i px, zb = _mm_setzero_si128();
        if (whole)
        {
            px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            if constexpr (ZMode != 0) zb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow));
        }
        else
        {
            px = fused::load_partial(reinterpret_cast<const std::uint16_t*>(dst), m);
            if constexpr (ZMode != 0) zb = fused::load_partial(zrow, m);
        }
        __m128i mask = _mm_cmplt_epi16(lanes, _mm_set1_epi16(static_cast<short>(m)));
        __m128i z16s = _mm_setzero_si128();
        if constexpr (ZMode != 0)
        {
            z16s = _mm_packs_epi32(_mm_sub_epi32(_mm_srai_epi32(z.lo, k_zfrac), bias),
                                   _mm_sub_epi32(_mm_srai_epi32(z.hi, k_zfrac), bias));
            const __m128i zbs = _mm_xor_si128(zb, flip);
            if constexpr (ZMode == 1)
                mask = _mm_andnot_si128(_mm_cmpgt_epi16(z16s, zbs), mask);
            else if constexpr (ZMode == 2)
                mask = _mm_and_si128(_mm_cmpgt_epi16(zbs, z16s), mask);
        }

        Channels<L> ch{r.whole(), g.whole(), b.whole()};
        if constexpr (Fog)
        {
            const __m128i w = widen(f.whole());
            ch.r = fused::lerp(ch.r, fog_r, w);
            ch.g = fused::lerp(ch.g, fog_g, w);
            ch.b = fused::lerp(ch.b, fog_b, w);
        }
        if constexpr (Blend)
        {
            const Channels<L> d = Channels<L>::of(px);
            const __m128i w = widen(a.whole());
            ch.r = fused::lerp(ch.r, d.r, w);
            ch.g = fused::lerp(ch.g, d.g, w);
            ch.b = fused::lerp(ch.b, d.b, w);
        }
        const __m128i new_px =
            _mm_or_si128(_mm_and_si128(ch.pack(), mask), _mm_andnot_si128(mask, px));
        __m128i new_z = zb;
        if constexpr (ZWrite)
            new_z = _mm_or_si128(_mm_and_si128(_mm_xor_si128(z16s, flip), mask),
                                 _mm_andnot_si128(mask, zb));
        fused::store_group<ZWrite>(dst, zrow, new_px, new_z, whole, m);
        count += fused::pixels_in(static_cast<std::uint32_t>(_mm_movemask_epi8(mask)));

        if constexpr (ZMode != 0) z.step(dz8);
        r.step(dr8);
        g.step(dg8);
        b.step(db8);
        if constexpr (Blend) a.step(da8);
        if constexpr (Fog) f.step(df8);
        dst += 16;
        if constexpr (ZMode != 0) zrow += 8;
    }
    return count;
}

// The untextured loops for the shared choice (rs_pick.h): nothing to filter
// or modulate, and no added light.
struct PlainLoops
{
    using Fn = SpanFn;
    static constexpr bool k_adds = false;
    template <int L, bool Bil, bool Mod, bool Fog, int Blend, int ZMode, bool ZWrite>
    static Fn loop()
    {
        return &plain16<L, Fog, Blend != 0, ZMode, ZWrite>;
    }
};
} // namespace

SpanFn plain_stage(PixelLayout target, bool fog, BlendKind blend, std::uint32_t zfunc, bool zwrite)
{
    if (blend != BK_NONE && blend != BK_SRCALPHA_INVSRCALPHA) return nullptr;
    const int zmode = fused::zmode_of(zfunc);
    if (zmode < 0) return nullptr;
    const bool b = blend == BK_SRCALPHA_INVSRCALPHA;
#if defined(RS_HAVE_AVX2)
    if (raster_simd() != RasterSimd::Baseline)
        return avx2::select_plain(target, fog, b, zmode, zwrite);
#endif
    return pick_layout<PlainLoops, false>(target, false, fog, b ? k_blend_over : 0, zmode, zwrite);
}
#else
SpanFn plain_stage(PixelLayout, bool, BlendKind, std::uint32_t, bool)
{
    return nullptr;
}
#endif
} // namespace plat::rs
