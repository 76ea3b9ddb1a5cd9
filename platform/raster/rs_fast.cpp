// The fused inner loop for what a 16-bit screen draws most: a texture in the
// screen's own 16-bit layout, nearest texel, no blending and no fog, with or
// without the depth test. One pass per chunk does the texel fetch, colour key,
// depth test, modulation and both writes, eight pixels at a time in SSE2.
#include "platform/raster/rs_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::rs
{
#if defined(__SSE2__)
namespace
{
// The number of 16-bit lanes set in a byte mask of 8 lanes (each lane sets
// two bits); no popcount instruction is assumed.
inline std::uint32_t pixels_in(std::uint32_t m)
{
    m &= 0x5555u;
    m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
    m = (m & 0x0F0Fu) + ((m >> 4) & 0x0F0Fu);
    return (m & 0xFFu) + (m >> 8);
}

// Channels of eight 16-bit pixels, each in its own lanes and widened to 8
// bits, so that modulation, fog and blending round only once, when packed.
template <int L> struct Channels
{
    __m128i r, g, b;
    static __m128i widen5(__m128i x) { return _mm_or_si128(_mm_slli_epi16(x, 3), _mm_srli_epi16(x, 2)); }
    static __m128i widen6(__m128i x) { return _mm_or_si128(_mm_slli_epi16(x, 2), _mm_srli_epi16(x, 4)); }
    static Channels of(__m128i px)
    {
        const __m128i five = _mm_set1_epi16(31);
        Channels c;
        if constexpr (L == 1)
        {
            c.r = widen5(_mm_srli_epi16(px, 11));
            c.g = widen6(_mm_and_si128(_mm_srli_epi16(px, 5), _mm_set1_epi16(63)));
        }
        else
        {
            c.r = widen5(_mm_and_si128(_mm_srli_epi16(px, 10), five));
            c.g = widen5(_mm_and_si128(_mm_srli_epi16(px, 5), five));
        }
        c.b = widen5(_mm_and_si128(px, five));
        return c;
    }
    __m128i pack() const
    {
        const __m128i hi5 = _mm_set1_epi16(0xF8);
        if constexpr (L == 1)
            return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, hi5), 8),
                                             _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3)),
                                _mm_srli_epi16(b, 3));
        else
            return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, hi5), 7),
                                             _mm_slli_epi16(_mm_and_si128(g, hi5), 2)),
                                _mm_srli_epi16(b, 3));
    }
};

// An 8.8 interpolant for eight lanes: start plus lane x step.
inline __m128i lanes88(std::uint32_t start, __m128i step, __m128i lanes)
{
    return _mm_add_epi16(_mm_set1_epi16(static_cast<short>(start)), _mm_mullo_epi16(lanes, step));
}
// 8.8 lanes -> weights 0..256, so that full weight keeps the value.
inline __m128i weight(__m128i x)
{
    x = _mm_srli_epi16(x, 8);
    return _mm_add_epi16(x, _mm_srli_epi16(x, 7));
}
// a * w + b * (256 - w), per lane, for channel values below 256 (the sums
// stay below 65536, and the shift is a logical one).
inline __m128i lerp(__m128i a, __m128i b, __m128i w)
{
    const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, w), _mm_mullo_epi16(b, iw)), 8);
}

inline short step88(std::int32_t d)
{
    d >>= 8;
    return static_cast<short>(d > 32767 ? 32767 : (d < -32767 ? -32767 : d));
}

// ZMode: 0 no depth test, 1 less-equal, 2 less, 3 always (write only).
template <int L, bool Modulate, bool Fog, bool Blend, int ZMode, bool ZWrite>
std::uint32_t fused16(SpanCtx& c, Persp& pe)
{
    const int n = c.n;
    const TexInfo& t = *c.tex;
    const std::uint8_t* const base = t.base;
    const __m128i x_mask = _mm_set1_epi32(static_cast<int>(t.wmask));
    const __m128i y_mask = _mm_set1_epi32(static_cast<int>(t.hmask << 16));
    const __m128i madd = _mm_set1_epi32((t.pitch << 16) | 2);
    const __m128i key = _mm_set1_epi16(static_cast<short>(t.key));
    const __m128i key_on = _mm_set1_epi16(t.key <= 0xFFFFu ? -1 : 0);
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    // The fog colour, channel by channel.
    const std::uint32_t fog = c.pc->fog_rgb;
    const Channels<L> fogc{_mm_set1_epi16(static_cast<short>(fog >> 16 & 255)),
                           _mm_set1_epi16(static_cast<short>(fog >> 8 & 255)),
                           _mm_set1_epi16(static_cast<short>(fog & 255))};

    std::int32_t z = c.z;
    const std::int32_t dz = c.dz;
    // Colour, alpha and fog in 8.8 within a chunk; each chunk restarts from
    // the exact 16.16 value, so the coarser step costs no visible precision.
    std::int32_t r16 = c.r, g16 = c.g, b16 = c.b, a16 = c.a, f16 = c.f;
    const short dr8 = step88(c.dr), dg8 = step88(c.dg), db8 = step88(c.db), da8 = step88(c.da),
                df8 = step88(c.df);
    const __m128i dr = _mm_set1_epi16(dr8), dg = _mm_set1_epi16(dg8), db = _mm_set1_epi16(db8),
                  da = _mm_set1_epi16(da8), df = _mm_set1_epi16(df8);

    std::uint8_t* dst = c.dst;
    std::uint16_t* zrow = c.zrow;
    std::uint32_t count = 0;
    for (int x = 0; x < n;)
    {
        const int len = n - x < k_chunk ? n - x : k_chunk;
        std::uint32_t u, v;
        std::int32_t dus, dvs;
        persp_chunk(pe, len, x + len >= n, t, u, v, dus, dvs);
        const std::uint32_t du = static_cast<std::uint32_t>(dus), dv = static_cast<std::uint32_t>(dvs);
        std::uint32_t r = static_cast<std::uint32_t>(r16) >> 8, g = static_cast<std::uint32_t>(g16) >> 8,
                      b = static_cast<std::uint32_t>(b16) >> 8, a = static_cast<std::uint32_t>(a16) >> 8,
                      f = static_cast<std::uint32_t>(f16) >> 8;
        for (int g0 = 0; g0 < len; g0 += 8)
        {
            const int m = len - g0 < 8 ? len - g0 : 8;
            // Texel addresses: x in the low half, y (already in the high half
            // of v) in the high half, then x * 2 + y * pitch in one multiply-add.
            const __m128i u_lo = _mm_setr_epi32(static_cast<int>(u), static_cast<int>(u + du),
                                                static_cast<int>(u + 2 * du), static_cast<int>(u + 3 * du));
            const __m128i v_lo = _mm_setr_epi32(static_cast<int>(v), static_cast<int>(v + dv),
                                                static_cast<int>(v + 2 * dv), static_cast<int>(v + 3 * dv));
            const __m128i u_hi = _mm_add_epi32(u_lo, _mm_set1_epi32(static_cast<int>(4 * du)));
            const __m128i v_hi = _mm_add_epi32(v_lo, _mm_set1_epi32(static_cast<int>(4 * dv)));
            const __m128i a_lo = _mm_madd_epi16(
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(u_lo, 16), x_mask), _mm_and_si128(v_lo, y_mask)), madd);
            const __m128i a_hi = _mm_madd_epi16(
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(u_hi, 16), x_mask), _mm_and_si128(v_hi, y_mask)), madd);
            alignas(16) std::int32_t off[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(off), a_lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(off + 4), a_hi);
            // Lanes past the end still address texels inside the texture.
            const __m128i tex = _mm_setr_epi16(
                *reinterpret_cast<const short*>(base + off[0]), *reinterpret_cast<const short*>(base + off[1]),
                *reinterpret_cast<const short*>(base + off[2]), *reinterpret_cast<const short*>(base + off[3]),
                *reinterpret_cast<const short*>(base + off[4]), *reinterpret_cast<const short*>(base + off[5]),
                *reinterpret_cast<const short*>(base + off[6]), *reinterpret_cast<const short*>(base + off[7]));

            alignas(16) std::uint16_t old_px[8], old_z[8];
            __m128i px, zb = _mm_setzero_si128();
            if (m == 8)
            {
                px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
                if constexpr (ZMode != 0)
                    zb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow));
            }
            else
            {
                for (int i = 0; i < m; ++i)
                {
                    old_px[i] = reinterpret_cast<const std::uint16_t*>(dst)[i];
                    if constexpr (ZMode != 0)
                        old_z[i] = zrow[i];
                }
                px = _mm_load_si128(reinterpret_cast<const __m128i*>(old_px));
                if constexpr (ZMode != 0)
                    zb = _mm_load_si128(reinterpret_cast<const __m128i*>(old_z));
            }

            __m128i mask = _mm_cmplt_epi16(lanes, _mm_set1_epi16(static_cast<short>(m)));
            mask = _mm_andnot_si128(_mm_and_si128(_mm_cmpeq_epi16(tex, key), key_on), mask);

            __m128i z16s = _mm_setzero_si128();
            if constexpr (ZMode != 0)
            {
                const __m128i z_lo = _mm_setr_epi32(z, z + dz, z + 2 * dz, z + 3 * dz);
                const __m128i z_hi = _mm_add_epi32(z_lo, _mm_set1_epi32(4 * dz));
                z16s = _mm_packs_epi32(_mm_sub_epi32(_mm_srai_epi32(z_lo, k_zfrac), bias),
                                       _mm_sub_epi32(_mm_srai_epi32(z_hi, k_zfrac), bias));
                const __m128i zbs = _mm_xor_si128(zb, flip);
                if constexpr (ZMode == 1)
                    mask = _mm_andnot_si128(_mm_cmpgt_epi16(z16s, zbs), mask);
                else if constexpr (ZMode == 2)
                    mask = _mm_and_si128(_mm_cmpgt_epi16(zbs, z16s), mask);
            }

            __m128i out;
            if constexpr (Modulate || Fog || Blend)
            {
                Channels<L> ch = Channels<L>::of(tex);
                if constexpr (Modulate)
                {
                    ch.r = _mm_srli_epi16(_mm_mullo_epi16(ch.r, weight(lanes88(r, dr, lanes))), 8);
                    ch.g = _mm_srli_epi16(_mm_mullo_epi16(ch.g, weight(lanes88(g, dg, lanes))), 8);
                    ch.b = _mm_srli_epi16(_mm_mullo_epi16(ch.b, weight(lanes88(b, db, lanes))), 8);
                }
                if constexpr (Fog)
                {
                    const __m128i w = weight(lanes88(f, df, lanes));
                    ch.r = lerp(ch.r, fogc.r, w);
                    ch.g = lerp(ch.g, fogc.g, w);
                    ch.b = lerp(ch.b, fogc.b, w);
                }
                if constexpr (Blend)
                {
                    const Channels<L> d = Channels<L>::of(px);
                    const __m128i w = weight(lanes88(a, da, lanes));
                    ch.r = lerp(ch.r, d.r, w);
                    ch.g = lerp(ch.g, d.g, w);
                    ch.b = lerp(ch.b, d.b, w);
                }
                out = ch.pack();
            }
            else
                out = tex;

            const __m128i new_px = _mm_or_si128(_mm_and_si128(out, mask), _mm_andnot_si128(mask, px));
            __m128i new_z = zb;
            if constexpr (ZWrite)
                new_z = _mm_or_si128(_mm_and_si128(_mm_xor_si128(z16s, flip), mask), _mm_andnot_si128(mask, zb));
            if (m == 8)
            {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), new_px);
                if constexpr (ZWrite)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(zrow), new_z);
            }
            else
            {
                _mm_store_si128(reinterpret_cast<__m128i*>(old_px), new_px);
                if constexpr (ZWrite)
                    _mm_store_si128(reinterpret_cast<__m128i*>(old_z), new_z);
                for (int i = 0; i < m; ++i)
                {
                    reinterpret_cast<std::uint16_t*>(dst)[i] = old_px[i];
                    if constexpr (ZWrite)
                        zrow[i] = old_z[i];
                }
            }
            count += pixels_in(static_cast<std::uint32_t>(_mm_movemask_epi8(mask)));

            u += 8 * du;
            v += 8 * dv;
            z += 8 * dz;
            r += static_cast<std::uint32_t>(8 * dr8);
            g += static_cast<std::uint32_t>(8 * dg8);
            b += static_cast<std::uint32_t>(8 * db8);
            a += static_cast<std::uint32_t>(8 * da8);
            f += static_cast<std::uint32_t>(8 * df8);
            dst += 16;
            zrow += 8;
        }
        r16 += c.dr * len;
        g16 += c.dg * len;
        b16 += c.db * len;
        a16 += c.da * len;
        f16 += c.df * len;
        x += len;
    }
    return count;
}

template <int L, bool Mod, bool Fog, bool Blend> SpanFn pick_z(int zmode, bool zwrite)
{
    switch (zmode * 2 + (zwrite ? 1 : 0))
    {
    case 0: return &fused16<L, Mod, Fog, Blend, 0, false>;
    case 2: return &fused16<L, Mod, Fog, Blend, 1, false>;
    case 3: return &fused16<L, Mod, Fog, Blend, 1, true>;
    case 4: return &fused16<L, Mod, Fog, Blend, 2, false>;
    case 5: return &fused16<L, Mod, Fog, Blend, 2, true>;
    case 6: return &fused16<L, Mod, Fog, Blend, 3, false>;
    case 7: return &fused16<L, Mod, Fog, Blend, 3, true>;
    default: return nullptr;
    }
}

template <int L> SpanFn pick(bool modulate, bool fog, bool blend, int zmode, bool zwrite)
{
    const int k = (modulate ? 4 : 0) + (fog ? 2 : 0) + (blend ? 1 : 0);
    switch (k)
    {
    case 0: return pick_z<L, false, false, false>(zmode, zwrite);
    case 1: return pick_z<L, false, false, true>(zmode, zwrite);
    case 2: return pick_z<L, false, true, false>(zmode, zwrite);
    case 3: return pick_z<L, false, true, true>(zmode, zwrite);
    case 4: return pick_z<L, true, false, false>(zmode, zwrite);
    case 5: return pick_z<L, true, false, true>(zmode, zwrite);
    case 6: return pick_z<L, true, true, false>(zmode, zwrite);
    default: return pick_z<L, true, true, true>(zmode, zwrite);
    }
}
} // namespace

SpanFn fused_stage(PixelLayout target, int tex_layout, bool modulate, bool fog, BlendKind blend,
                   std::uint32_t zfunc, bool zwrite)
{
    if (tex_layout != static_cast<int>(target))
        return nullptr;
    if (blend != BK_NONE && blend != BK_SRCALPHA_INVSRCALPHA)
        return nullptr;
    int zmode;
    switch (zfunc)
    {
    case 0: zmode = 0; break;
    case CMP_LESSEQUAL: zmode = 1; break;
    case CMP_LESS: zmode = 2; break;
    case CMP_ALWAYS: zmode = 3; break;
    default: return nullptr;
    }
    const bool b = blend == BK_SRCALPHA_INVSRCALPHA;
    if (target == PixelLayout::RGB565)
        return pick<1>(modulate, fog, b, zmode, zwrite);
    if (target == PixelLayout::RGB555)
        return pick<2>(modulate, fog, b, zmode, zwrite);
    return nullptr;
}
#else
SpanFn fused_stage(PixelLayout, int, bool, bool, BlendKind, std::uint32_t, bool) { return nullptr; }
#endif
} // namespace plat::rs
