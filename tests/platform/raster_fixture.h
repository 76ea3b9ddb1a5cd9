// A small render target with a z-buffer and a device on it, and helpers that
// draw screen-space shapes and show coverage as text, for the golden-image
// tests of the software 3D device.
#pragma once
#include "platform/raster/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace raster_test
{
using namespace plat;

// A small, fixed-seed generator, so random scenes are the same on every run.
struct Rng
{
    std::uint32_t s;
    std::uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    float in(float lo, float hi)
    {
        return lo + (hi - lo) * static_cast<float>(next() & 0xFFFF) / 65535.0f;
    }
};

struct Target
{
    int w, h;
    PixelLayout layout;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint16_t> z;
    std::unique_ptr<RasterDevice> dev;

    Target(int w_, int h_, PixelLayout l = PixelLayout::XRGB8888,
           RasterDeviceType type = RasterDeviceType::Rgb)
        : w(w_), h(h_), layout(l), pixels(static_cast<std::size_t>(w_ * h_ * 4), 0),
          z(static_cast<std::size_t>(w_ * h_), 0xFFFF)
    {
        RasterTarget t;
        t.pixels = pixels.data();
        t.width = w;
        t.height = h;
        t.pitch = w * bpp();
        t.layout = l;
        t.z = z.data();
        t.z_pitch = w * 2;
        dev = RasterDevice::create(type, t);
        EXPECT_TRUE(dev);
        dev->set_render_state(RS_ZENABLE, 1);
        dev->set_render_state(RS_CULLMODE, CULL_NONE);
    }

    int bpp() const
    {
        switch (layout)
        {
        case PixelLayout::Indexed8:
            return 1;
        case PixelLayout::RGB565:
        case PixelLayout::RGB555:
            return 2;
        case PixelLayout::RGB888:
            return 3;
        default:
            return 4;
        }
    }

    std::uint32_t raw(int x, int y) const
    {
        const std::uint8_t* p = pixels.data() + (y * w + x) * bpp();
        switch (bpp())
        {
        case 1:
            return p[0];
        case 2:
            return static_cast<std::uint32_t>(p[0] | p[1] << 8);
        case 3:
            return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
        default:
            return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
        }
    }
    // 0x00RRGGBB of a 32-bit target.
    std::uint32_t rgb(int x, int y) const { return raw(x, y) & 0xFFFFFF; }
    std::uint16_t zat(int x, int y) const { return z[static_cast<std::size_t>(y * w + x)]; }

    // Coverage as text: one line a row, '#' where the pixel differs from `bg`.
    std::string coverage(std::uint32_t bg = 0) const
    {
        std::string s;
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
                s += raw(x, y) != bg ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

inline RasterTLVertex tl(float x, float y, std::uint32_t colour = 0xFFFFFFFF, float z = 0.5f,
                         float u = 0, float v = 0, float rhw = 1.0f,
                         std::uint32_t specular = 0xFF000000)
{
    return RasterTLVertex{x, y, z, rhw, colour, specular, u, v};
}

// An axis-aligned screen rectangle as two triangles (a fan, clockwise).
inline void rect(RasterDevice& d, float x0, float y0, float x1, float y1, std::uint32_t colour,
                 float z = 0.5f)
{
    RasterTLVertex v[4] = {tl(x0, y0, colour, z, 0, 0), tl(x1, y0, colour, z, 1, 0),
                           tl(x1, y1, colour, z, 1, 1), tl(x0, y1, colour, z, 0, 1)};
    ASSERT_EQ(d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, v, 4, 0), RS_OK);
}

inline void identity(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// A left-handed perspective projection with row vectors: z' = 0 at the near
// plane and 1 at the far plane, x and y scaled by `s` (1 = 90 degrees).
inline void perspective(float* m, float near_z, float far_z, float s = 1.0f)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    m[0] = s;
    m[5] = s;
    m[10] = far_z / (far_z - near_z);
    m[11] = 1.0f;
    m[14] = -near_z * far_z / (far_z - near_z);
}

// Makes an RGB 32-bit texture from rows of 0x00RRGGBB.
struct Texture
{
    std::vector<std::uint32_t> texels;
    RasterTexture desc;
    Texture(int w, int h, std::vector<std::uint32_t> t) : texels(std::move(t))
    {
        desc.pixels = texels.data();
        desc.width = w;
        desc.height = h;
        desc.pitch = w * 4;
        desc.layout = PixelLayout::XRGB8888;
    }
};
} // namespace raster_test
