// The display object: cooperative level, the display modes (the logical
// screen; the real video mode is never changed: the backend scales the
// logical screen onto the desktop or a window), surfaces and palettes.
#pragma once
#include "platform/core/msg.h"
#include "platform/surface/surface.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat
{
// Published cooperative-level flags.
constexpr std::uint32_t DDSCL_FULLSCREEN = 0x00000001;
constexpr std::uint32_t DDSCL_NORMAL = 0x00000008;
constexpr std::uint32_t DDSCL_EXCLUSIVE = 0x00000010;
constexpr std::uint32_t DDSCL_ALLOWMODEX = 0x00000040;

struct Guid
{
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
};
static_assert(sizeof(Guid) == 16);

struct DisplayMode
{
    int width;
    int height;
    int bits_per_pixel;
};

class Display : public RefCounted
{
  public:
    Display();
    HRESULT set_cooperative_level(HWND window, std::uint32_t flags);
    // Any mode of display_modes(); sets the logical screen size of the backend.
    HRESULT set_display_mode(int width, int height, int bits_per_pixel, int refresh_rate = 0,
                             std::uint32_t flags = 0);
    HRESULT restore_display_mode();
    HRESULT get_display_mode(SurfaceDesc& out) const;
    // Calls `each` with every mode (width, height, pixel format); stops when it
    // returns false.
    HRESULT enum_display_modes(const std::function<bool(const SurfaceDesc&)>& each) const;
    // DDSD_CAPS is needed. A primary takes the display mode's size and format
    // (with DDSCAPS_FLIP | DDSCAPS_COMPLEX and one back buffer it is a flip
    // chain); other surfaces need DDSD_WIDTH and DDSD_HEIGHT and take the
    // display's format unless DDSD_PIXELFORMAT (or, for a z-buffer,
    // DDSD_ZBUFFERBITDEPTH) gives one.
    HRESULT create_surface(const SurfaceDesc& desc, Surface** out);
    HRESULT create_palette(std::uint32_t caps, const PaletteEntry* entries, Palette** out);

    const PixelFormat& pixel_format() const { return m_format; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint32_t cooperative_flags() const { return m_coop; }

  protected:
    ~Display() override;

  private:
    HWND m_window = 0;
    std::uint32_t m_coop = 0;
    int m_width = 640;
    int m_height = 480;
    PixelFormat m_format;
};

// The modes the display offers: the 18 of the game's table (320x200 to
// 1024x768 at 8, 16 and 24 bits). Surfaces of 32 bits can still be made.
const std::vector<DisplayMode>& display_modes();

// DirectDrawEnumerate: the primary display (no GUID), then any test drivers.
HRESULT enumerate_display_drivers(
    const std::function<bool(const Guid* guid, const char* description, const char* name)>& each);
// DirectDrawCreate: null or any GUID gives the one display object.
HRESULT create_display(const Guid* guid, Display** out);

// Test hook: drivers listed after the primary display, as {description, name}.
struct DriverName
{
    std::string description;
    std::string name;
};
void set_test_display_drivers(std::vector<DriverName> drivers);

// Test hook: the layout of the 16-bit display modes (5-6-5 unless set).
void set_display_16bit_rgb555(bool on);
} // namespace plat
