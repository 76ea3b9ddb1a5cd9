// The description of a 3D device: its hardware and emulation capability
// records, and the questions the library asks about them.
#pragma once
#include "platform/raster/raster.h"

#include <cstdint>

using D3DDEVICEDESC = plat::RasterCaps;

class c_d3d_device_desc
{
  public:
    c_d3d_device_desc();

    void store(const D3DDEVICEDESC& hardware, const D3DDEVICEDESC& emulation);
    int is_hardware() const;

    // Each answers -1 when the description does not validate the field.
    int min_texture_width() const;
    int min_texture_height() const;
    int max_texture_width() const;
    int max_texture_height() const;
    int texture_in_system_memory() const;
    int texture_in_video_memory() const;
    int clipping() const;
    int rgb_colour_model() const;
    int zbuffer_depth() const;
    int render_depth(int bits) const; // 8, 16, 24, 32 or their bit-depth flags
    int max_lights() const;
    int spot_lights() const;
    int point_lights() const;
    int parallel_point_lights() const;
    int directional_lights() const;

    void log() const;

    D3DDEVICEDESC m_hardware;
    D3DDEVICEDESC m_emulation;
    std::int32_t m_valid;

  private:
    const D3DDEVICEDESC& current(int line) const;
    int light_type(std::uint32_t flag, int line) const;
};
