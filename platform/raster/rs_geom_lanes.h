// The lane-wise transform of lit vertices, written once for every vector
// width: rs_geom.cpp includes this file once per width, each time inside a
// namespace of its own that names the width's operations `L` (with its
// float and int vectors `F` and `I`), and for the wider forms inside a
// region compiled for the instruction set they need. Hence no include guard.
// Internal to raster/.

// std::clamp(v, lo, hi) lane by lane, not-a-number and the sign of zero
// included: v < lo ? lo : (hi < v ? hi : v).
inline F clamp_lanes(F v, F lo, F hi)
{
    return L::pick(L::lt(v, lo), lo, L::pick(L::lt(hi, v), hi, v));
}

// a * m[i] + b * m[i + 4] + c * m[i + 8] + m[i + 12], added in that order.
inline F row_lanes(F a, F b, F c, const float* m, int i)
{
    return L::add(L::add(L::add(L::mul(a, L::set(m[i])), L::mul(b, L::set(m[i + 4]))),
                         L::mul(c, L::set(m[i + 8]))),
                  L::set(m[i + 12]));
}

// Bits `shift` .. `shift` + 7 of each lane as a float.
inline F byte_lanes(I c, int shift)
{
    return L::to_float(L::both(L::shift_right(c, shift), L::set_int(255)));
}

// The fog factor of every lane at view depth d.
inline F fog_lanes(const GeoState& g, F d)
{
    if (g.fog_mode != FOG_LINEAR)
    {
        alignas(32) float dd[L::width], ff[L::width];
        L::store(dd, d);
        for (int j = 0; j < L::width; ++j)
            ff[j] = fog_factor(g, dd[j]);
        return L::load(ff);
    }
    const F zero = L::set(0.0f), one = L::set(1.0f);
    F lf;
    if (g.fog_end == g.fog_start)
        lf = L::both(L::lt(d, L::set(g.fog_end)), one);
    else
        lf = L::div(L::sub(L::set(g.fog_end), d), L::set(g.fog_end - g.fog_start));
    return L::mul(clamp_lanes(lf, zero, one), L::set(255.0f));
}

// The clip codes of every lane (C_REJECT where a coordinate is not finite).
inline I codes_lanes(const GeoXform& x, F cx, F cy, F cz, F cw)
{
    const F zero = L::set(0.0f);
    I c = L::either(L::either(L::bits(L::lt(cx, L::mul(L::set(x.xl), cw)), C_LEFT),
                              L::bits(L::gt(cx, L::mul(L::set(x.xr), cw)), C_RIGHT)),
                    L::either(L::bits(L::lt(cy, L::mul(L::set(x.yb), cw)), C_BOTTOM),
                              L::bits(L::gt(cy, L::mul(L::set(x.yt), cw)), C_TOP)));
    c = L::either(c, L::either(L::bits(L::either(L::lt(cz, zero), L::le(cw, zero)), C_NEAR),
                               L::bits(L::gt(cz, cw), C_FAR)));
    c = L::either(c, L::either(L::either(L::bits(L::lt(cx, L::mul(L::set(x.gxl), cw)), C_GLEFT),
                                         L::bits(L::gt(cx, L::mul(L::set(x.gxr), cw)), C_GRIGHT)),
                               L::either(L::bits(L::lt(cy, L::mul(L::set(x.gyb), cw)), C_GBOTTOM),
                                         L::bits(L::gt(cy, L::mul(L::set(x.gyt), cw)), C_GTOP))));
    // Not finite: the exponent of the sum is all ones.
    const I exp_mask = L::set_int(0x7F800000u);
    const F sum = L::add(L::add(L::add(cx, cy), cz), cw);
    const I bad = L::same(L::both(L::as_int(sum), exp_mask), exp_mask);
    return L::pick(bad, L::set_int(C_REJECT), c);
}

// Lit vertices a lane each: read as rows and turned into columns, and the
// results turned back into rows. The tail of the list repeats its last
// vertex, which only writes that vertex again with the same values.
inline void transform_lanes(const GeoXform& x, const std::uint32_t* list, std::uint32_t n,
                            GeoVertex* out)
{
    constexpr int w = L::width;
    const GeoState& g = *x.g;
    const RasterViewport& vp = g.vp;
    const bool lit = x.type == VT_LVERTEX;
    const F zero = L::set(0.0f), one = L::set(1.0f);
    for (std::uint32_t k = 0; k < n; k += w)
    {
        std::uint32_t id[w];
        const float* s[w];
        for (int j = 0; j < w; ++j)
        {
            id[j] = list[std::min(k + static_cast<std::uint32_t>(j), n - 1)];
            s[j] = reinterpret_cast<const float*>(x.src + static_cast<std::size_t>(id[j]) * 32);
        }
        // x, y, z, (unused), colour, (specular), u, v
        F in[8];
        L::columns(s, in);
        const F vx = in[0], vy = in[1], vz = in[2];
        const I ci = lit ? L::as_int(in[4]) : L::set_int(0xFFFFFFFFu);

        // The GeoVertex fields in their order.
        F o[16];
        const float* m = g.wvp;
        const F cx = row_lanes(vx, vy, vz, m, 0), cy = row_lanes(vx, vy, vz, m, 1),
                cz = row_lanes(vx, vy, vz, m, 2), cw = row_lanes(vx, vy, vz, m, 3);
        o[0] = cx;
        o[1] = cy;
        o[2] = cz;
        o[3] = cw;
        o[4] = L::as_float(codes_lanes(x, cx, cy, cz, cw));
        // The screen position of every lane; lanes that a clip plane cuts
        // keep a value nothing reads.
        const F iw = L::div(one, cw);
        o[5] = L::add(L::set(static_cast<float>(vp.x)),
                      L::mul(L::sub(L::mul(cx, iw), L::set(vp.clip_x)), L::set(x.sx)));
        o[6] = L::add(L::set(static_cast<float>(vp.y)),
                      L::mul(L::sub(L::set(vp.clip_y), L::mul(cy, iw)), L::set(x.sy)));
        const F zn = L::add(L::set(vp.min_z), L::mul(L::mul(cz, iw), L::set(vp.max_z - vp.min_z)));
        o[7] = L::mul(clamp_lanes(zn, zero, one), L::set(65535.0f));
        o[8] = iw;
        o[9] = byte_lanes(ci, 16);
        o[10] = byte_lanes(ci, 8);
        o[11] = byte_lanes(ci, 0);
        o[12] = L::to_float(L::shift_right(ci, 24));
        o[13] = g.fog ? fog_lanes(g, row_lanes(vx, vy, vz, g.wv, 2)) : L::set(255.0f);
        o[14] = in[6];
        o[15] = in[7];
        L::rows(o, out, id);
    }
}
