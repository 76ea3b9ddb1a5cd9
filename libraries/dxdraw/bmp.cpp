#include "libraries/dxdraw/bmp.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/files.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
void put16(std::uint8_t*& p, int v)
{
    *p++ = static_cast<std::uint8_t>(v);
    *p++ = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t*& p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint8_t channel(std::uint32_t pixel, int c)
{
    const std::uint32_t mask = static_cast<std::uint32_t>(xvga_pixel_format.masks[c]);
    return static_cast<std::uint8_t>(((pixel & mask) >> xvga_pixel_format.positions[c])
                                     << xvga_pixel_format.shifts[c]);
}

// The colours of an 8-bit screen: its palette as it is set.
plat::PaletteEntry g_screen_palette[256];

// A screen pixel of the screen's depth as blue, green, red.
void bmp_pixel_bgr(std::uint32_t pixel, int bits_per_pixel, std::uint8_t out[3])
{
    if (bits_per_pixel == 8)
    {
        const plat::PaletteEntry& e = g_screen_palette[pixel & 0xFF];
        out[0] = e.blue;
        out[1] = e.green;
        out[2] = e.red;
        return;
    }
    out[0] = channel(pixel, PF_BLUE);
    out[1] = channel(pixel, PF_GREEN);
    out[2] = channel(pixel, PF_RED);
}
} // namespace

bool write_bmp_headers(std::FILE* stream, int width, int height)
{
    std::uint8_t h[BMP_HEADERS_SIZE] = {};
    std::uint8_t* p = h;
    *p++ = 'B';
    *p++ = 'M';
    put32(p, 3u * width * height + BMP_HEADERS_SIZE);
    put16(p, 0);
    put16(p, 0);
    put32(p, BMP_HEADERS_SIZE);
    put32(p, 40);
    put32(p, static_cast<std::uint32_t>(width));
    put32(p, static_cast<std::uint32_t>(height));
    put16(p, 1);
    put16(p, 24);
    // compression, sizes, resolutions, colours: 0
    return std::fwrite(h, 1, sizeof h, stream) == sizeof h;
}

namespace
{
// The surface a screenshot is taken from: the focus the caller names (the
// game passes 1, the back screen); anything else is the screen.
plat::Surface* screenshot_surface(int focus)
{
    plat::Surface* s = (focus == 1 || focus == 2) ? focus_surface(focus) : nullptr;
    return s ? s : xvga_screen;
}

// A screenshot that could not be written is no reason to end the race: the
// player is told what failed (on stderr too, since a full disk also stops
// the log) and the game goes on.
void report_write_error(const char* name, int error)
{
    log_printf(" %s(%d) : (save_bmp) error writing file %s: %s.\n", SRC_FILE, __LINE__, name,
               std::strerror(error));
    std::fprintf(stderr, " %s(%d) : (save_bmp) error writing file %s: %s.\n", SRC_FILE, __LINE__,
                 name, std::strerror(error));
}
} // namespace

bool save_bmp(int focus, const char* name)
{
    plat::Surface* screen = screenshot_surface(focus);
    std::FILE* f = plat::open_file(name, "wb");
    if (!f) fatal_error(" %s(%d) : (save_bmp) can't create file %s.", SRC_FILE, __LINE__, name);
    const int width = screen->width(), height = screen->height();
    bool written = write_bmp_headers(f, width, height);
    int error = written ? 0 : errno;
    get_xvga_pixel_format();
    // Pixels are read by the screen's own depth, so an 8-bit screen is not
    // read past its end.
    const int bpp = static_cast<int>(screen->format().bit_count);
    const int bytes = (bpp + 7) / 8;
    if (bpp == 8)
    {
        if (plat::Palette* pal = screen->palette())
            std::memcpy(g_screen_palette, pal->entries(), sizeof g_screen_palette);
        else
            std::memcpy(g_screen_palette, xvga_palette_entries, sizeof g_screen_palette);
    }
    int pitch = 0;
    auto* memory = static_cast<const std::uint8_t*>(lock_surface(screen, &pitch));
    std::vector<std::uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = height - 1; y >= 0; --y)
    {
        const std::uint8_t* src = memory + static_cast<long>(y) * pitch;
        for (int x = 0; x < width; ++x)
        {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, src + x * bytes, static_cast<size_t>(bytes));
            bmp_pixel_bgr(pixel, bpp, &row[static_cast<size_t>(x) * 3]);
        }
        if (written && std::fwrite(row.data(), 1, row.size(), f) != row.size())
        {
            written = false;
            error = errno;
        }
    }
    unlock_surface(screen, const_cast<std::uint8_t*>(memory));
    // Buffered bytes reach the disk at the close: its failure counts too.
    if (std::fclose(f) != 0 && written)
    {
        written = false;
        error = errno;
    }
    if (!written) report_write_error(name, error);
    return written;
}
