/*
 * Loads a true-colour TGA in two stages: tga_decode turns the stream into 32-bit words with the
 * top row first, then load_tga packs those words into a new 16-bit surface. The decoder knows
 * nothing of the target format, and load_tga nothing of the file's row order. The global pixel
 * format is shared state: load_tga switches it to the texture's format before converting, and
 * calls get_xvga_pixel_format before each of its returns.
 */
#include "libraries/dx3d/tga.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/lefile.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"

namespace
{
constexpr int k_tga_header_bytes = 18;
constexpr int k_tga_true_colour = 2;
constexpr int k_tga_top_left_origin = 0x20;

} // namespace

// On a 0 result the image may be partly filled, since its size is set before the rows are read, so
// callers must ignore it. The stream stays open for the caller to close.
int tga_decode(std::FILE* f, t_tga_image& image)
{
    c_le_file file(f);
    unsigned char h[k_tga_header_bytes];
    if (!file.bytes(h, sizeof h))
    {
        log_printf("ERROR: load_tga - header cannot be read\n");
        return 0;
    }
    const int id_length = h[0];
    if (h[1] != 0) fatal_error("%s[%d] : TGA cannot be colormapped\n", SRC_FILE, __LINE__);
    if (h[2] != k_tga_true_colour)
        fatal_error("%s[%d] : No RGB uncompressed TGA!(%d)\n", SRC_FILE, __LINE__, h[2]);
    const int width = le_u16(h + 12);
    const int height = le_u16(h + 14);
    const int depth = h[16];
    const int descriptor = h[17];
    if (depth != 24 && depth != 32)
    {
        log_printf("ERROR: load_tga - not a 32 or 24 - bit TGA file(%d)\n", depth);
        return 0;
    }
    // The id field lies between the header and the pixels, so it must be skipped before the size
    // test and the first row read.
    if (id_length > 0 && std::fseek(f, id_length, SEEK_CUR) != 0) return 0;
    // Known before a byte of it is read: nothing is sized from a header that
    // claims more pixels than the file holds.
    if (!file.holds(static_cast<long long>(width) * height, depth / 8))
    {
        log_printf("ERROR: load_tga - file ends inside the pixels\n");
        return 0;
    }
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.argb.assign(static_cast<size_t>(width) * height, 0);
    const int bytes = depth / 8;
    std::vector<unsigned char> row(static_cast<size_t>(width) * bytes);
    for (int r = 0; r < height; ++r)
    {
        // A width of 0 makes an empty row, for which no read is tried.
        if (!row.empty() && !file.bytes(row.data(), row.size()))
        {
            log_printf("ERROR: load_tga - file ends inside the pixels\n");
            return 0;
        }
        // Without the top-left bit the file starts with the bottom row: in a picture 4 rows high,
        // file row 0 goes to y = 3 and file row 3 to y = 0.
        const int y = (descriptor & k_tga_top_left_origin) ? r : height - 1 - r;
        std::uint32_t* out = image.argb.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
        {
            const unsigned char* p = row.data() + static_cast<size_t>(x) * bytes;
            // A 24-bit pixel has no alpha byte and becomes opaque: file bytes 10 20 30 (hex) give
            // 0xFF302010.
            const std::uint32_t a = bytes == 4 ? p[3] : 0xFFu;
            out[x] = a << 24 | static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
        }
    }
    return 1;
}

// Width and height are written only on success; on a null result they keep the caller's values.
plat::Surface* load_tga(const char* name, int* width, int* height, std::uint32_t caps,
                        const plat::PixelFormat& format)
{
    log_printf("Rshift: %d, Rpos: %d\n", xvga_pixel_format.shifts[PF_RED],
               xvga_pixel_format.positions[PF_RED]);
    log_printf("Gshift: %d, Gpos: %d\n", xvga_pixel_format.shifts[PF_GREEN],
               xvga_pixel_format.positions[PF_GREEN]);
    log_printf("Bshift: %d, Bpos: %d\n", xvga_pixel_format.shifts[PF_BLUE],
               xvga_pixel_format.positions[PF_BLUE]);
    set_masks_pixel_format(format);
    std::FILE* f = rc_fopen(name);
    if (!f)
    {
        get_xvga_pixel_format();
        return nullptr;
    }
    log_printf("Reading TGA file\n");
    t_tga_image image;
    const int ok = tga_decode(f, image);
    rc_fclose(f);
    // The copy below writes one 16-bit word per pixel, so a format of another size is refused
    // before a surface is made.
    if (!ok || plat::bytes_per_pixel(format) != 2)
    {
        if (ok) log_printf("ERROR: load_tga - the texture format is not a 16-bit format\n");
        get_xvga_pixel_format();
        return nullptr;
    }
    *width = image.width;
    *height = image.height;
    log_printf("creating surface %d,%d\n", image.width, image.height);
    plat::Surface* surface = make_format_surface(image.width, image.height, caps, format);
    restore_surface(surface);
    int pitch = 0;
    auto* bits = static_cast<std::uint8_t*>(lock_surface(surface, &pitch));
    // Alpha is kept only if both the file and the format have it; otherwise pixels convert as
    // plain 24-bit colours.
    const bool alpha = image.depth == 32 && (format.flags & plat::DDPF_ALPHAPIXELS);
    for (int y = 0; y < image.height; ++y)
    {
        // Rows are found by the pitch in bytes, which can be larger than width * 2.
        auto* row = reinterpret_cast<std::uint16_t*>(bits + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < image.width; ++x)
        {
            const std::uint32_t argb = image.argb[static_cast<size_t>(y) * image.width + x];
            // The library's colours hold red in the lowest byte.
            const std::uint32_t bgr =
                (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16;
            // With red and blue swapped, 0xFF302010 arrives here as 0x102030, red 0x30 lowest; the
            // alpha byte is added back only for a format that takes it.
            row[x] = static_cast<std::uint16_t>(
                alpha ? convert_color(bgr | (argb & 0xFF000000u), 32) : convert_color(bgr, 24));
        }
    }
    unlock_surface(surface, bits);
    get_xvga_pixel_format();
    return surface;
}
