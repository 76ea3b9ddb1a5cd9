// The choice of a fused span loop by the stages a draw needs, written once
// for every set of loops (SSE2 in rs_fused.h, AVX2 in rs_avx2.h, AVX-512 in
// rs_avx512_loops.h). Each set keeps its instructions in its own files and
// names its loop template through a small type:
//
//   struct Set
//   {
//       using Fn = ...;                        // the loops' function pointer
//       static constexpr bool k_adds = ...;    // whether it has added-light loops
//       template <int L, bool Bil, bool Mod, bool Fog, int Blend, int ZMode, bool ZWrite>
//       static Fn loop();                      // the loop of that combination
//   };
//
// Internal to raster/.
#pragma once
#include "platform/raster/rs_internal.h"

namespace plat::rs
{
// The blends of the textured loops: source alpha over the target, and source
// alpha added to it (0: none).
constexpr int k_blend_over = 1, k_blend_add = 2;

// ZMode: 0 no depth test, 1 less-equal, 2 less, 3 always (write only); a
// write without a test has no loop.
template <class Set, int L, bool Bil, bool Mod, bool Fog, int Blend>
typename Set::Fn pick_z(int zmode, bool zwrite)
{
    switch (zmode * 2 + (zwrite ? 1 : 0))
    {
    case 0:
        return Set::template loop<L, Bil, Mod, Fog, Blend, 0, false>();
    case 2:
        return Set::template loop<L, Bil, Mod, Fog, Blend, 1, false>();
    case 3:
        return Set::template loop<L, Bil, Mod, Fog, Blend, 1, true>();
    case 4:
        return Set::template loop<L, Bil, Mod, Fog, Blend, 2, false>();
    case 5:
        return Set::template loop<L, Bil, Mod, Fog, Blend, 2, true>();
    case 6:
        return Set::template loop<L, Bil, Mod, Fog, Blend, 3, false>();
    case 7:
        return Set::template loop<L, Bil, Mod, Fog, Blend, 3, true>();
    default:
        return nullptr;
    }
}

// The loop of one target layout L (1 5-6-5, 2 5-5-5) and filter, null when
// the set has none.
template <class Set, int L, bool Bil>
typename Set::Fn pick(bool modulate, bool fog, int blend, int zmode, bool zwrite)
{
    // Added light (glows, smoke) is drawn modulated and without fog; other
    // added draws keep the general stages.
    if (blend == k_blend_add)
    {
        if constexpr (Set::k_adds)
            return modulate && !fog ? pick_z<Set, L, Bil, true, false, k_blend_add>(zmode, zwrite)
                                    : nullptr;
        else
            return nullptr;
    }
    const int k = (modulate ? 4 : 0) + (fog ? 2 : 0) + (blend == k_blend_over ? 1 : 0);
    switch (k)
    {
    case 0:
        return pick_z<Set, L, Bil, false, false, 0>(zmode, zwrite);
    case 1:
        return pick_z<Set, L, Bil, false, false, k_blend_over>(zmode, zwrite);
    case 2:
        return pick_z<Set, L, Bil, false, true, 0>(zmode, zwrite);
    case 3:
        return pick_z<Set, L, Bil, false, true, k_blend_over>(zmode, zwrite);
    case 4:
        return pick_z<Set, L, Bil, true, false, 0>(zmode, zwrite);
    case 5:
        return pick_z<Set, L, Bil, true, false, k_blend_over>(zmode, zwrite);
    case 6:
        return pick_z<Set, L, Bil, true, true, 0>(zmode, zwrite);
    default:
        return pick_z<Set, L, Bil, true, true, k_blend_over>(zmode, zwrite);
    }
}

// The loop for a 16-bit target, null for any other layout.
template <class Set, bool Bil>
typename Set::Fn pick_layout(PixelLayout target, bool modulate, bool fog, int blend, int zmode,
                             bool zwrite)
{
    if (target == PixelLayout::RGB565)
        return pick<Set, 1, Bil>(modulate, fog, blend, zmode, zwrite);
    if (target == PixelLayout::RGB555)
        return pick<Set, 2, Bil>(modulate, fog, blend, zmode, zwrite);
    return nullptr;
}
} // namespace plat::rs
