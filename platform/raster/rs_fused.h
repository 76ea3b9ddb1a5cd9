// The fused 16-bit span loop of the software 3D device, as a template that
// two files instantiate (nearest and bilinear), so that they build in
// parallel. Internal to raster/.
#pragma once
#include "platform/raster/rs_internal.h"
#include "platform/raster/rs_pick.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

namespace plat::rs::fused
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
    static __m128i widen5(__m128i x)
    {
        return _mm_or_si128(_mm_slli_epi16(x, 3), _mm_srli_epi16(x, 2));
    }
    static __m128i widen6(__m128i x)
    {
        return _mm_or_si128(_mm_slli_epi16(x, 2), _mm_srli_epi16(x, 4));
    }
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
            return _mm_or_si128(
                _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, hi5), 8),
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

// Writes a group's merged pixels (and depths): a whole group in one store
// each, a short group at the row's end lane by lane, so nothing past the row
// is touched.
template <bool ZWrite>
inline void store_group(std::uint8_t* dst, std::uint16_t* zrow, __m128i px, __m128i z, bool whole,
                        int m)
{
    if (whole)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), px);
        if constexpr (ZWrite) _mm_storeu_si128(reinterpret_cast<__m128i*>(zrow), z);
        return;
    }
    alignas(16) std::uint16_t out_px[8], out_z[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(out_px), px);
    if constexpr (ZWrite) _mm_store_si128(reinterpret_cast<__m128i*>(out_z), z);
    for (int i = 0; i < m; ++i)
    {
        reinterpret_cast<std::uint16_t*>(dst)[i] = out_px[i];
        if constexpr (ZWrite) zrow[i] = out_z[i];
    }
}

// The first m (1..7) 16-bit values at p, lane by lane: a wide load after
// narrow stores would stall, and reading past the end of a row may leave the
// buffer.
inline __m128i load_partial(const std::uint16_t* p, int m)
{
    __m128i v = _mm_setzero_si128();
    switch (m)
    {
    case 7:
        v = _mm_insert_epi16(v, p[6], 6);
        [[fallthrough]];
    case 6:
        v = _mm_insert_epi16(v, p[5], 5);
        [[fallthrough]];
    case 5:
        v = _mm_insert_epi16(v, p[4], 4);
        [[fallthrough]];
    case 4:
        v = _mm_insert_epi16(v, p[3], 3);
        [[fallthrough]];
    case 3:
        v = _mm_insert_epi16(v, p[2], 2);
        [[fallthrough]];
    case 2:
        v = _mm_insert_epi16(v, p[1], 1);
        [[fallthrough]];
    default:
        v = _mm_insert_epi16(v, p[0], 0);
    }
    return v;
}

// Eight 16-bit texels at the byte offsets of two vectors of four.
inline __m128i gather(const std::uint8_t* base, __m128i lo, __m128i hi)
{
    alignas(16) std::int32_t off[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(off), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(off + 4), hi);
    auto at = [base](std::int32_t o) { return *reinterpret_cast<const short*>(base + o); };
    return _mm_setr_epi16(at(off[0]), at(off[1]), at(off[2]), at(off[3]), at(off[4]), at(off[5]),
                          at(off[6]), at(off[7]));
}

// The depth modes of the fused loops: 0 no depth test, 1 less-equal, 2 less,
// 3 always (write only); -1 for a function they do not have.
inline int zmode_of(std::uint32_t zfunc)
{
    switch (zfunc)
    {
    case 0:
        return 0;
    case CMP_LESSEQUAL:
        return 1;
    case CMP_LESS:
        return 2;
    case CMP_ALWAYS:
        return 3;
    default:
        return -1;
    }
}

// Two texels side by side at each of eight byte offsets: the one there in
// `left`, the next one in the row in `right`, from one 32-bit load each.
inline void gather_pairs(const std::uint8_t* base, __m128i lo, __m128i hi, __m128i& left,
                         __m128i& right)
{
    alignas(16) std::int32_t off[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(off), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(off + 4), hi);
    auto at = [base](std::int32_t o)
    {
        std::int32_t v;
        std::memcpy(&v, base + o, 4);
        return v;
    };
    const __m128i p0 = _mm_setr_epi32(at(off[0]), at(off[1]), at(off[2]), at(off[3]));
    const __m128i p1 = _mm_setr_epi32(at(off[4]), at(off[5]), at(off[6]), at(off[7]));
    // Sign-extended halves pack back to the same 16 bits.
    left = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(p0, 16), 16),
                           _mm_srai_epi32(_mm_slli_epi32(p1, 16), 16));
    right = _mm_packs_epi32(_mm_srai_epi32(p0, 16), _mm_srai_epi32(p1, 16));
}

inline short step88(std::int32_t d)
{
    d >>= 8;
    return static_cast<short>(d > 32767 ? 32767 : (d < -32767 ? -32767 : d));
}

// The perspective walk of a span in registers: q, uq and vq of Persp in
// lanes 0-2 and their steps, for the SSE2 and the AVX2 loops. Each lane takes the float operations
// of persp_advance, so the values are the same to the bit.
struct Walk
{
    __m128 p, d;
};

static_assert(offsetof(Persp, uq) == offsetof(Persp, q) + 4 &&
                  offsetof(Persp, vq) == offsetof(Persp, q) + 8 &&
                  offsetof(Persp, dq) == offsetof(Persp, q) + 12 &&
                  offsetof(Persp, duq) == offsetof(Persp, dq) + 4 &&
                  offsetof(Persp, dvq) == offsetof(Persp, dq) + 8 &&
                  offsetof(Persp, u) == offsetof(Persp, dq) + 12,
              "the walk loads q, uq, vq and their steps as one vector each");

inline Walk walk_of(const Persp& pe)
{
    const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    return Walk{_mm_and_ps(_mm_loadu_ps(&pe.q), keep), _mm_and_ps(_mm_loadu_ps(&pe.dq), keep)};
}

// persp_advance: the walk `steps` pixels on, and the exact u, v there in
// lanes 0 and 1. The span's Persp is not moved: nothing reads it after.
inline __m128 walk_advance(Walk& w, int steps)
{
    w.p = _mm_add_ps(w.p, _mm_mul_ps(w.d, _mm_set1_ps(static_cast<float>(steps))));
    // maxss answers its first operand only when that is greater: the same
    // choice as q > 1e-12 ? q : 1e-12, a NaN included.
    const __m128 iq = _mm_div_ss(_mm_set_ss(1.0f), _mm_max_ss(w.p, _mm_set_ss(1e-12f)));
    return _mm_mul_ps(_mm_shuffle_ps(w.p, w.p, _MM_SHUFFLE(3, 3, 2, 1)), _mm_shuffle_ps(iq, iq, 0));
}

// persp_fix for u and v at once: the 16.16 start of a chunk from the exact
// u, v at its first pixel, and the step from their change a pixel (lanes 0
// and 1 of each).
inline void fix_pair(const TexInfo& tex, float half, __m128 uv, __m128 duv, __m128i& start,
                     __m128i& steps)
{
    const __m128 scale = _mm_set1_ps(65536.0f);
    const __m128 t = _mm_sub_ps(uv, _mm_set1_ps(half));
    __m128i s = _mm_cvttps_epi32(_mm_mul_ps(t, scale));
    // Out of the 32-bit range the conversion answers 0x80000000, where
    // tex_fix's 64-bit one is needed; sizes other than powers of two take
    // its wrap too.
    const int wide = _mm_movemask_ps(_mm_castsi128_ps(
                         _mm_cmpeq_epi32(s, _mm_set1_epi32(static_cast<int>(0x80000000u))))) &
                     3;
    if (!tex.pow2 || wide)
    {
        alignas(16) float tt[4];
        _mm_store_ps(tt, t);
        s = _mm_setr_epi32(static_cast<int>(tex_fix(tt[0], tex.width, tex.pow2)),
                           static_cast<int>(tex_fix(tt[1], tex.height, tex.pow2)), 0, 0);
    }
    start = s;
    // tex_step's clamp: maxps and minps answer their second operand for a
    // NaN, which passes it on as the comparisons there do.
    const float lim = static_cast<float>(k_max_tex_step);
    steps = _mm_cvttps_epi32(
        _mm_min_ps(_mm_set1_ps(lim), _mm_max_ps(_mm_set1_ps(-lim), _mm_mul_ps(duv, scale))));
}

// The whole of a short span from its first pixel (persp_short for u and v
// at once): d(uq / q) = (duq - u dq) / q.
inline void fix_short(const Persp& pe, const TexInfo& tex, __m128 uv, __m128i& start,
                      __m128i& steps)
{
    const __m128 duv = _mm_mul_ps(
        _mm_sub_ps(_mm_setr_ps(pe.duq, pe.dvq, 0.0f, 0.0f), _mm_mul_ps(uv, _mm_set1_ps(pe.dq))),
        _mm_set1_ps(pe.iq));
    fix_pair(tex, pe.half, uv, duv, start, steps);
}

// The first chunk's u, v (lanes 0 and 1).
inline __m128 walk_start(const Persp& pe)
{
    return _mm_setr_ps(pe.u, pe.v, 0.0f, 0.0f);
}

// ZMode: 0 no depth test, 1 less-equal, 2 less, 3 always (write only).
template <int L, bool Bilinear, bool Modulate, bool Fog, bool Blend, int ZMode, bool ZWrite>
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

    const std::int32_t z = c.z, dz = c.dz;
    __m128i z_lo =
        _mm_setr_epi32(z, fix_add(z, dz), fix_add(z, fix_mul(dz, 2)), fix_add(z, fix_mul(dz, 3)));
    const __m128i dz4 = _mm_set1_epi32(fix_mul(dz, 4)), dz8 = _mm_set1_epi32(fix_mul(dz, 8));
    // Colour, alpha and fog in 8.8 within a chunk; each chunk restarts from
    // the exact 16.16 value, so the coarser step costs no visible precision.
    std::int32_t r16 = c.r, g16 = c.g, b16 = c.b, a16 = c.a, f16 = c.f;
    const short dr8 = step88(c.dr), dg8 = step88(c.dg), db8 = step88(c.db), da8 = step88(c.da),
                df8 = step88(c.df);
    const __m128i dr = _mm_set1_epi16(dr8), dg = _mm_set1_epi16(dg8), db = _mm_set1_epi16(db8),
                  da = _mm_set1_epi16(da8), df = _mm_set1_epi16(df8);

    std::uint8_t* dst = c.dst;
    std::uint16_t* zrow = c.zrow;
    const int room = c.room;
    std::uint32_t count = 0;
    // The perspective divide for the next chunk is started before the
    // current chunk's pixels, so that its latency hides behind them.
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
        const std::uint32_t u = static_cast<std::uint32_t>(_mm_cvtsi128_si32(st)),
                            v = static_cast<std::uint32_t>(
                                _mm_cvtsi128_si32(_mm_srli_si128(st, 4)));
        const std::uint32_t du = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sp)),
                            dv = static_cast<std::uint32_t>(
                                _mm_cvtsi128_si32(_mm_srli_si128(sp, 4)));
        int next_len = 0;
        bool next_last = true;
        __m128 nuv1 = uv1;
        if (!last)
        {
            next_len = n - x - len < k_chunk ? n - x - len : k_chunk;
            next_last = x + len + next_len >= n;
            nuv1 = walk_advance(w, next_last ? next_len - 1 : next_len);
        }
        std::uint32_t r = static_cast<std::uint32_t>(r16) >> 8,
                      g = static_cast<std::uint32_t>(g16) >> 8,
                      b = static_cast<std::uint32_t>(b16) >> 8,
                      a = static_cast<std::uint32_t>(a16) >> 8,
                      f = static_cast<std::uint32_t>(f16) >> 8;
        __m128i u_lo = _mm_setr_epi32(static_cast<int>(u), static_cast<int>(u + du),
                                      static_cast<int>(u + 2 * du), static_cast<int>(u + 3 * du));
        __m128i v_lo = _mm_setr_epi32(static_cast<int>(v), static_cast<int>(v + dv),
                                      static_cast<int>(v + 2 * dv), static_cast<int>(v + 3 * dv));
        const __m128i du4 = _mm_set1_epi32(static_cast<int>(4 * du)),
                      dv4 = _mm_set1_epi32(static_cast<int>(4 * dv));
        for (int g0 = 0; g0 < len; g0 += 8)
        {
            const int m = len - g0 < 8 ? len - g0 : 8;
            // Texel addresses: x in the low half, y (already in the high half
            // of v) in the high half, then x * 2 + y * pitch in one multiply-add.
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
            __m128i tex;
            Channels<L> filtered{};
            if constexpr (!Bilinear)
                tex = gather(base, a_lo, a_hi);
            else
            {
                // The four texels around the sample point and the point's
                // place between them; the key is the texel the point lies in.
                const __m128i one = _mm_set1_epi32(1);
                const __m128i x0_lo = _mm_and_si128(_mm_srli_epi32(u_lo, 16), x_mask);
                const __m128i x0_hi = _mm_and_si128(_mm_srli_epi32(u_hi, 16), x_mask);
                const __m128i x1_lo = _mm_and_si128(_mm_add_epi32(x0_lo, one), x_mask);
                const __m128i x1_hi = _mm_and_si128(_mm_add_epi32(x0_hi, one), x_mask);
                const __m128i down = _mm_set1_epi32(0x10000);
                const __m128i y1_lo = _mm_and_si128(_mm_add_epi32(v_lo, down), y_mask);
                const __m128i y1_hi = _mm_and_si128(_mm_add_epi32(v_hi, down), y_mask);
                const __m128i y0_lo = _mm_and_si128(v_lo, y_mask),
                              y0_hi = _mm_and_si128(v_hi, y_mask);
                __m128i t00, t10, t01, t11;
                const __m128i b_lo = _mm_madd_epi16(_mm_or_si128(x0_lo, y1_lo), madd);
                const __m128i b_hi = _mm_madd_epi16(_mm_or_si128(x0_hi, y1_hi), madd);
                // Unless a lane sits on a row's last texel (whose neighbour
                // wraps to the row's start), each row's pair is one load.
                const __m128i wraps =
                    _mm_or_si128(_mm_cmpeq_epi32(x0_lo, x_mask), _mm_cmpeq_epi32(x0_hi, x_mask));
                if (_mm_movemask_epi8(wraps) == 0)
                {
                    gather_pairs(base, a_lo, a_hi, t00, t10);
                    gather_pairs(base, b_lo, b_hi, t01, t11);
                }
                else
                {
                    t10 = gather(base, _mm_madd_epi16(_mm_or_si128(x1_lo, y0_lo), madd),
                                 _mm_madd_epi16(_mm_or_si128(x1_hi, y0_hi), madd));
                    t01 = gather(base, b_lo, b_hi);
                    t11 = gather(base, _mm_madd_epi16(_mm_or_si128(x1_lo, y1_lo), madd),
                                 _mm_madd_epi16(_mm_or_si128(x1_hi, y1_hi), madd));
                    t00 = gather(base, a_lo, a_hi);
                }
                const __m128i byte = _mm_set1_epi32(0xFF);
                const __m128i fx = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(u_lo, 8), byte),
                                                   _mm_and_si128(_mm_srli_epi32(u_hi, 8), byte));
                const __m128i fy = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(v_lo, 8), byte),
                                                   _mm_and_si128(_mm_srli_epi32(v_hi, 8), byte));
                const __m128i half = _mm_set1_epi16(127);
                const __m128i kx = _mm_cmpgt_epi16(fx, half), ky = _mm_cmpgt_epi16(fy, half);
                const __m128i top = _mm_or_si128(_mm_and_si128(kx, t10), _mm_andnot_si128(kx, t00));
                const __m128i bottom =
                    _mm_or_si128(_mm_and_si128(kx, t11), _mm_andnot_si128(kx, t01));
                tex = _mm_or_si128(_mm_and_si128(ky, bottom), _mm_andnot_si128(ky, top));
                const Channels<L> c00 = Channels<L>::of(t00), c10 = Channels<L>::of(t10);
                const Channels<L> c01 = Channels<L>::of(t01), c11 = Channels<L>::of(t11);
                filtered.r = lerp(lerp(c11.r, c01.r, fx), lerp(c10.r, c00.r, fx), fy);
                filtered.g = lerp(lerp(c11.g, c01.g, fx), lerp(c10.g, c00.g, fx), fy);
                filtered.b = lerp(lerp(c11.b, c01.b, fx), lerp(c10.b, c00.b, fx), fy);
            }

            __m128i px, zb = _mm_setzero_si128();
            // A short group inside the row is read and written whole, with
            // the lanes past the span's end written back unchanged.
            const bool whole = m == 8 || x + g0 + 8 <= room;
            if (whole)
            {
                px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
                if constexpr (ZMode != 0)
                    zb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow));
            }
            else
            {
                px = load_partial(reinterpret_cast<const std::uint16_t*>(dst), m);
                if constexpr (ZMode != 0) zb = load_partial(zrow, m);
            }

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

            __m128i out;
            if constexpr (Bilinear || Modulate || Fog || Blend)
            {
                Channels<L> ch = Bilinear ? filtered : Channels<L>::of(tex);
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

            const __m128i new_px =
                _mm_or_si128(_mm_and_si128(out, mask), _mm_andnot_si128(mask, px));
            __m128i new_z = zb;
            if constexpr (ZWrite)
                new_z = _mm_or_si128(_mm_and_si128(_mm_xor_si128(z16s, flip), mask),
                                     _mm_andnot_si128(mask, zb));
            store_group<ZWrite>(dst, zrow, new_px, new_z, whole, m);
            count += pixels_in(static_cast<std::uint32_t>(_mm_movemask_epi8(mask)));

            u_lo = _mm_add_epi32(u_hi, du4);
            v_lo = _mm_add_epi32(v_hi, dv4);
            if constexpr (ZMode != 0) z_lo = _mm_add_epi32(z_lo, dz8);
            r += static_cast<std::uint32_t>(8 * dr8);
            g += static_cast<std::uint32_t>(8 * dg8);
            b += static_cast<std::uint32_t>(8 * db8);
            a += static_cast<std::uint32_t>(8 * da8);
            f += static_cast<std::uint32_t>(8 * df8);
            dst += 16;
            if constexpr (ZMode != 0) zrow += 8;
        }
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

// The SSE2 loops for the shared choice (rs_pick.h); they have no added light.
struct Loops
{
    using Fn = SpanFn;
    static constexpr bool k_adds = false;
    template <int L, bool Bil, bool Mod, bool Fog, int Blend, int ZMode, bool ZWrite>
    static Fn loop()
    {
        return &fused16<L, Bil, Mod, Fog, Blend != 0, ZMode, ZWrite>;
    }
};

// The loop for one combination, or null when it has none.
template <bool Bil>
SpanFn select(PixelLayout target, bool modulate, bool fog, bool blend, int zmode, bool zwrite)
{
    return pick_layout<Loops, Bil>(target, modulate, fog, blend ? k_blend_over : 0, zmode, zwrite);
}
SpanFn select_bilinear(PixelLayout target, bool modulate, bool fog, bool blend, int zmode,
                       bool zwrite);
} // namespace plat::rs::fused
#endif
