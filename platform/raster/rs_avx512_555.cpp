// The AVX-512 nearest-texel loops of the 5-5-5 layout.
#include "platform/raster/rs_avx512_loops.h"

namespace plat::rs::avx512
{
#if defined(RS_HAVE_AVX512)
SpanBatchFn select_555(bool modulate, bool fog, int blend, int zmode, bool zwrite)
{
    return pick<Loops, 2, false>(modulate, fog, blend, zmode, zwrite);
}
#endif
} // namespace plat::rs::avx512
