/*
 * Answers DirectDraw-style display calls in software: it offers a fixed list of modes, keeps the
 * chosen one and makes surfaces and palettes. A mode set on a Display fixes the size and pixel
 * format that its primary surface takes and the format other surfaces get by default, so the mode
 * has to be set before the surfaces are created. The primary slot, the 16-bit layout and the test
 * driver list are shared by all Display objects.
 */
#include "platform/surface/display.h"
#include "platform/core/backend.h"

namespace plat
{
namespace
{
// Read only when a format is chosen, so a Display that already holds a 16-bit format keeps it
// until its next set_display_mode.
bool g_rgb555 = false;
std::vector<DriverName> g_test_drivers;
Surface* g_primary = nullptr; // the one primary (not owned)

// A depth that is not listed gets the 32-bit format instead of an error.
PixelFormat format_for_depth(int bpp)
{
    switch (bpp)
    {
    case 8:
        return format_indexed8();
    case 16:
        return g_rgb555 ? format_rgb555() : format_rgb565();
    case 24:
        return format_rgb888();
    default:
        return format_xrgb8888();
    }
}

// The primary unregisters itself when it goes.
class Primary : public Surface
{
  public:
    using Surface::Surface;

  protected:
    ~Primary() override
    {
        // Frees the slot so that create_surface can make a new primary; otherwise it would keep
        // answering DDERR_PRIMARYSURFACEALREADYEXISTS.
        if (g_primary == this) g_primary = nullptr;
    }
};
} // namespace

void set_display_16bit_rgb555(bool on)
{
    g_rgb555 = on;
}
void set_test_display_drivers(std::vector<DriverName> drivers)
{
    g_test_drivers = std::move(drivers);
}

const std::vector<DisplayMode>& display_modes()
{
    static const std::vector<DisplayMode> modes = []
    {
        std::vector<DisplayMode> m;
        const int sizes[][2] = {{320, 200}, {320, 240}, {640, 400},
                                {640, 480}, {800, 600}, {1024, 768}};
        // Depth is the outer loop, so all six 8-bit sizes come first, 18 modes in total. There is
        // no 32-bit mode: 640x480x32 gets DDERR_INVALIDMODE.
        for (int bpp : {8, 16, 24})
            for (auto& s : sizes)
                m.push_back({s[0], s[1], bpp});
        return m;
    }();
    return modes;
}

Display::Display() : m_format(format_for_depth(16)) {}

Display::~Display() = default;

HRESULT Display::set_cooperative_level(HWND window, std::uint32_t flags)
{
    m_window = window;
    m_coop = flags;
    return DD_OK;
}

// Needs an exact match of size and depth; the last two arguments are ignored. On failure the
// previous mode stays in force.
HRESULT Display::set_display_mode(int width, int height, int bpp, int, std::uint32_t)
{
    for (const DisplayMode& m : display_modes())
    {
        if (m.width == width && m.height == height && m.bits_per_pixel == bpp)
        {
            m_width = width;
            m_height = height;
            m_format = format_for_depth(bpp);
            // The real video mode stays; the backend scales the logical screen.
            if (Backend* b = backend()) b->set_logical_size(width, height);
            return DD_OK;
        }
    }
    return DDERR_INVALIDMODE;
}

HRESULT Display::restore_display_mode()
{
    // No real video mode was changed, so the size and format last set simply remain.
    return DD_OK;
}

HRESULT Display::get_display_mode(SurfaceDesc& out) const
{
    out = SurfaceDesc{};
    out.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    out.width = m_width;
    out.height = m_height;
    out.pitch = m_width * bytes_per_pixel(m_format);
    out.refresh_rate = 60;
    out.pixel_format = m_format;
    return DD_OK;
}

HRESULT Display::enum_display_modes(const std::function<bool(const SurfaceDesc&)>& each) const
{
    for (const DisplayMode& m : display_modes())
    {
        SurfaceDesc d;
        d.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
        d.width = m.width;
        d.height = m.height;
        d.pixel_format = format_for_depth(m.bits_per_pixel);
        d.pitch = m.width * bytes_per_pixel(d.pixel_format);
        d.refresh_rate = 60;
        // A callback that returns false ends the listing early, which still counts as success.
        if (!each(d)) break;
    }
    return DD_OK;
}

HRESULT Display::create_surface(const SurfaceDesc& desc, Surface** out)
{
    if (!out || !(desc.flags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    const std::uint32_t caps = desc.caps;
    if (caps & DDSCAPS_PRIMARYSURFACE)
    {
        if (g_primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        const bool chain = (caps & DDSCAPS_FLIP) && (caps & DDSCAPS_COMPLEX);
        // A flipping primary must ask for exactly one back buffer.
        if (chain && (!(desc.flags & DDSD_BACKBUFFERCOUNT) || desc.back_buffer_count != 1))
            return DDERR_INVALIDPARAMS;
        // Size and format come from the current mode; those in the descriptor are ignored for a
        // primary.
        auto* front = new Primary(m_width, m_height, m_format,
                                  caps | DDSCAPS_VISIBLE | (chain ? DDSCAPS_FRONTBUFFER : 0));
        if (chain)
        {
            // PRIMARYSURFACE, FLIP and COMPLEX on the front become FLIP, COMPLEX and BACKBUFFER
            // here.
            const std::uint32_t back_caps =
                (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER;
            front->m_back = new Surface(m_width, m_height, m_format, back_caps);
            front->m_back->m_front = front;
        }
        g_primary = front;
        *out = front;
        return DD_OK;
    }
    if (!(desc.flags & DDSD_WIDTH) || !(desc.flags & DDSD_HEIGHT) || desc.width < 1 ||
        desc.height < 1)
        return DDERR_INVALIDPARAMS;
    PixelFormat f = m_format;
    if (caps & DDSCAPS_ZBUFFER)
    {
        int depth = (desc.flags & DDSD_ZBUFFERBITDEPTH) ? desc.zbuffer_bit_depth : 16;
        // A pixel format overrides the z-buffer depth field: 24 there with a 32-bit format gives
        // 32. With neither, the depth is 16.
        if (desc.flags & DDSD_PIXELFORMAT) depth = static_cast<int>(desc.pixel_format.bit_count);
        if (depth != 16 && depth != 24 && depth != 32) return DDERR_INVALIDPIXELFORMAT;
        f = format_zbuffer(depth);
    }
    else if (desc.flags & DDSD_PIXELFORMAT)
    {
        f = desc.pixel_format;
        if (f.bit_count != 8 && f.bit_count != 16 && f.bit_count != 24 && f.bit_count != 32)
            return DDERR_INVALIDPIXELFORMAT;
    }
    // Sizes come from picture headers too: one that no driver could hold is
    // refused as out of memory instead of being allocated.
    constexpr long long k_max_side = 16384, k_max_bytes = 256LL << 20;
    // 16384x16384 at 8 bits is exactly 256 MiB and passes; at 16 bits it is refused.
    if (desc.width > k_max_side || desc.height > k_max_side ||
        static_cast<long long>(desc.width) * desc.height * bytes_per_pixel(f) > k_max_bytes)
        return DDERR_OUTOFMEMORY;
    *out = new Surface(desc.width, desc.height, f, caps);
    return DD_OK;
}

HRESULT Display::create_palette(std::uint32_t caps, const PaletteEntry* entries, Palette** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new Palette(caps, entries);
    return DD_OK;
}

HRESULT
enumerate_display_drivers(const std::function<bool(const Guid*, const char*, const char*)>& each)
{
    if (!each(nullptr, "Primary Display Driver", "display")) return DD_OK;
    for (std::size_t i = 0; i < g_test_drivers.size(); ++i)
    {
        // This identifier lives only for one callback, so a callback that needs it later must copy
        // it. The first test driver gets data1 = 1; the primary driver has a null one.
        Guid g;
        g.data1 = static_cast<std::uint32_t>(i + 1);
        if (!each(&g, g_test_drivers[i].description.c_str(), g_test_drivers[i].name.c_str())) break;
    }
    return DD_OK;
}

// The driver identifier is ignored, so each choice gives the same kind of display.
HRESULT create_display(const Guid*, Display** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new Display();
    return DD_OK;
}
} // namespace plat
