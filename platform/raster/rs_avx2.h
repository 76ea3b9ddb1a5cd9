// The fused 16-bit span loops of rs_fused.h and rs_fast_plain.cpp again for
// processors with AVX2: sixteen pixels (one perspective chunk) at a time. The
// build targets every x86-64 processor, so only the functions in this header
// carry the AVX2 target, and the device calls them only once it has asked the
// processor (rs_simd.cpp). Every value comes from the same integer operations
// as in the SSE2 loops, and the perspective walk from the same float calls in
// the same order (the target has no fused multiply-add to contract them), so
// both draw the same pixels to the bit. Internal to raster/.
#pragma once
#include "platform/raster/rs_fused.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define RS_HAVE_AVX2 1
#include <immintrin.h>

#include <cstddef>
#include <cstring>

#define RS_AVX2 __attribute__((target("avx2,popcnt")))
#define RS_AVX2_INLINE __attribute__((target("avx2,popcnt"), always_inline)) inline

namespace plat::rs::avx2
{
// 32-bit values of sixteen pixels in two vectors: pixels 0-3 and 8-11 in
// `lo`, 4-7 and 12-15 in `hi`, so that packing the two (which works within
// each 128-bit half) gives sixteen 16-bit lanes in pixel order.
struct Lanes32
{
    __m256i lo, hi;
};

// start + pixel x step for the sixteen pixels, wrapping as fix_add does.
RS_AVX2_INLINE Lanes32 lanes32(std::uint32_t start, std::uint32_t step)
{
    const __m256i idx = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
    Lanes32 l;
    l.lo = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(start)),
                            _mm256_mullo_epi32(idx, _mm256_set1_epi32(static_cast<int>(step))));
    l.hi = _mm256_add_epi32(l.lo, _mm256_set1_epi32(static_cast<int>(4u * step)));
    return l;
}

RS_AVX2_INLINE void step(Lanes32& l, __m256i d)
{
    l.lo = _mm256_add_epi32(l.lo, d);
    l.hi = _mm256_add_epi32(l.hi, d);
}

// Channels of sixteen 16-bit pixels widened to 8 bits (see fused::Channels).
struct Channels
{
    __m256i r, g, b;
};

// The bit masks of the 16-bit layouts and of the depth order. The textured
// loop takes them from memory set up once a triangle: built where they are
// used, they would be built again for every span.
struct Masks
{
    __m256i m31, m63, mf8, mfc, flip, bias;
};

RS_AVX2_INLINE Masks masks()
{
    return Masks{_mm256_set1_epi16(31),
                 _mm256_set1_epi16(63),
                 _mm256_set1_epi16(0xF8),
                 _mm256_set1_epi16(0xFC),
                 _mm256_set1_epi16(static_cast<short>(0x8000)),
                 _mm256_set1_epi32(32768)};
}

RS_AVX2_INLINE __m256i widen5(__m256i x)
{
    return _mm256_or_si256(_mm256_slli_epi16(x, 3), _mm256_srli_epi16(x, 2));
}
RS_AVX2_INLINE __m256i widen6(__m256i x)
{
    return _mm256_or_si256(_mm256_slli_epi16(x, 2), _mm256_srli_epi16(x, 4));
}

template <int L> RS_AVX2_INLINE __m256i red(__m256i px, const Masks& k)
{
    if constexpr (L == 1)
        return widen5(_mm256_srli_epi16(px, 11));
    else
        return widen5(_mm256_and_si256(_mm256_srli_epi16(px, 10), k.m31));
}
template <int L> RS_AVX2_INLINE __m256i green(__m256i px, const Masks& k)
{
    if constexpr (L == 1)
        return widen6(_mm256_and_si256(_mm256_srli_epi16(px, 5), k.m63));
    else
        return widen5(_mm256_and_si256(_mm256_srli_epi16(px, 5), k.m31));
}
RS_AVX2_INLINE __m256i blue(__m256i px, const Masks& k)
{
    return widen5(_mm256_and_si256(px, k.m31));
}

template <int L> RS_AVX2_INLINE Channels channels(__m256i px, const Masks& k)
{
    return Channels{red<L>(px, k), green<L>(px, k), blue(px, k)};
}

template <int L> RS_AVX2_INLINE __m256i pack(const Channels& c, const Masks& k)
{
    if constexpr (L == 1)
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(c.r, k.mf8), 8),
                                               _mm256_slli_epi16(_mm256_and_si256(c.g, k.mfc), 3)),
                               _mm256_srli_epi16(c.b, 3));
    else
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(c.r, k.mf8), 7),
                                               _mm256_slli_epi16(_mm256_and_si256(c.g, k.mf8), 2)),
                               _mm256_srli_epi16(c.b, 3));
}

// 8.8 lanes -> weights 0..256.
RS_AVX2_INLINE __m256i weight(__m256i x)
{
    x = _mm256_srli_epi16(x, 8);
    return _mm256_add_epi16(x, _mm256_srli_epi16(x, 7));
}
// 0..255 -> 0..256.
RS_AVX2_INLINE __m256i widen(__m256i x)
{
    return _mm256_add_epi16(x, _mm256_srli_epi16(x, 7));
}
// a * w + b * (256 - w), per lane, for channel values below 256.
RS_AVX2_INLINE __m256i lerp(__m256i a, __m256i b, __m256i w)
{
    const __m256i iw = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, w), _mm256_mullo_epi16(b, iw)),
                             8);
}

// The integer parts (0..255) of 16.16 values as sixteen 16-bit lanes.
RS_AVX2_INLINE __m256i int_part(const Lanes32& l)
{
    return _mm256_packs_epi32(_mm256_srai_epi32(l.lo, 16), _mm256_srai_epi32(l.hi, 16));
}

// The depths of the sixteen lanes, biased into signed 16-bit order.
RS_AVX2_INLINE __m256i depth(const Lanes32& z, const Masks& k)
{
    const __m256i bias = k.bias;
    return _mm256_packs_epi32(_mm256_sub_epi32(_mm256_srai_epi32(z.lo, k_zfrac), bias),
                              _mm256_sub_epi32(_mm256_srai_epi32(z.hi, k_zfrac), bias));
}

RS_AVX2_INLINE short texel(const std::uint8_t* base, std::uint32_t off)
{
    short v;
    std::memcpy(&v, base + off, 2);
    return v;
}
RS_AVX2_INLINE int texel_pair(const std::uint8_t* base, std::uint32_t off)
{
    int v;
    std::memcpy(&v, base + off, 4);
    return v;
}

// The byte offsets (never negative) of two vectors, stored for the loads.
// The empty asm keeps them in memory: taken back out lane by lane from the
// registers they would cost two instructions each.
RS_AVX2_INLINE void offsets(std::uint32_t* o, __m256i lo, __m256i hi)
{
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(o + 8), hi);
    __asm__("" : "+m"(*reinterpret_cast<std::uint32_t(*)[16]>(o)));
}

// Sixteen 16-bit texels at the byte offsets of two vectors in Lanes32 order,
// in pixel order. Separate loads: a gather instruction is no faster than
// them on many processors.
RS_AVX2_INLINE __m128i gather8(const std::uint8_t* base, const std::uint32_t* o)
{
    __m128i v = _mm_cvtsi32_si128(static_cast<unsigned short>(texel(base, o[0])));
    v = _mm_insert_epi16(v, texel(base, o[1]), 1);
    v = _mm_insert_epi16(v, texel(base, o[2]), 2);
    v = _mm_insert_epi16(v, texel(base, o[3]), 3);
    v = _mm_insert_epi16(v, texel(base, o[8]), 4);
    v = _mm_insert_epi16(v, texel(base, o[9]), 5);
    v = _mm_insert_epi16(v, texel(base, o[10]), 6);
    return _mm_insert_epi16(v, texel(base, o[11]), 7);
}

// The first `m` pixels' texels are loaded: with eight or fewer the upper
// half is left zero (the lanes past a span's end are never drawn).
RS_AVX2_INLINE __m256i gather(const std::uint8_t* base, __m256i lo, __m256i hi, int m)
{
    alignas(32) std::uint32_t o[16];
    offsets(o, lo, hi);
    // Pixels 0-3 and 8-11 sit at o[0..7], pixels 4-7 and 12-15 at o[8..15].
    const __m256i first = _mm256_zextsi128_si256(gather8(base, o));
    if (m <= 8) return first;
    return _mm256_inserti128_si256(first, gather8(base, o + 4), 1);
}

RS_AVX2_INLINE __m128i pairs4(const std::uint8_t* base, const std::uint32_t* o)
{
    __m128i v = _mm_cvtsi32_si128(texel_pair(base, o[0]));
    v = _mm_insert_epi32(v, texel_pair(base, o[1]), 1);
    v = _mm_insert_epi32(v, texel_pair(base, o[2]), 2);
    return _mm_insert_epi32(v, texel_pair(base, o[3]), 3);
}

// Two texels side by side at each offset: the one there in `left`, the next
// one in the row in `right`, from one 32-bit load each.
// As gather, only the first `m` pixels' pairs are loaded.
RS_AVX2_INLINE void gather_pairs(const std::uint8_t* base, __m256i lo, __m256i hi, int m,
                                 __m256i& left, __m256i& right)
{
    alignas(32) std::uint32_t o[16];
    offsets(o, lo, hi);
    __m256i p0 = _mm256_zextsi128_si256(pairs4(base, o));
    __m256i p1 = _mm256_zextsi128_si256(pairs4(base, o + 8));
    if (m > 8)
    {
        p0 = _mm256_inserti128_si256(p0, pairs4(base, o + 4), 1);
        p1 = _mm256_inserti128_si256(p1, pairs4(base, o + 12), 1);
    }
    left = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(p0, 16), 16),
                              _mm256_srai_epi32(_mm256_slli_epi32(p1, 16), 16));
    right = _mm256_packs_epi32(_mm256_srai_epi32(p0, 16), _mm256_srai_epi32(p1, 16));
}

// The first m (1..15) 16-bit values at p, the rest zero, without reading
// past them (a row's end may be the buffer's).
RS_AVX2_INLINE __m256i load_partial(const std::uint16_t* p, int m)
{
    __m128i lo, hi = _mm_setzero_si128();
    if (m >= 8)
    {
        lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (m > 8) hi = fused::load_partial(p + 8, m - 8);
    }
    else
        lo = fused::load_partial(p, m);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Writes a group's merged pixels (and depths): sixteen in one store each, a
// short group at the row's end lane by lane.
template <bool ZWrite>
RS_AVX2_INLINE void store_group(std::uint8_t* dst, std::uint16_t* zrow, __m256i px, __m256i z,
                                bool whole, int m)
{
    if (whole)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), px);
        if constexpr (ZWrite) _mm256_storeu_si256(reinterpret_cast<__m256i*>(zrow), z);
        return;
    }
    alignas(32) std::uint16_t out_px[16], out_z[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(out_px), px);
    if constexpr (ZWrite) _mm256_store_si256(reinterpret_cast<__m256i*>(out_z), z);
    for (int i = 0; i < m; ++i)
    {
        reinterpret_cast<std::uint16_t*>(dst)[i] = out_px[i];
        if constexpr (ZWrite) zrow[i] = out_z[i];
    }
}

// Pixels drawn: each 16-bit lane sets two bits of the byte mask.
RS_AVX2_INLINE std::uint32_t pixels_in(__m256i mask)
{
    return static_cast<std::uint32_t>(
        __builtin_popcount(static_cast<std::uint32_t>(_mm256_movemask_epi8(mask)) & 0x55555555u));
}

// The depth test of ZMode (see fused16) on the lanes of `mask`.
template <int ZMode>
RS_AVX2_INLINE __m256i depth_test(__m256i mask, __m256i z16s, __m256i zb, const Masks& k)
{
    const __m256i zbs = _mm256_xor_si256(zb, k.flip);
    if constexpr (ZMode == 1)
        return _mm256_andnot_si256(_mm256_cmpgt_epi16(z16s, zbs), mask);
    else if constexpr (ZMode == 2)
        return _mm256_and_si256(_mm256_cmpgt_epi16(zbs, z16s), mask);
    else
        return mask;
}

// The rows of a triangle's spans lie a pitch apart, so the target and depth
// lines of the span after next are asked for while this one is drawn: they
// are rarely in the nearest caches (the two buffers exceed them), and their
// loads would otherwise stall each span. Past the batch the step between its
// last two spans guesses the next row; a prefetch of a wrong guess is harmless.
RS_AVX2_INLINE void prefetch_span(const std::uint8_t* dst, const std::uint16_t* zrow, int n, bool z)
{
    _mm_prefetch(reinterpret_cast<const char*>(dst), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(dst + 2 * n - 2), _MM_HINT_T0);
    if (z)
    {
        _mm_prefetch(reinterpret_cast<const char*>(zrow), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(zrow + n - 1), _MM_HINT_T0);
    }
}

RS_AVX2_INLINE void prefetch_next(const SpanCtx* c, int i, int count, bool z)
{
    constexpr int ahead = 2;
    if (i + ahead < count)
        prefetch_span(c[i + ahead].dst, c[i + ahead].zrow, c[i + ahead].n, z);
    else if (count >= 2)
    {
        const std::ptrdiff_t dd = c[count - 1].dst - c[count - 2].dst;
        const std::ptrdiff_t dz = c[count - 1].zrow - c[count - 2].zrow;
        const int k = i + ahead - (count - 1);
        prefetch_span(c[count - 1].dst + k * dd, c[count - 1].zrow + k * dz, c[count - 1].n, z);
    }
}

// What the textured loop keeps for every span of a triangle: the texture's
// and the draw's constants and the steps along x, which its spans share.
struct TexConsts
{
    const std::uint8_t* base;
    __m256i x_mask, y_mask, madd, key, key_on;
    Channels fogc;
    __m256i dz_lanes, dz4, dz16; // lane x dz (Lanes32 order), 4 dz, 16 dz
    __m256i lr, lg, lb, la, lf;  // lane x the 8.8 steps of colour, alpha, fog
    Masks mk;
};

// Not inlined, so that the loop reads the constants from memory rather than
// building them again span by span. Most triangles are a few spans, so only
// the steps the loop reads are made.
template <bool Modulate, bool Fog, int Blend, bool Depth>
__attribute__((target("avx2,popcnt"), noinline)) TexConsts tex_consts(const SpanCtx& c)
{
    const TexInfo& t = *c.tex;
    const std::uint32_t fog = c.pc->fog_rgb;
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    TexConsts k;
    k.base = t.base;
    k.x_mask = _mm256_set1_epi32(static_cast<int>(t.wmask));
    k.y_mask = _mm256_set1_epi32(static_cast<int>(t.hmask << 16));
    k.madd = _mm256_set1_epi32((t.pitch << 16) | 2);
    k.key = _mm256_set1_epi16(static_cast<short>(t.key));
    k.key_on = _mm256_set1_epi16(t.key <= 0xFFFFu ? -1 : 0);
    const __m256i zero = _mm256_setzero_si256();
    k.fogc = Channels{zero, zero, zero};
    k.dz_lanes = k.dz4 = k.dz16 = k.lr = k.lg = k.lb = k.la = k.lf = zero;
    if constexpr (Fog)
        k.fogc = Channels{_mm256_set1_epi16(static_cast<short>(fog >> 16 & 255)),
                          _mm256_set1_epi16(static_cast<short>(fog >> 8 & 255)),
                          _mm256_set1_epi16(static_cast<short>(fog & 255))};
    if constexpr (Depth)
    {
        const Lanes32 dz = lanes32(0, static_cast<std::uint32_t>(c.dz));
        k.dz_lanes = dz.lo;
        k.dz4 = _mm256_sub_epi32(dz.hi, dz.lo);
        k.dz16 = _mm256_set1_epi32(fix_mul(c.dz, k_chunk));
    }
    if constexpr (Modulate)
    {
        k.lr = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.dr)));
        k.lg = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.dg)));
        k.lb = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.db)));
    }
    if constexpr (Blend) k.la = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.da)));
    if constexpr (Fog) k.lf = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.df)));
    k.mk = masks();
    return k;
}

// An 8.8 interpolant for sixteen lanes from its lane x step products.
RS_AVX2_INLINE __m256i lanes88(std::uint32_t start, __m256i lane_steps)
{
    return _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(start)), lane_steps);
}

// lanes32 of lane 0 of a start and of a step.
RS_AVX2_INLINE Lanes32 lanes32_of(__m128i start, __m128i steps)
{
    const __m256i idx = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
    const __m256i st = _mm256_broadcastd_epi32(steps);
    Lanes32 l;
    l.lo = _mm256_add_epi32(_mm256_broadcastd_epi32(start), _mm256_mullo_epi32(idx, st));
    l.hi = _mm256_add_epi32(l.lo, _mm256_slli_epi32(st, 2));
    return l;
}

// One span of the textured loop: what fused::fused16 draws, sixteen pixels
// (one perspective chunk) at a time.
template <int L, bool Bilinear, bool Modulate, bool Fog, int Blend, int ZMode, bool ZWrite>
RS_AVX2_INLINE std::uint32_t fused_span(SpanCtx& c, Persp& pe, const TexConsts& k)
{
    const int n = c.n;
    const std::uint8_t* const base = k.base;
    const Masks& mk = k.mk;
    const __m256i x_mask = k.x_mask, y_mask = k.y_mask, madd = k.madd;
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);

    Lanes32 z;
    z.lo = _mm256_add_epi32(_mm256_set1_epi32(c.z), k.dz_lanes);
    z.hi = _mm256_add_epi32(z.lo, k.dz4);
    std::int32_t r16 = c.r, g16 = c.g, b16 = c.b, a16 = c.a, f16 = c.f;

    std::uint8_t* dst = c.dst;
    std::uint16_t* zrow = c.zrow;
    const int room = c.room;
    std::uint32_t count = 0;
    // As in fused::fused16: the next chunk's divide starts before this
    // chunk's pixels.
    const TexInfo& t = *c.tex;
    fused::Walk w = fused::walk_of(pe);
    __m128 uv0 = fused::walk_start(pe), uv1 = uv0;
    int len = n < k_chunk ? n : k_chunk;
    bool last = len >= n;
    if (n > k_short_span) uv1 = fused::walk_advance(w, last ? len - 1 : len);
    for (int x = 0; x < n;)
    {
        __m128i st, sp;
        if (n <= k_short_span)
            fused::fix_short(pe, t, uv0, st, sp);
        else
            fused::fix_pair(
                t, pe.half, uv0,
                _mm_mul_ps(_mm_sub_ps(uv1, uv0), _mm_set1_ps(k_rcp[last ? len - 1 : len])), st, sp);
        int next_len = 0;
        bool next_last = true;
        __m128 nuv1 = uv1;
        if (!last)
        {
            next_len = n - x - len < k_chunk ? n - x - len : k_chunk;
            next_last = x + len + next_len >= n;
            nuv1 = fused::walk_advance(w, next_last ? next_len - 1 : next_len);
        }
        const Lanes32 ul = lanes32_of(st, sp);
        const Lanes32 vl = lanes32_of(_mm_srli_si128(st, 4), _mm_srli_si128(sp, 4));
        const int m = len;

        // Texel addresses as in fused::fused16: x * 2 + y * pitch in one
        // multiply-add; lanes past the end still address texels inside.
        const __m256i x0_lo = _mm256_and_si256(_mm256_srli_epi32(ul.lo, 16), x_mask);
        const __m256i x0_hi = _mm256_and_si256(_mm256_srli_epi32(ul.hi, 16), x_mask);
        const __m256i y0_lo = _mm256_and_si256(vl.lo, y_mask);
        const __m256i y0_hi = _mm256_and_si256(vl.hi, y_mask);
        const __m256i a_lo = _mm256_madd_epi16(_mm256_or_si256(x0_lo, y0_lo), madd);
        const __m256i a_hi = _mm256_madd_epi16(_mm256_or_si256(x0_hi, y0_hi), madd);
        __m256i tex;
        Channels filtered{};
        if constexpr (!Bilinear)
            tex = gather(base, a_lo, a_hi, m);
        else
        {
            const __m256i one = _mm256_set1_epi32(1);
            const __m256i x1_lo = _mm256_and_si256(_mm256_add_epi32(x0_lo, one), x_mask);
            const __m256i x1_hi = _mm256_and_si256(_mm256_add_epi32(x0_hi, one), x_mask);
            const __m256i down = _mm256_set1_epi32(0x10000);
            const __m256i y1_lo = _mm256_and_si256(_mm256_add_epi32(vl.lo, down), y_mask);
            const __m256i y1_hi = _mm256_and_si256(_mm256_add_epi32(vl.hi, down), y_mask);
            __m256i t00, t10, t01, t11;
            const __m256i b_lo = _mm256_madd_epi16(_mm256_or_si256(x0_lo, y1_lo), madd);
            const __m256i b_hi = _mm256_madd_epi16(_mm256_or_si256(x0_hi, y1_hi), madd);
            const __m256i wraps = _mm256_or_si256(_mm256_cmpeq_epi32(x0_lo, x_mask),
                                                  _mm256_cmpeq_epi32(x0_hi, x_mask));
            if (_mm256_testz_si256(wraps, wraps))
            {
                gather_pairs(base, a_lo, a_hi, m, t00, t10);
                gather_pairs(base, b_lo, b_hi, m, t01, t11);
            }
            else
            {
                t00 = gather(base, a_lo, a_hi, m);
                t10 = gather(base, _mm256_madd_epi16(_mm256_or_si256(x1_lo, y0_lo), madd),
                             _mm256_madd_epi16(_mm256_or_si256(x1_hi, y0_hi), madd), m);
                t01 = gather(base, b_lo, b_hi, m);
                t11 = gather(base, _mm256_madd_epi16(_mm256_or_si256(x1_lo, y1_lo), madd),
                             _mm256_madd_epi16(_mm256_or_si256(x1_hi, y1_hi), madd), m);
            }
            const __m256i byte = _mm256_set1_epi32(0xFF);
            const __m256i fx =
                _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(ul.lo, 8), byte),
                                   _mm256_and_si256(_mm256_srli_epi32(ul.hi, 8), byte));
            const __m256i fy =
                _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(vl.lo, 8), byte),
                                   _mm256_and_si256(_mm256_srli_epi32(vl.hi, 8), byte));
            const __m256i half127 = _mm256_set1_epi16(127);
            const __m256i kx = _mm256_cmpgt_epi16(fx, half127),
                          ky = _mm256_cmpgt_epi16(fy, half127);
            const __m256i top = _mm256_blendv_epi8(t00, t10, kx);
            const __m256i bottom = _mm256_blendv_epi8(t01, t11, kx);
            tex = _mm256_blendv_epi8(top, bottom, ky);
            // Channel by channel, so that few values are live at once.
            filtered.r = lerp(lerp(red<L>(t11, mk), red<L>(t01, mk), fx),
                              lerp(red<L>(t10, mk), red<L>(t00, mk), fx), fy);
            filtered.g = lerp(lerp(green<L>(t11, mk), green<L>(t01, mk), fx),
                              lerp(green<L>(t10, mk), green<L>(t00, mk), fx), fy);
            filtered.b = lerp(lerp(blue(t11, mk), blue(t01, mk), fx),
                              lerp(blue(t10, mk), blue(t00, mk), fx), fy);
        }

        // A short group inside the row is read and written whole, with the
        // lanes past the span's end written back unchanged.
        // Eight pixels or fewer take half the width: half as often across
        // a cache line, and more of them inside the row.
        const bool narrow = m <= 8;
        const bool whole = m == k_chunk || x + (narrow ? 8 : k_chunk) <= room;
        __m256i px, zb = _mm256_setzero_si256();
        if (whole && narrow)
        {
            px = _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)));
            if constexpr (ZMode != 0)
                zb =
                    _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow)));
        }
        else if (whole)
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

        __m256i mask = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(m)), lanes);
        mask =
            _mm256_andnot_si256(_mm256_and_si256(_mm256_cmpeq_epi16(tex, k.key), k.key_on), mask);
        __m256i z16s = _mm256_setzero_si256();
        if constexpr (ZMode != 0)
        {
            z16s = depth(z, mk);
            mask = depth_test<ZMode>(mask, z16s, zb, mk);
        }

        __m256i out;
        if constexpr (Bilinear || Modulate || Fog || Blend)
        {
            Channels ch = Bilinear ? filtered : channels<L>(tex, mk);
            const std::uint32_t r = static_cast<std::uint32_t>(r16) >> 8,
                                g = static_cast<std::uint32_t>(g16) >> 8,
                                b = static_cast<std::uint32_t>(b16) >> 8;
            if constexpr (Modulate)
            {
                ch.r = _mm256_srli_epi16(_mm256_mullo_epi16(ch.r, weight(lanes88(r, k.lr))), 8);
                ch.g = _mm256_srli_epi16(_mm256_mullo_epi16(ch.g, weight(lanes88(g, k.lg))), 8);
                ch.b = _mm256_srli_epi16(_mm256_mullo_epi16(ch.b, weight(lanes88(b, k.lb))), 8);
            }
            if constexpr (Fog)
            {
                const __m256i wf = weight(lanes88(static_cast<std::uint32_t>(f16) >> 8, k.lf));
                ch.r = lerp(ch.r, k.fogc.r, wf);
                ch.g = lerp(ch.g, k.fogc.g, wf);
                ch.b = lerp(ch.b, k.fogc.b, wf);
            }
            if constexpr (Blend == k_blend_over)
            {
                const Channels d = channels<L>(px, mk);
                const __m256i wa = weight(lanes88(static_cast<std::uint32_t>(a16) >> 8, k.la));
                ch.r = lerp(ch.r, d.r, wa);
                ch.g = lerp(ch.g, d.g, wa);
                ch.b = lerp(ch.b, d.b, wa);
            }
            else if constexpr (Blend == k_blend_add)
            {
                // The source scaled by its alpha, added to the target and held at
                // 255 per channel: products stay below 65536, so 16 bits hold them.
                const Channels d = channels<L>(px, mk);
                const __m256i wa = weight(lanes88(static_cast<std::uint32_t>(a16) >> 8, k.la));
                const __m256i top = _mm256_set1_epi16(255);
                ch.r = _mm256_min_epi16(
                    _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(ch.r, wa), 8), d.r), top);
                ch.g = _mm256_min_epi16(
                    _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(ch.g, wa), 8), d.g), top);
                ch.b = _mm256_min_epi16(
                    _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(ch.b, wa), 8), d.b), top);
            }
            out = pack<L>(ch, mk);
        }
        else
            out = tex;

        const __m256i new_px = _mm256_blendv_epi8(px, out, mask);
        __m256i new_z = zb;
        if constexpr (ZWrite) new_z = _mm256_blendv_epi8(zb, _mm256_xor_si256(z16s, mk.flip), mask);
        if (whole && narrow)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(new_px));
            if constexpr (ZWrite)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(zrow), _mm256_castsi256_si128(new_z));
        }
        else
            store_group<ZWrite>(dst, zrow, new_px, new_z, whole, m);
        count += pixels_in(mask);

        if constexpr (ZMode != 0) step(z, k.dz16);
        dst += 2 * k_chunk;
        if constexpr (ZMode != 0) zrow += k_chunk;
        r16 = fix_add(r16, fix_mul(c.dr, len));
        g16 = fix_add(g16, fix_mul(c.dg, len));
        b16 = fix_add(b16, fix_mul(c.db, len));
        a16 = fix_add(a16, fix_mul(c.da, len));
        f16 = fix_add(f16, fix_mul(c.df, len));
        x += len;
        uv0 = uv1;
        uv1 = nuv1;
        len = next_len;
        last = next_last;
    }
    return count;
}

// A triangle's spans in row order, its constants set up once.
template <int L, bool Bilinear, bool Modulate, bool Fog, int Blend, int ZMode, bool ZWrite>
RS_AVX2 std::uint32_t fused16(SpanCtx* c, Persp* pe, int count)
{
    const TexConsts k = tex_consts<Modulate, Fog, Blend, ZMode != 0>(c[0]);
    std::uint32_t drawn = 0;
    for (int i = 0; i < count; ++i)
    {
        prefetch_next(c, i, count, ZMode != 0);
        drawn += fused_span<L, Bilinear, Modulate, Fog, Blend, ZMode, ZWrite>(c[i], pe[i], k);
    }
    return drawn;
}

// The AVX2 loops for the shared choice (rs_pick.h).
struct Loops
{
    using Fn = SpanBatchFn;
    static constexpr bool k_adds = true;
    template <int L, bool Bil, bool Mod, bool Fog, int Blend, int ZMode, bool ZWrite>
    static Fn loop()
    {
        return &fused16<L, Bil, Mod, Fog, Blend, ZMode, ZWrite>;
    }
};

// The AVX2 loops of each kind (rs_avx2_*.cpp), null when there is none.
// blend: 0 none, k_blend_over or k_blend_add.
SpanBatchFn select_nearest(PixelLayout target, bool modulate, bool fog, int blend, int zmode,
                           bool zwrite);
SpanBatchFn select_bilinear(PixelLayout target, bool modulate, bool fog, int blend, int zmode,
                            bool zwrite);
SpanFn select_plain(PixelLayout target, bool fog, bool blend, int zmode, bool zwrite);
} // namespace plat::rs::avx2
#endif
