// What the software 3D device says about itself: the three devices with their
// published identifiers and descriptions, and the texture formats it offers.
#include "platform/raster/raster.h"

namespace plat
{
namespace
{
// Builds the description records a caller reads before it picks a 3D device, and translates
// between pixel masks and layouts. software_caps() fills in the abilities the devices share,
// make_info() puts them into the hardware or emulation half of a record and adjusts them by type,
// and raster_enum_devices() lists the records that suit a screen depth. The two layout functions
// stand apart from this: one offers a texture format for a screen, the other recognises a format
// from its masks. Nothing is kept between calls, so they may come in any order.
constexpr std::uint32_t bits_for(std::initializer_list<std::uint32_t> values)
{
    std::uint32_t m = 0;
    // Value v sets bit v - 1, so the values 1 and 3 give 0b101. The values must lie in 1 to 32, as
    // a 0 would shift by a wrapped, far too large count.
    for (std::uint32_t v : values)
        m |= 1u << (v - 1);
    return m;
}

RasterCaps software_caps(RasterDeviceType type)
{
    RasterCaps c;
    c.flags = DD_COLORMODEL | DD_DEVCAPS | DD_TRANSFORMCAPS | DD_LIGHTINGCAPS | DD_BCLIPPING |
              DD_LINECAPS | DD_TRICAPS | DD_DEVICERENDERBITDEPTH | DD_DEVICEZBUFFERBITDEPTH |
              DD_MAXBUFFERSIZE | DD_MAXVERTEXCOUNT;
    c.color_model = type == RasterDeviceType::Ramp ? COLOR_MONO : COLOR_RGB;
    c.device_caps = DEVCAPS_FLOATTLVERTEX | DEVCAPS_EXECUTESYSTEMMEMORY |
                    DEVCAPS_TLVERTEXSYSTEMMEMORY | DEVCAPS_TEXTURESYSTEMMEMORY |
                    DEVCAPS_DRAWPRIMTLVERTEX;
    c.clipping = true;
    // No lighting: every vertex the system draws carries its own colour.
    c.light_caps = 0;
    c.max_lights = 0;
    c.z_compare_caps = 0xFF;
    c.src_blend_caps = 0x1FFF;
    c.dest_blend_caps = 0x1FFF;
    c.filter_caps = bits_for({FILTER_NEAREST, FILTER_LINEAR});
    c.texture_blend_caps = bits_for(
        {TBLEND_DECAL, TBLEND_MODULATE, TBLEND_DECALALPHA, TBLEND_MODULATEALPHA, TBLEND_COPY});
    // The ramp device stops at 16 bits, which agrees with RasterDevice::create() refusing it a 24
    // or 32 bit target.
    c.render_bit_depth =
        type == RasterDeviceType::Ramp ? (BD_8 | BD_16) : (BD_8 | BD_16 | BD_24 | BD_32);
    c.zbuffer_bit_depth = BD_16;
    c.max_buffer_size = 0;
    c.max_vertex_count = 65536;
    c.min_texture_width = 1;
    c.min_texture_height = 1;
    c.max_texture_width = 2048;
    c.max_texture_height = 2048;
    return c;
}

RasterDeviceInfo make_info(RasterDeviceType type)
{
    // The emulated devices fill only `emulation` below, so their `hardware` half keeps the initial
    // values from here.
    RasterDeviceInfo i{};
    i.type = type;
    i.guid = raster_device_guid(type);
    switch (type)
    {
    case RasterDeviceType::Hardware:
        i.name = "Raster HAL";
        i.description = "Accelerated 3D device (software rasterizer)";
        i.hardware = software_caps(type);
        i.hardware.device_caps |= DEVCAPS_TEXTUREVIDEOMEMORY;
        // Replaces the depths from software_caps() to take 8 bits out: the hardware device is
        // neither listed for such a screen nor created on such a target.
        i.hardware.render_bit_depth = BD_16 | BD_24 | BD_32;
        i.emulation = software_caps(RasterDeviceType::Rgb);
        break;
    case RasterDeviceType::Rgb:
        i.name = "RGB Emulation";
        i.description = "Software RGB 3D device";
        i.emulation = software_caps(type);
        break;
    case RasterDeviceType::Ramp:
        i.name = "Ramp Emulation";
        i.description = "Software ramp 3D device";
        i.emulation = software_caps(type);
        break;
    }
    return i;
}
} // namespace

RasterGuid raster_device_guid(RasterDeviceType type)
{
    switch (type)
    {
    case RasterDeviceType::Hardware:
        return {0x84E63DE0u, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
    case RasterDeviceType::Rgb:
        return {0xA4665C60u, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
    // Ramp and any value outside the enumeration share this identifier.
    default:
        return {0xF2086B20u, 0x259F, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
    }
}

std::vector<RasterDeviceInfo> raster_enum_devices(int screen_bits)
{
    std::vector<RasterDeviceInfo> out;
    // A 16 bit screen gets three entries with the hardware device first, an 8 bit screen only the
    // two emulated ones.
    if (screen_bits > 8) out.push_back(make_info(RasterDeviceType::Hardware));
    out.push_back(make_info(RasterDeviceType::Rgb));
    out.push_back(make_info(RasterDeviceType::Ramp));
    return out;
}

std::vector<RasterTextureFormat> raster_texture_formats(RasterDeviceType type, PixelLayout screen)
{
    RasterTextureFormat f;
    // The ramp device is offered paletted textures whatever the screen, so this test comes before
    // the screen's own layout is looked at.
    if (type == RasterDeviceType::Ramp || screen == PixelLayout::Indexed8)
    {
        f.flags = PF_PALETTEINDEXED8 | PF_RGB;
        f.bits = 8;
        f.layout = PixelLayout::Indexed8;
        return {f};
    }
    f.flags = PF_RGB;
    f.bits = 16;
    if (screen == PixelLayout::RGB555)
    {
        f.red_mask = 0x7C00;
        f.green_mask = 0x03E0;
        f.blue_mask = 0x001F;
        f.layout = PixelLayout::RGB555;
    }
    else
    {
        // Every remaining layout ends here, so a 32 bit screen is also offered 5-6-5 textures.
        f.red_mask = 0xF800;
        f.green_mask = 0x07E0;
        f.blue_mask = 0x001F;
        f.layout = PixelLayout::RGB565;
    }
    return {f};
}

bool raster_layout_of(std::uint32_t bits, std::uint32_t red_mask, std::uint32_t green_mask,
                      std::uint32_t blue_mask, PixelLayout& out)
{
    // At 8 bits the masks are not looked at. At other depths they must match exactly, and on a
    // false answer `out` keeps what it held.
    if (bits == 8)
        out = PixelLayout::Indexed8;
    else if (bits == 16 && red_mask == 0xF800 && green_mask == 0x07E0 && blue_mask == 0x001F)
        out = PixelLayout::RGB565;
    else if (bits == 16 && red_mask == 0x7C00 && green_mask == 0x03E0 && blue_mask == 0x001F)
        out = PixelLayout::RGB555;
    else if ((bits == 24 || bits == 32) && red_mask == 0xFF0000 && green_mask == 0xFF00 &&
             blue_mask == 0xFF)
        out = bits == 24 ? PixelLayout::RGB888 : PixelLayout::XRGB8888;
    else
        return false;
    return true;
}
} // namespace plat
