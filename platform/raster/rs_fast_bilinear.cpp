// The bilinear loops of the fused 16-bit span path (see rs_fused.h).
#include "platform/raster/rs_fused.h"

namespace plat::rs::fused
{
#if defined(__SSE2__)
SpanFn select_bilinear(PixelLayout target, bool modulate, bool fog, bool blend, int zmode,
                       bool zwrite)
{
    return select<true>(target, modulate, fog, blend, zmode, zwrite);
}
#endif
} // namespace plat::rs::fused
