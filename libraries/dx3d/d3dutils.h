// The library's Direct3D interface: it enumerates the devices the display
// offers, makes them for a render target and lists their texture formats.
// d3dlib_init installs the software device's; tests install their own.
#pragma once
#include "platform/raster/raster.h"

#include <memory>
#include <vector>

using GUID = plat::RasterGuid;

class c_direct3d
{
  public:
    virtual ~c_direct3d() = default;
    virtual std::vector<plat::RasterDeviceInfo> enum_devices(int screen_bits);
    virtual GUID device_guid(plat::RasterDeviceType type);
    // Null when the device cannot render to that target.
    virtual std::unique_ptr<plat::RasterDevice> create_device(plat::RasterDeviceType type,
                                                              const plat::RasterTarget& target);
    virtual std::vector<plat::RasterTextureFormat> texture_formats(plat::RasterDeviceType type,
                                                                   plat::PixelLayout screen);
};

// Null until d3dlib_init made it (or a test set one).
extern c_direct3d* d3dlib_direct3d;
void d3du_set_direct3d(std::unique_ptr<c_direct3d> direct3d);
