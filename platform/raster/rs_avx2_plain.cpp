// The untextured loop of rs_fast_plain.cpp for processors with AVX2, sixteen
// pixels at a time: colour, alpha and fog step in 16.16 in 32-bit lanes as
// there, so that it draws the same pixels (see rs_avx2.h).
#include "platform/raster/rs_avx2.h"

namespace plat::rs::avx2
{
#if defined(RS_HAVE_AVX2)
namespace
{
// Draws one untextured span, sixteen pixels a turn, and returns how many pixels were drawn. Each
// turn loads the old pixels and depths, builds a lane mask from the span's length and the depth
// test, shades the group, merges the new values into the old under that mask and stores the
// result. PlainLoops offers the instantiations of this loop to pick_layout, and select_plain asks
// for the one that fits a draw.
template <int L, bool Fog, bool Blend, int ZMode, bool ZWrite>
RS_AVX2 std::uint32_t plain16(SpanCtx& c, Persp&)
{
    const int n = c.n;
    const Masks mk = masks();
    const __m256i flip = mk.flip;
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const std::uint32_t fog = c.pc->fog_rgb;
    const __m256i fog_r = _mm256_set1_epi16(static_cast<short>(fog >> 16 & 255)),
                  fog_g = _mm256_set1_epi16(static_cast<short>(fog >> 8 & 255)),
                  fog_b = _mm256_set1_epi16(static_cast<short>(fog & 255));
    using U = std::uint32_t;
    Lanes32 z = lanes32(U(c.z), U(c.dz)), r = lanes32(U(c.r), U(c.dr)),
            g = lanes32(U(c.g), U(c.dg)), b = lanes32(U(c.b), U(c.db)),
            a = lanes32(U(c.a), U(c.da)), f = lanes32(U(c.f), U(c.df));
    // Lanes are sixteen pixels apart from one group to the next, so one addition of sixteen steps
    // moves them all.
    const __m256i dz16 = _mm256_set1_epi32(fix_mul(c.dz, 16)),
                  dr16 = _mm256_set1_epi32(fix_mul(c.dr, 16)),
                  dg16 = _mm256_set1_epi32(fix_mul(c.dg, 16)),
                  db16 = _mm256_set1_epi32(fix_mul(c.db, 16)),
                  da16 = _mm256_set1_epi32(fix_mul(c.da, 16)),
                  df16 = _mm256_set1_epi32(fix_mul(c.df, 16));

    std::uint8_t* dst = c.dst;
    std::uint16_t* zrow = c.zrow;
    const int room = c.room;
    std::uint32_t count = 0;
    for (int x = 0; x < n; x += 16)
    {
        const int m = n - x < 16 ? n - x : 16;
        // A short last group is still handled whole while the row has room for sixteen pixels,
        // because the mask puts the surplus ones back unchanged. With n = 20 and room = 40, the
        // second group has m = 4, but 16 + 16 <= 40 spares it the partial path.
        const bool whole = m == 16 || x + 16 <= room;
        __m256i px, zb = _mm256_setzero_si256();
        if (whole)
        {
            px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
            if constexpr (ZMode != 0)
                zb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zrow));
        }
        else
        {
            px = load_partial(reinterpret_cast<const std::uint16_t*>(dst), m);
            if constexpr (ZMode != 0) zb = load_partial(zrow, m);
        }
        // For m = 4, lanes 0 to 3 become all ones and the others zero.
        __m256i mask = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(m)), lanes);
        __m256i z16s = _mm256_setzero_si256();
        if constexpr (ZMode != 0)
        {
            z16s = depth(z, mk);
            mask = depth_test<ZMode>(mask, z16s, zb, mk);
        }

        Channels ch{int_part(r), int_part(g), int_part(b)};
        if constexpr (Fog)
        {
            const __m256i w = widen(int_part(f));
            ch.r = lerp(ch.r, fog_r, w);
            ch.g = lerp(ch.g, fog_g, w);
            ch.b = lerp(ch.b, fog_b, w);
        }
        if constexpr (Blend)
        {
            const Channels d = channels<L>(px, mk);
            const __m256i w = widen(int_part(a));
            // Blending follows fog, so only the source colour is fogged and not the pixel already
            // in the target.
            ch.r = lerp(ch.r, d.r, w);
            ch.g = lerp(ch.g, d.g, w);
            ch.b = lerp(ch.b, d.b, w);
        }
        const __m256i new_px = _mm256_blendv_epi8(px, pack<L>(ch, mk), mask);
        __m256i new_z = zb;
        // The depth was biased for signed compares; flipping the top bit gives back the unsigned
        // value that the row holds.
        if constexpr (ZWrite) new_z = _mm256_blendv_epi8(zb, _mm256_xor_si256(z16s, flip), mask);
        store_group<ZWrite>(dst, zrow, new_px, new_z, whole, m);
        count += pixels_in(mask);

        if constexpr (ZMode != 0) step(z, dz16);
        step(r, dr16);
        step(g, dg16);
        step(b, db16);
        if constexpr (Blend) step(a, da16);
        if constexpr (Fog) step(f, df16);
        dst += 32;
        if constexpr (ZMode != 0) zrow += 16;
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
        // The loop has one kind of blending, so the kind shrinks to a yes or no here.
        return &plain16<L, Fog, Blend != 0, ZMode, ZWrite>;
    }
};
} // namespace

SpanFn select_plain(PixelLayout target, bool fog, bool blend, int zmode, bool zwrite)
{
    return pick_layout<PlainLoops, false>(target, false, fog, blend ? k_blend_over : 0, zmode,
                                          zwrite);
}
#endif
} // namespace plat::rs::avx2
