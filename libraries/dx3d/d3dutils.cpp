/*
 * Forwards each call of the Direct3D interface to the platform's raster functions by default, and
 * keeps the one installed interface, owned by g_direct3d and read by others through the plain
 * pointer d3dlib_direct3d.
 */
#include "libraries/dx3d/d3dutils.h"
#include "platform/headless/unseen_device.h"

c_direct3d* d3dlib_direct3d = nullptr;

namespace
{
std::unique_ptr<c_direct3d> g_direct3d;
} // namespace

std::vector<plat::RasterDeviceInfo> c_direct3d::enum_devices(int screen_bits)
{
    return plat::raster_enum_devices(screen_bits);
}

GUID c_direct3d::device_guid(plat::RasterDeviceType type)
{
    return plat::raster_device_guid(type);
}

std::unique_ptr<plat::RasterDevice> c_direct3d::create_device(plat::RasterDeviceType type,
                                                              const plat::RasterTarget& target)
{
    return plat::create_game_raster_device(type, target);
}

std::vector<plat::RasterTextureFormat> c_direct3d::texture_formats(plat::RasterDeviceType type,
                                                                   plat::PixelLayout screen)
{
    return plat::raster_texture_formats(type, screen);
}

// The previous interface is destroyed here, so pointers to it must not be kept; null uninstalls
// it.
void d3du_set_direct3d(std::unique_ptr<c_direct3d> direct3d)
{
    g_direct3d = std::move(direct3d);
    d3dlib_direct3d = g_direct3d.get();
}
