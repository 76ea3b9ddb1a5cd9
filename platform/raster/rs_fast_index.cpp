// The 8-bit modes' common span: an indexed texture copied onto an indexed
// target, its texels' indexes kept as they are, with the colour key and the
// depth test. Eight pixels at a time in SSE2, with the perspective walk of
// the 16-bit fused loops (rs_fused.h), so that the texels are the ones the
// one-pixel loop (index_stage) picks.
#include "platform/raster/rs_fused.h"

namespace plat::rs
{
#if defined(__SSE2__)
namespace
{
using namespace fused;

// Eight texel indexes at the byte offsets of two vectors of four, one in
// each 16-bit lane.
inline __m128i gather_bytes(const std::uint8_t* base, __m128i lo, __m128i hi)
{
    alignas(16) std::int32_t off[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(off), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(off + 4), hi);
    return _mm_setr_epi16(base[off[0]], base[off[1]], base[off[2]], base[off[3]], base[off[4]],
                          base[off[5]], base[off[6]], base[off[7]]);
}

// The first m (1..8) pixels at p, one in each 16-bit lane; a whole group of
// eight in one load.
inline __m128i load_pixels(const std::uint8_t* p, int m, bool whole)
{
    if (whole)
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                 _mm_setzero_si128());
    alignas(16) std::uint16_t v[8] = {};
    for (int i = 0; i < m; ++i)
        v[i] = p[i];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
}

template <bool ZWrite>
inline void store_pixels(std::uint8_t* dst, std::uint16_t* zrow, __m128i px, __m128i z, bool whole,
                         int m)
{
    const __m128i bytes = _mm_packus_epi16(px, px);
    if (whole)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
        if constexpr (ZWrite) _mm_storeu_si128(reinterpret_cast<__m128i*>(zrow), z);
        return;
    }
    alignas(16) std::uint8_t out_px[16];
    alignas(16) std::uint16_t out_z[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(out_px), bytes);
    if constexpr (ZWrite) _mm_store_si128(reinterpret_cast<__m128i*>(out_z), z);
    for (int i = 0; i < m; ++i)
    {
        dst[i] = out_px[i];
        if constexpr (ZWrite) zrow[i] = out_z[i];
    }
}

// ZMode as the fused loops': 0 no depth test, 1 less-equal, 2 less, 3 always.
template <int ZMode, bool ZWrite> std::uint32_t index16(SpanCtx& c, Persp& pe)
{
    const int n = c.n;
    const TexInfo& t = *c.tex;
    const std::uint8_t* const base = t.base;
    const __m128i x_mask = _mm_set1_epi32(static_cast<int>(t.wmask));
    const __m128i y_mask = _mm_set1_epi32(static_cast<int>(t.hmask << 16));
    const __m128i madd = _mm_set1_epi32((t.pitch << 16) | 1);
    const __m128i key = _mm_set1_epi16(static_cast<short>(t.key));
    const __m128i key_on = _mm_set1_epi16(t.key <= 0xFFu ? -1 : 0);
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);

    const std::int32_t z = c.z, dz = c.dz;
    __m128i z_lo =
        _mm_setr_epi32(z, fix_add(z, dz), fix_add(z, fix_mul(dz, 2)), fix_add(z, fix_mul(dz, 3)));
    const __m128i dz4 = _mm_set1_epi32(fix_mul(dz, 4)), dz8 = _mm_set1_epi32(fix_mul(dz, 8));

    std::uint8_t* dst = c.dst;
    std::uint16_t* zrow = c.zrow;
    const int room = c.room;
    std::uint32_t count = 0;
    Walk w = walk_of(pe);
    __m128 uv0 = walk_start(pe), uv1 = uv0;
    int len = n < k_chunk ? n : k_chunk;
    bool last = len >= n;
    if (n > k_short_span) uv1 = walk_advance(w, last ? len - 1 : len);
    for (int x = 0; x < n;)
    {
        __m128i st, sp;
        if (n <= k_short_span)
            fix_short(pe, t, uv0, st, sp);
        else
            fix_pair(t, pe.half, uv0,
                     _mm_mul_ps(_mm_sub_ps(uv1, uv0), _mm_set1_ps(k_rcp[last ? len - 1 : len])), st,
                     sp);
        const auto u = static_cast<std::uint32_t>(_mm_cvtsi128_si32(st)),
                   v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(st, 4)));
        const auto du = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sp)),
                   dv = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sp, 4)));
        int next_len = 0;
        bool next_last = true;
        __m128 nuv1 = uv1;
        if (!last)
        {
            next_len = n - x - len < k_chunk ? n - x - len : k_chunk;
            next_last = x + len + next_len >= n;
            nuv1 = walk_advance(w, next_last ? next_len - 1 : next_len);
        }
        __m128i u_lo = _mm_setr_epi32(static_cast<int>(u), static_cast<int>(u + du),
                                      static_cast<int>(u + 2 * du), static_cast<int>(u + 3 * du));
        __m128i v_lo = _mm_setr_epi32(static_cast<int>(v), static_cast<int>(v + dv),
                                      static_cast<int>(v + 2 * dv), static_cast<int>(v + 3 * dv));
        const __m128i du4 = _mm_set1_epi32(static_cast<int>(4 * du)),
                      dv4 = _mm_set1_epi32(static_cast<int>(4 * dv));
        for (int g0 = 0; g0 < len; g0 += 8)
        {
            const int m = len - g0 < 8 ? len - g0 : 8;
            // x in the low half, y (already in the high half of v) in the
            // high half, then x + y * pitch in one multiply-add.
            const __m128i u_hi = _mm_add_epi32(u_lo, du4);
            const __m128i v_hi = _mm_add_epi32(v_lo, dv4);
            const __m128i a_lo =
                _mm_madd_epi16(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(u_lo, 16), x_mask),
                                            _mm_and_si128(v_lo, y_mask)),
                               madd);
            const __m128i a_hi =
                _mm_madd_epi16(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(u_hi, 16), x_mask),
                                            _mm_and_si128(v_hi, y_mask)),
                               madd);
            // Lanes past the end still address texels inside the texture.
            const __m128i tex = gather_bytes(base, a_lo, a_hi);
            // A short group inside the row is read and written whole, with
            // the lanes past the span's end written back unchanged.
            const bool whole = m == 8 || x + g0 + 8 <= room;
            const __m128i px = load_pixels(dst, m, whole);
            __m128i zb = _mm_setzero_si128();
            if constexpr (ZMode != 0)
                zb = whole ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow))
                           : load_partial(zrow, m);

            __m128i mask = _mm_cmplt_epi16(lanes, _mm_set1_epi16(static_cast<short>(m)));
            mask = _mm_andnot_si128(_mm_and_si128(_mm_cmpeq_epi16(tex, key), key_on), mask);
            __m128i z16s = _mm_setzero_si128();
            if constexpr (ZMode != 0)
            {
                const __m128i z_hi = _mm_add_epi32(z_lo, dz4);
                z16s = _mm_packs_epi32(_mm_sub_epi32(_mm_srai_epi32(z_lo, k_zfrac), bias),
                                       _mm_sub_epi32(_mm_srai_epi32(z_hi, k_zfrac), bias));
                const __m128i zbs = _mm_xor_si128(zb, flip);
                if constexpr (ZMode == 1)
                    mask = _mm_andnot_si128(_mm_cmpgt_epi16(z16s, zbs), mask);
                else if constexpr (ZMode == 2)
                    mask = _mm_and_si128(_mm_cmpgt_epi16(zbs, z16s), mask);
            }
            const __m128i new_px =
                _mm_or_si128(_mm_and_si128(tex, mask), _mm_andnot_si128(mask, px));
            __m128i new_z = zb;
            if constexpr (ZWrite)
                new_z = _mm_or_si128(_mm_and_si128(_mm_xor_si128(z16s, flip), mask),
                                     _mm_andnot_si128(mask, zb));
            store_pixels<ZWrite>(dst, zrow, new_px, new_z, whole, m);
            count += pixels_in(static_cast<std::uint32_t>(_mm_movemask_epi8(mask)));

            u_lo = _mm_add_epi32(u_hi, du4);
            v_lo = _mm_add_epi32(v_hi, dv4);
            if constexpr (ZMode != 0) z_lo = _mm_add_epi32(z_lo, dz8);
            dst += 8;
            if constexpr (ZMode != 0) zrow += 8;
        }
        x += len;
        uv0 = uv1;
        uv1 = nuv1;
        len = next_len;
        last = next_last;
    }
    return count;
}

template <int ZMode> SpanFn index16_for(bool zwrite)
{
    return zwrite ? &index16<ZMode, true> : &index16<ZMode, false>;
}
} // namespace

SpanFn index_fused_stage(std::uint32_t zfunc, bool zwrite)
{
    switch (zmode_of(zfunc))
    {
    case 0:
        return &index16<0, false>;
    case 1:
        return index16_for<1>(zwrite);
    case 2:
        return index16_for<2>(zwrite);
    case 3:
        return index16_for<3>(zwrite);
    default:
        return nullptr;
    }
}
#else
SpanFn index_fused_stage(std::uint32_t, bool)
{
    return nullptr;
}
#endif
} // namespace plat::rs
