// The bilinear loops of the AVX2 span path (see rs_avx2.h).
#include "platform/raster/rs_avx2.h"

namespace plat::rs::avx2
{
#if defined(RS_HAVE_AVX2)
SpanBatchFn select_bilinear(PixelLayout target, bool modulate, bool fog, int blend, int zmode,
                            bool zwrite)
{
    return pick_layout<Loops, true>(target, modulate, fog, blend, zmode, zwrite);
}
#endif
} // namespace plat::rs::avx2
