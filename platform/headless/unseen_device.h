// The 3D device the game draws with. Headless with --skip-unseen, the
// software device sits behind a wrapper that hands it no target while the
// frame being drawn is one whose picture nobody reads: every call still
// reaches the device and gets its own answer, only no pixel is drawn.
#pragma once
#include "platform/raster/raster.h"

#include <memory>

namespace plat
{
std::unique_ptr<RasterDevice> create_game_raster_device(RasterDeviceType type,
                                                        const RasterTarget& target);
// The wrapper on its own, for any device (tests).
std::unique_ptr<RasterDevice> skip_unseen_frames(std::unique_ptr<RasterDevice> device);
} // namespace plat
