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
// ZMode: 0 no depth test, 1 less-equal, 2 less, 3 always (write only).
template <int L, bool Modulate, int ZMode, bool ZWrite> std::uint32_t fused16(SpanCtx& c)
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

    std::uint32_t u = c.u, v = c.v;
    const std::uint32_t du = static_cast<std::uint32_t>(c.du), dv = static_cast<std::uint32_t>(c.dv);
    std::int32_t z = c.z;
    const std::int32_t dz = c.dz;
    // Colours in 8.8 for the eight lanes of a group; a chunk restarts from the
    // exact value, so the coarser step costs no visible precision.
    auto step8 = [](std::int32_t d) {
        d >>= 8;
        return static_cast<short>(d > 32767 ? 32767 : (d < -32767 ? -32767 : d));
    };
    const short dr8 = step8(c.dr), dg8 = step8(c.dg), db8 = step8(c.db);
    const __m128i dr = _mm_set1_epi16(dr8), dg = _mm_set1_epi16(dg8), db = _mm_set1_epi16(db8);
    std::uint32_t r = static_cast<std::uint32_t>(c.r) >> 8, g = static_cast<std::uint32_t>(c.g) >> 8,
                  b = static_cast<std::uint32_t>(c.b) >> 8;

    std::uint8_t* dst = c.dst;
    std::uint16_t* zrow = c.zrow;
    std::uint32_t count = 0;
    for (int g0 = 0; g0 < n; g0 += 8)
    {
        const int m = n - g0 < 8 ? n - g0 : 8;
        // Texel addresses: x in the low half, y (already in the high half of
        // v) in the high half, then x * 2 + y * pitch in one multiply-add.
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
        if constexpr (Modulate)
        {
            const __m128i cr = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(r)), _mm_mullo_epi16(lanes, dr));
            const __m128i cg = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(g)), _mm_mullo_epi16(lanes, dg));
            const __m128i cb = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(b)), _mm_mullo_epi16(lanes, db));
            // 0..255 -> 0..256, so that full colour keeps the texel.
            auto widen = [](__m128i x) {
                x = _mm_srli_epi16(x, 8);
                return _mm_add_epi16(x, _mm_srli_epi16(x, 7));
            };
            const __m128i five = _mm_set1_epi16(31);
            __m128i tr, tg;
            if constexpr (L == 1)
            {
                tr = _mm_srli_epi16(tex, 11);
                tg = _mm_and_si128(_mm_srli_epi16(tex, 5), _mm_set1_epi16(63));
            }
            else
            {
                tr = _mm_and_si128(_mm_srli_epi16(tex, 10), five);
                tg = _mm_and_si128(_mm_srli_epi16(tex, 5), five);
            }
            const __m128i tb = _mm_and_si128(tex, five);
            const __m128i mr = _mm_srli_epi16(_mm_mullo_epi16(tr, widen(cr)), 8);
            const __m128i mg = _mm_srli_epi16(_mm_mullo_epi16(tg, widen(cg)), 8);
            const __m128i mb = _mm_srli_epi16(_mm_mullo_epi16(tb, widen(cb)), 8);
            out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(mr, L == 1 ? 11 : 10), _mm_slli_epi16(mg, 5)), mb);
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
        count += static_cast<std::uint32_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(mask)))) / 2;

        u += 8 * du;
        v += 8 * dv;
        z += 8 * dz;
        r += static_cast<std::uint32_t>(8 * dr8);
        g += static_cast<std::uint32_t>(8 * dg8);
        b += static_cast<std::uint32_t>(8 * db8);
        dst += 16;
        zrow += 8;
    }
    return count;
}

template <int L, bool Mod> SpanFn pick_z(int zmode, bool zwrite)
{
    switch (zmode * 2 + (zwrite ? 1 : 0))
    {
    case 0: return &fused16<L, Mod, 0, false>;
    case 2: return &fused16<L, Mod, 1, false>;
    case 3: return &fused16<L, Mod, 1, true>;
    case 4: return &fused16<L, Mod, 2, false>;
    case 5: return &fused16<L, Mod, 2, true>;
    case 6: return &fused16<L, Mod, 3, false>;
    case 7: return &fused16<L, Mod, 3, true>;
    default: return nullptr;
    }
}
} // namespace

SpanFn fused_stage(PixelLayout target, int tex_layout, bool modulate, std::uint32_t zfunc, bool zwrite)
{
    if (tex_layout != static_cast<int>(target))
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
    if (target == PixelLayout::RGB565)
        return modulate ? pick_z<1, true>(zmode, zwrite) : pick_z<1, false>(zmode, zwrite);
    if (target == PixelLayout::RGB555)
        return modulate ? pick_z<2, true>(zmode, zwrite) : pick_z<2, false>(zmode, zwrite);
    return nullptr;
}
#else
SpanFn fused_stage(PixelLayout, int, bool, std::uint32_t, bool) { return nullptr; }
#endif
} // namespace plat::rs
