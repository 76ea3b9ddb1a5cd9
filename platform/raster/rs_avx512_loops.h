// The templates of the AVX-512 span loops (see rs_avx512.h), instantiated
// for one target layout and filter in each rs_avx512_*.cpp, so that they
// build in parallel. Those files are built without contracting
// multiplies and adds. Internal to raster/.
#pragma once
#include "platform/raster/rs_avx512.h"

#include <cstdint>

#if defined(RS_HAVE_AVX512)
namespace plat::rs::avx512
{
// Draws the textured spans of one triangle in chunks of sixteen pixels and returns the number of
// pixels drawn. fused16 builds the shared constants from the first span, then runs span on each in
// turn. Within a span, the perspective walk stays one chunk ahead, its end points become
// fixed-point texture steps, and the fetched texels pass the key and depth tests into a mask
// register. The surviving pixels are shaded, packed and stored through that mask. Loops gives the
// shared choice the address of the instantiation it needs.
#define RS_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2,popcnt,bmi2")))
// Helpers are forced inline into fused16. Their target list has to agree with RS_AVX512, since GCC
// and Clang refuse to force a function inline into a caller that lacks its features.
#define RS_AVX512_INLINE                                                                           \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2,popcnt,bmi2"),                  \
                   always_inline)) inline

// The three operands of a bitwise ternary-logic function, as its table of
// truth values.
constexpr int k_a = 0xF0, k_b = 0xCC, k_c = 0xAA;

// What every span of a triangle shares: the texture's and the draw's
// constants and the steps along x. Made inline at the batch's start, a
// broadcast or two each: no cache of the draw's part would check cheaper.
struct Consts
{
    const std::uint8_t* base;
    // Each 32-bit lane holds a column in its low half and a row in its high half; the masks wrap
    // them, and madd turns the pair into a byte offset.
    __m256i x_mask, y_mask, madd;
    __m256i key;
    bool keyed;
    avx2::Channels fogc;
    __m256i dz_lanes, dz4, dz16; // lane x dz (avx2::Lanes32 order), 4 dz, 16 dz
    // Offsets of the sixteen lanes from the chunk's start, in 8.8, for each channel.
    __m256i lr, lg, lb, la, lf;
    avx2::Masks mk;
};

// Fields of a feature that is switched off are left zero, so the flags here have to match those of
// the span that uses the result.
template <bool Modulate, bool Fog, int Blend, bool Depth>
RS_AVX512_INLINE Consts consts_of(const SpanCtx& c)
{
    const TexInfo& t = *c.tex;
    const std::uint32_t fog = c.pc->fog_rgb;
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    Consts k;
    k.base = t.base;
    k.x_mask = _mm256_set1_epi32(static_cast<int>(t.wmask));
    // The row mask sits where the whole part of a 16.16 v lies, so v needs no shift before it is
    // masked.
    k.y_mask = _mm256_set1_epi32(static_cast<int>(t.hmask << 16));
    // With a pitch of 512, column 5 and row 3 give 5 * 2 + 3 * 512 = 1546 bytes. The multiply
    // takes signed 16-bit halves, so the pitch must stay below 32768.
    k.madd = _mm256_set1_epi32((t.pitch << 16) | 2);
    k.key = _mm256_set1_epi16(static_cast<short>(t.key));
    // A key above 0xFFFF can match no 16-bit texel and stands for no key at all.
    k.keyed = t.key <= 0xFFFFu;
    const __m256i zero = _mm256_setzero_si256();
    k.fogc = avx2::Channels{zero, zero, zero};
    k.dz_lanes = k.dz4 = k.dz16 = zero;
    k.lr = k.lg = k.lb = k.la = k.lf = zero;
    if constexpr (Fog)
        k.fogc = avx2::Channels{_mm256_set1_epi16(static_cast<short>(fog >> 16 & 255)),
                                _mm256_set1_epi16(static_cast<short>(fog >> 8 & 255)),
                                _mm256_set1_epi16(static_cast<short>(fog & 255))};
    if constexpr (Depth)
    {
        const avx2::Lanes32 dz = avx2::lanes32(0, static_cast<std::uint32_t>(c.dz));
        k.dz_lanes = dz.lo;
        // The low register holds pixels 0-3 and 8-11, the high one 4-7 and 12-15, so they differ
        // by four steps in every lane. A later pack of the two restores pixel order.
        k.dz4 = _mm256_sub_epi32(dz.hi, dz.lo);
        k.dz16 = _mm256_set1_epi32(fix_mul(c.dz, k_chunk));
    }
    if constexpr (Modulate)
    {
        // The low 16 bits of the product are enough for negative steps too: a step of -2 gives -30
        // in lane 15.
        k.lr = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.dr)));
        k.lg = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.dg)));
        k.lb = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.db)));
    }
    if constexpr (Blend) k.la = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.da)));
    if constexpr (Fog) k.lf = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(fused::step88(c.df)));
    k.mk = avx2::masks();
    return k;
}

// Channels packed back into a 16-bit layout: each field is its channel's
// top bits, picked from the shifted channels by a bit select.
template <int L> RS_AVX512_INLINE __m256i pack(const avx2::Channels& c)
{
    constexpr int k_select = (k_c & k_a) | (~k_c & k_b); // c ? a : b, bit by bit
    // Set bits take red and green, and the five clear bits take blue. This also removes the low
    // green bits that the shift leaves there.
    const __m256i low5 = _mm256_set1_epi16(static_cast<short>(0xFFE0));
    const __m256i b5 = _mm256_srli_epi16(c.b, 3);
    if constexpr (L == 1)
    {
        // Red's top five bits land in 15-11 and green's top six in 10-5. For r = 255, g = 128, b =
        // 8 this gives 0xFC00, and blue makes it 0xFC01. Channels must be within 0..255.
        const __m256i rg =
            _mm256_ternarylogic_epi32(_mm256_slli_epi16(c.r, 8), _mm256_slli_epi16(c.g, 3),
                                      _mm256_set1_epi16(static_cast<short>(0xF800)), k_select);
        return _mm256_ternarylogic_epi32(rg, b5, low5, k_select);
    }
    else
    {
        // Here both fields keep five bits, in 14-10 and 9-5, and bit 15 stays clear because
        // neither shifted channel reaches it.
        const __m256i rg =
            _mm256_ternarylogic_epi32(_mm256_slli_epi16(c.r, 7), _mm256_slli_epi16(c.g, 2),
                                      _mm256_set1_epi16(0x7C00), k_select);
        return _mm256_ternarylogic_epi32(rg, b5, low5, k_select);
    }
}

// One span, sixteen pixels (one perspective chunk) at a time.
template <int L, bool Bilinear, bool Modulate, bool Fog, int Blend, int ZMode, bool ZWrite>
RS_AVX512_INLINE std::uint32_t span(SpanCtx& c, Persp& pe, const Consts& k)
{
    const int n = c.n;
    const std::uint8_t* const base = k.base;
    const avx2::Masks& mk = k.mk;

    avx2::Lanes32 z;
    // Only the span's own starting depth is added here; the lane offsets come ready from the
    // constants.
    z.lo = _mm256_add_epi32(_mm256_set1_epi32(c.z), k.dz_lanes);
    z.hi = _mm256_add_epi32(z.lo, k.dz4);
    // Chunk starts are kept in 16.16 while the lanes inside a chunk step in 8.8, so the coarser
    // rounding does not build up along the span.
    std::int32_t r16 = c.r, g16 = c.g, b16 = c.b, a16 = c.a, f16 = c.f;
    std::uint8_t* dst = c.dst;
    std::uint16_t* zrow = c.zrow;
    std::uint32_t count = 0;
    // As in the other loops: the next chunk's divide starts before this
    // chunk's pixels.
    const TexInfo& t = *c.tex;
    fused::Walk w = fused::walk_of(pe);
    __m128 uv0 = fused::walk_start(pe), uv1 = uv0;
    int len = n < k_chunk ? n : k_chunk;
    bool last = len >= n;
    // The last chunk is walked to its last pixel, not one beyond it, so the perspective is not
    // evaluated outside the span. A walked span of 40 pixels advances by 16, 16 and 7. Short spans
    // skip the walk and get their steps from fix_short.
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
        const int m = len;
        // The start is in st and the step in sp, with u in the first element and v in the second;
        // the shift by four bytes brings v down to where u was.
        const avx2::Lanes32 ul = avx2::lanes32_of(st, sp);
        const avx2::Lanes32 vl = avx2::lanes32_of(_mm_srli_si128(st, 4), _mm_srli_si128(sp, 4));
        // x | (v & y_mask), then x * 2 + y * pitch in one multiply-add;
        // lanes past the end still address texels inside.
        const __m256i x_mask = k.x_mask, y_mask = k.y_mask, madd = k.madd;
        // This comes to 0xF8: a, or b where c is set.
        constexpr int k_or_and = k_a | (k_b & k_c);
        // Masking after the shift wraps negative coordinates as well: with a width of 64, u = -1.0
        // gives 0xFFFF, and masked with 63 that is column 63.
        const __m256i x0_lo = _mm256_and_si256(_mm256_srli_epi32(ul.lo, 16), x_mask);
        const __m256i x0_hi = _mm256_and_si256(_mm256_srli_epi32(ul.hi, 16), x_mask);
        const __m256i a_lo =
            _mm256_madd_epi16(_mm256_ternarylogic_epi32(x0_lo, vl.lo, y_mask, k_or_and), madd);
        const __m256i a_hi =
            _mm256_madd_epi16(_mm256_ternarylogic_epi32(x0_hi, vl.hi, y_mask, k_or_and), madd);
        __m256i tex;
        avx2::Channels filtered{};
        if constexpr (!Bilinear)
            tex = avx2::gather(base, a_lo, a_hi, m);
        else
        {
            // As in avx2::fused_span: the four texels around the sample
            // point, two by two from one load where no lane wraps a row.
            const __m256i one = _mm256_set1_epi32(1);
            const __m256i x1_lo = _mm256_and_si256(_mm256_add_epi32(x0_lo, one), x_mask);
            const __m256i x1_hi = _mm256_and_si256(_mm256_add_epi32(x0_hi, one), x_mask);
            const __m256i down = _mm256_set1_epi32(0x10000);
            const __m256i y0_lo = _mm256_and_si256(vl.lo, y_mask);
            const __m256i y0_hi = _mm256_and_si256(vl.hi, y_mask);
            // Adding 0x10000 moves v down one row. The mask wraps the last row to the first and
            // drops the fraction, which would otherwise disturb the column half.
            const __m256i y1_lo = _mm256_and_si256(_mm256_add_epi32(vl.lo, down), y_mask);
            const __m256i y1_hi = _mm256_and_si256(_mm256_add_epi32(vl.hi, down), y_mask);
            __m256i t00, t10, t01, t11;
            const __m256i b_lo = _mm256_madd_epi16(_mm256_or_si256(x0_lo, y1_lo), madd);
            const __m256i b_hi = _mm256_madd_epi16(_mm256_or_si256(x0_hi, y1_hi), madd);
            // In the last column the right neighbour is column 0, not the next texel in memory, so
            // one load cannot fetch both. A single such lane sends the whole chunk to the four
            // separate gathers. Lanes past the end count too, which costs time but changes no
            // pixel.
            const __m256i wraps = _mm256_or_si256(_mm256_cmpeq_epi32(x0_lo, x_mask),
                                                  _mm256_cmpeq_epi32(x0_hi, x_mask));
            if (_mm256_testz_si256(wraps, wraps))
            {
                avx2::gather_pairs(base, a_lo, a_hi, m, t00, t10);
                avx2::gather_pairs(base, b_lo, b_hi, m, t01, t11);
            }
            else
            {
                t00 = avx2::gather(base, a_lo, a_hi, m);
                t10 = avx2::gather(base, _mm256_madd_epi16(_mm256_or_si256(x1_lo, y0_lo), madd),
                                   _mm256_madd_epi16(_mm256_or_si256(x1_hi, y0_hi), madd), m);
                t01 = avx2::gather(base, b_lo, b_hi, m);
                t11 = avx2::gather(base, _mm256_madd_epi16(_mm256_or_si256(x1_lo, y1_lo), madd),
                                   _mm256_madd_epi16(_mm256_or_si256(x1_hi, y1_hi), madd), m);
            }
            const __m256i byte = _mm256_set1_epi32(0xFF);
            // The top eight bits of the fraction serve as weights from 0 to 255; the pack puts
            // them in pixel order.
            const __m256i fx =
                _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(ul.lo, 8), byte),
                                   _mm256_and_si256(_mm256_srli_epi32(ul.hi, 8), byte));
            const __m256i fy =
                _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(vl.lo, 8), byte),
                                   _mm256_and_si256(_mm256_srli_epi32(vl.hi, 8), byte));
            // The key is the texel the sample point lies in.
            const __m256i half127 = _mm256_set1_epi16(127);
            // A fraction of 128 or more belongs to the right or lower texel. With fx = 200 and fy
            // = 20, t10 is compared with the key. The filtered colour plays no part in that test.
            const __mmask16 kx = _mm256_cmpgt_epi16_mask(fx, half127),
                            ky = _mm256_cmpgt_epi16_mask(fy, half127);
            const __m256i top = _mm256_mask_blend_epi16(kx, t00, t10);
            const __m256i bottom = _mm256_mask_blend_epi16(kx, t01, t11);
            tex = _mm256_mask_blend_epi16(ky, top, bottom);
            using avx2::blue, avx2::green, avx2::lerp, avx2::red;
            // The weight favours the first operand, so the right and lower texels come first. Both
            // rows are blended along x before y; another order could round differently and break
            // the match with the other loops.
            filtered.r = lerp(lerp(red<L>(t11, mk), red<L>(t01, mk), fx),
                              lerp(red<L>(t10, mk), red<L>(t00, mk), fx), fy);
            filtered.g = lerp(lerp(green<L>(t11, mk), green<L>(t01, mk), fx),
                              lerp(green<L>(t10, mk), green<L>(t00, mk), fx), fy);
            filtered.b = lerp(lerp(blue(t11, mk), blue(t01, mk), fx),
                              lerp(blue(t10, mk), blue(t00, mk), fx), fy);
        }

        // Keeps the low m bits: 5 pixels give 0x1F, a full chunk 0xFFFF.
        const __mmask16 in_span = static_cast<__mmask16>(_bzhi_u32(0xFFFFu, m));
        __mmask16 draw = k.keyed ? _mm256_mask_cmpneq_epi16_mask(in_span, tex, k.key) : in_span;
        __m256i zu = _mm256_setzero_si256();
        if constexpr (ZMode != 0)
        {
            // Depths in 0..65535 as the other loops make them: signed
            // saturation of z - 32768, moved back up.
            zu = _mm256_xor_si256(avx2::depth(z, mk), mk.flip);
            // Mode 1 passes equal depths and mode 2 only nearer ones. Any other nonzero mode tests
            // nothing here and just prepares the depth for writing.
            if constexpr (ZMode == 1 || ZMode == 2)
            {
                // Lanes outside the mask are not read, so a short chunk at the end of the row
                // cannot fault.
                const __m256i zb = _mm256_maskz_loadu_epi16(in_span, zrow);
                draw = ZMode == 1 ? _mm256_mask_cmple_epu16_mask(draw, zu, zb)
                                  : _mm256_mask_cmplt_epu16_mask(draw, zu, zb);
            }
        }

        __m256i out;
        // With nothing to change its colour, a texel goes out as it is. That works because texture
        // and target share the layout L.
        if constexpr (Bilinear || Modulate || Fog || Blend)
        {
            avx2::Channels ch = Bilinear ? filtered : avx2::channels<L>(tex, mk);
            if constexpr (Modulate)
            {
                // The cast comes before the shift so that zeros move in from the top; dropping
                // eight bits turns 16.16 into 8.8.
                const std::uint32_t r = static_cast<std::uint32_t>(r16) >> 8,
                                    g = static_cast<std::uint32_t>(g16) >> 8,
                                    b = static_cast<std::uint32_t>(b16) >> 8;
                // The multiply keeps 16 bits and the shift is unsigned, so a weight of up to 256
                // fits: 255 * 256 = 65280.
                ch.r = _mm256_srli_epi16(
                    _mm256_mullo_epi16(ch.r, avx2::weight(avx2::lanes88(r, k.lr))), 8);
                ch.g = _mm256_srli_epi16(
                    _mm256_mullo_epi16(ch.g, avx2::weight(avx2::lanes88(g, k.lg))), 8);
                ch.b = _mm256_srli_epi16(
                    _mm256_mullo_epi16(ch.b, avx2::weight(avx2::lanes88(b, k.lb))), 8);
            }
            if constexpr (Fog)
            {
                // Fog comes after modulation and before blending, so the light does not tint the
                // fog colour and the old pixel is not fogged again.
                const __m256i wf =
                    avx2::weight(avx2::lanes88(static_cast<std::uint32_t>(f16) >> 8, k.lf));
                ch.r = avx2::lerp(ch.r, k.fogc.r, wf);
                ch.g = avx2::lerp(ch.g, k.fogc.g, wf);
                ch.b = avx2::lerp(ch.b, k.fogc.b, wf);
            }
            if constexpr (Blend != 0)
            {
                const __m256i px = _mm256_maskz_loadu_epi16(in_span, dst);
                const avx2::Channels d = avx2::channels<L>(px, mk);
                const __m256i wa =
                    avx2::weight(avx2::lanes88(static_cast<std::uint32_t>(a16) >> 8, k.la));
                if constexpr (Blend == k_blend_over)
                {
                    ch.r = avx2::lerp(ch.r, d.r, wa);
                    ch.g = avx2::lerp(ch.g, d.g, wa);
                    ch.b = avx2::lerp(ch.b, d.b, wa);
                }
                else
                {
                    // The source scaled by its alpha, added and held at 255.
                    const __m256i top = _mm256_set1_epi16(255);
                    // A source of 200 at weight 128 gives 100; added to a target of 180 it makes
                    // 280, held at 255. Sums reach at most 510 for channels in range, so the
                    // signed minimum is enough.
                    ch.r = _mm256_min_epi16(
                        _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(ch.r, wa), 8), d.r),
                        top);
                    ch.g = _mm256_min_epi16(
                        _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(ch.g, wa), 8), d.g),
                        top);
                    ch.b = _mm256_min_epi16(
                        _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(ch.b, wa), 8), d.b),
                        top);
                }
            }
            out = pack<L>(ch);
        }
        else
            out = tex;

        // Only the drawn pixels are written: the rest of the chunk, inside
        // the row or past its end, is never touched.
        _mm256_mask_storeu_epi16(dst, draw, out);
        // Depth goes through the same mask as colour, so a pixel dropped by the key or the depth
        // test keeps its old depth.
        if constexpr (ZWrite) _mm256_mask_storeu_epi16(zrow, draw, zu);
        count += static_cast<std::uint32_t>(__builtin_popcount(draw));

        // Depth moves by a full chunk even after a short one; only the last chunk can be short, so
        // the result is not used again.
        if constexpr (ZMode != 0) avx2::step(z, k.dz16);
        dst += 2 * k_chunk;
        if constexpr (ZMode != 0) zrow += k_chunk;
        if constexpr (Modulate)
        {
            r16 = fix_add(r16, fix_mul(c.dr, len));
            g16 = fix_add(g16, fix_mul(c.dg, len));
            b16 = fix_add(b16, fix_mul(c.db, len));
        }
        if constexpr (Blend != 0) a16 = fix_add(a16, fix_mul(c.da, len));
        if constexpr (Fog) f16 = fix_add(f16, fix_mul(c.df, len));
        x += len;
        // This chunk's end point is the next one's start, so neighbouring chunks meet exactly and
        // each boundary is worked out once. After the last chunk, len is 0 and x has reached n.
        uv0 = uv1;
        uv1 = nuv1;
        len = next_len;
        last = next_last;
    }
    return count;
}

// A triangle's spans in row order, its constants set up once.
template <int L, bool Bilinear, bool Modulate, bool Fog, int Blend, int ZMode, bool ZWrite>
RS_AVX512 std::uint32_t fused16(SpanCtx* c, Persp* pe, int count)
{
    // The first span is read before the loop, so a batch needs at least one. All its spans must
    // share the texture, the draw's constants and the steps along x, since the later ones are not
    // consulted for them.
    const Consts k = consts_of<Modulate, Fog, Blend, ZMode != 0>(c[0]);
    std::uint32_t drawn = 0;
    for (int i = 0; i < count; ++i)
    {
        avx2::prefetch_next(c, i, count, ZMode != 0);
        drawn += span<L, Bilinear, Modulate, Fog, Blend, ZMode, ZWrite>(c[i], pe[i], k);
    }
    return drawn;
}

// The AVX-512 loops for the shared choice (rs_pick.h).
struct Loops
{
    using Fn = SpanBatchFn;
    // Unlike the untextured loops, these have a path for added light, so the choice may ask for
    // k_blend_add.
    static constexpr bool k_adds = true;
    template <int L, bool Bil, bool Mod, bool Fog, int Blend, int ZMode, bool ZWrite>
    static Fn loop()
    {
        // Taking the address is what instantiates the loop for this combination, in whichever
        // source file makes the choice.
        return &fused16<L, Bil, Mod, Fog, Blend, ZMode, ZWrite>;
    }
};

// The nearest-texel loops of the 5-5-5 layout (rs_avx512_555.cpp).
SpanBatchFn select_555(bool modulate, bool fog, int blend, int zmode, bool zwrite);
} // namespace plat::rs::avx512
#endif
