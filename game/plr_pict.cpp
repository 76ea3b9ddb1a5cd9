// "PICTURE.PCX": the render surface as an 8-bit PCX picture (tweak mode).
#include "game/plr_drive.h"
#include "game/skelet2d.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/files.h"
#include "platform/surface/surface.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Stores the low byte first, as PCX header words need whatever the host's byte order: 639 (0x27F)
// becomes 0x7F, 0x02.
void put16(unsigned char* at, int v)
{
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// The 0..255 value of a pixel's channel under its mask.
int channel(std::uint32_t pixel, std::uint32_t mask)
{
    // An empty mask has no set bit, so the shift loop below would never find its end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // The shifted mask is the channel's largest value, so full intensity always scales to 255.
    // With mask 0xF800 the shift is 11 and top is 31; a raw 16 gives 16 * 255 / 31 = 131.
    const std::uint32_t top = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
}

// A deeper screen has no palette of its own: its pixels become indexes of a
// 3-3-2 colour cube, which is the palette written.
void to_cube(const std::uint8_t* src, int width, int height, int pitch, const plat::PixelFormat& f,
             std::vector<unsigned char>& rows, unsigned char palette[768])
{
    // Rounds up to whole bytes, so a 15-bit format still reads 2 bytes per pixel.
    const int bytes = static_cast<int>((f.bit_count + 7) / 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::uint32_t p = 0;
            // Copying bytes avoids an unaligned read with 3-byte pixels, and the bytes of p not
            // copied stay zero. Rows are stepped by pitch, which can be larger than width * bytes.
            std::memcpy(&p, src + static_cast<long>(y) * pitch + x * bytes,
                        static_cast<size_t>(bytes));
            // Keeps the top 3, 3 and 2 bits of the 0..255 values, so r and g are 0..7 and b is
            // 0..3.
            const int r = channel(p, f.r_mask) >> 5, g = channel(p, f.g_mask) >> 5,
                      b = channel(p, f.b_mask) >> 6;
            rows[static_cast<size_t>(y) * width + x] =
                static_cast<unsigned char>(r << 5 | g << 2 | b);
        }
    for (int i = 0; i < 256; ++i)
    {
        // Must unpack the index exactly as the loop above packed it. Index 0x49 holds r 2, g 2, b
        // 1 and becomes the colour 72, 72, 85.
        palette[i * 3] = static_cast<unsigned char>((i >> 5) * 255 / 7);
        palette[i * 3 + 1] = static_cast<unsigned char>(((i >> 2) & 7) * 255 / 7);
        palette[i * 3 + 2] = static_cast<unsigned char>((i & 3) * 255 / 3);
    }
}
} // namespace

void plr_write_picture()
{
    plat::Surface* s = focus_surface(skelet2d_get_renderfocus());
    const int width = s->width(), height = s->height();
    int pitch = 0;
    auto* memory = static_cast<const std::uint8_t*>(lock_surface(s, &pitch));
    std::vector<unsigned char> rows(static_cast<size_t>(width) * height);
    unsigned char palette[768];
    if (s->format().bit_count == 8)
    {
        // Drops the row padding: rows is packed at width bytes per line, which is also the line
        // length given to write_pcx_lines.
        for (int y = 0; y < height; ++y)
            std::memcpy(&rows[static_cast<size_t>(y) * width],
                        memory + static_cast<long>(y) * pitch, static_cast<size_t>(width));
        for (int i = 0; i < 256; ++i)
        {
            palette[i * 3] = xvga_palette_entries[i].red;
            palette[i * 3 + 1] = xvga_palette_entries[i].green;
            palette[i * 3 + 2] = xvga_palette_entries[i].blue;
        }
    }
    else
        to_cube(memory, width, height, pitch, s->format(), rows, palette);
    // Pixels and palette are copied by now, so the surface is not held locked during the file
    // writing.
    unlock_surface(s, const_cast<std::uint8_t*>(memory));
    std::FILE* f = plat::open_file("PICTURE.PCX", "wb");
    if (!f)
    {
        log_printf("%s(%d) : could not write PICTURE.PCX\n", SRC_FILE, __LINE__);
        return;
    }
    unsigned char header[PCX_HEADER_SIZE] = {};
    // PCX signature, version 5 (with a 256-colour palette), run-length encoding, 8 bits per pixel.
    header[0] = 10, header[1] = 5, header[2] = 1, header[3] = 8;
    // The header holds the last column and row, not the size: 640 pixels wide is stored as 639.
    put16(header + 8, width - 1);
    put16(header + 10, height - 1);
    // One colour plane, followed by its bytes per line.
    header[65] = 1;
    put16(header + 66, width);
    std::fwrite(header, 1, sizeof header, f);
    write_pcx_lines(f, rows.data(), width, height, width);
    // The marker 12 must come directly before the 768 palette bytes that end the file, as readers
    // look for it 769 bytes from the end.
    std::fputc(12, f);
    std::fwrite(palette, 1, sizeof palette, f);
    std::fclose(f);
}
