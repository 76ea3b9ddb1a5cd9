/*
 * Decodes run-length PCX rows into a locked focus or a newly made surface, turning each palette
 * index into a screen pixel when the screen is not 8-bit, and encodes rows the other way for
 * writing. The loaders keep one order: open the file, read the palette from its end if wanted,
 * seek back to the header, check it, then decode from the byte after it. Palettes pass through the
 * shared xvga_palette_entries table. A file that does not open gives an error code or null, while
 * an illegal header or a missing palette goes to fatal_error.
 */
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/lefile.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Leaves the stream at the end of the file, so a caller that wants the header next has to seek
// back, as open_picture does.
void read_palette_bytes(std::FILE* stream, unsigned char* buffer)
{
    if (rc_fseek(stream, -PCX_PALETTE_SIZE, SEEK_END) != 0 ||
        std::fread(buffer, 1, PCX_PALETTE_SIZE, stream) != PCX_PALETTE_SIZE)
        fatal_error(" %s(%d) : error reading\n", SRC_FILE, __LINE__);
}

void copy_to_library_palette(const unsigned char* buffer)
{
    // The bytes lie as red, green, blue triplets: entry 2 comes from bytes 6, 7 and 8.
    for (int i = 0; i < 256; ++i)
    {
        xvga_palette_entries[i].red = buffer[3 * i];
        xvga_palette_entries[i].green = buffer[3 * i + 1];
        xvga_palette_entries[i].blue = buffer[3 * i + 2];
    }
}

// Only version 5 pictures of manufacturer 10 and a real size are decoded; a
// caller that went on without its picture would draw from a missing surface.
void check_header(const char* name, const t_pcx_header& h)
{
    if (h.manufacturer != 10 || h.version != 5)
        fatal_error(" %s(%d) : %s is not a version 5 PCX picture (manufacturer %d, version %d)\n",
                    SRC_FILE, __LINE__, name, h.manufacturer, h.version);
    // The corners are inclusive, so xmax one below xmin gives a width of 0 and is refused here.
    if (pcx_width(h) < 1 || pcx_height(h) < 1 || h.bytes_per_line < 1)
        fatal_error(" %s(%d) : %s has an illegal PCX size (%d x %d, %d bytes per line)\n", SRC_FILE,
                    __LINE__, name, pcx_width(h), pcx_height(h), h.bytes_per_line);
}

// A new surface is sized from the header: the header must not claim more
// than the file can hold. A row of bytes-per-line pixels takes at least two
// bytes for each run of 63, and a row wider than its bytes per line would be
// a surface the data never fills.
void check_data_fits(std::FILE* f, const char* name, const t_pcx_header& h)
{
    // Rounds up to whole runs of 63: 320 bytes per line need 6 runs, so 12 bytes, and 200 such
    // rows need at least 2400 bytes. Less data than that cannot describe the picture, however well
    // it is packed.
    const long long row_bytes = 2LL * ((h.bytes_per_line + 62) / 63);
    if (pcx_width(h) > h.bytes_per_line || !c_le_file(f).holds(pcx_height(h), row_bytes))
        fatal_error(" %s(%d) : %s cannot hold a PCX picture of %d x %d with %d bytes per line\n",
                    SRC_FILE, __LINE__, name, pcx_width(h), pcx_height(h), h.bytes_per_line);
}

// Stores decoded indexes as target pixels by the pixel conversion mode.
void store_row(unsigned char* target, const unsigned char* row, int count)
{
    // The target row needs room for count pixels of 1, 2 or 3 bytes; the loaders call
    // check_conversion_fits before any row is stored.
    switch (xvga_pixel_format.conversion_mode)
    {
    case PIXCONV_NONE:
        std::memcpy(target, row, static_cast<size_t>(count));
        break;
    case PIXCONV_8_TO_16:
        for (int x = 0; x < count; ++x)
        {
            const auto p = static_cast<std::uint16_t>(convert_color(row[x], 8));
            // Copying the two bytes works at any address, so the target row need not be aligned
            // for 16-bit access.
            std::memcpy(target + 2 * x, &p, 2);
        }
        break;
    case PIXCONV_8_TO_24:
        for (int x = 0; x < count; ++x)
        {
            const std::uint32_t p = convert_color(row[x], 8);
            // The lowest byte goes first: pixel 0x00112233 is stored as 33, 22, 11.
            target[3 * x] = static_cast<unsigned char>(p);
            target[3 * x + 1] = static_cast<unsigned char>(p >> 8);
            target[3 * x + 2] = static_cast<unsigned char>(p >> 16);
        }
        break;
    default:
        break; // 24-bit data has no indexes to convert: the target keeps its contents
    }
}

// Decodes the rows after the header into the target memory.
void decode_picture(std::FILE* f, const t_pcx_header& h, unsigned char* target, int pitch,
                    int width, int rows)
{
    // The buffer takes the full bytes per line, not just the visible width, because the padding of
    // a row must be decoded too before the next row can start.
    std::vector<unsigned char> row(static_cast<size_t>(h.bytes_per_line), 0);
    // With a width of 319 and 320 bytes per line, 320 pixels are decoded and 319 stored. Clipping
    // to a narrower screen works the same way.
    const int store = width < h.bytes_per_line ? width : h.bytes_per_line;
    for (int y = 0; y < rows; ++y)
    {
        if (decode_pcx_row(f, row.data(), h.bytes_per_line, h.bytes_per_line) != 0)
        {
            // The broken row is dropped as a whole; the rows above it stay, those below keep the
            // target's old contents, and the caller still counts the load as done.
            log_printf(" %s(%d) : picture data ends at row %d\n", SRC_FILE, __LINE__, y);
            return;
        }
        store_row(target + static_cast<long>(y) * pitch, row.data(), store);
    }
}

// Opens the file, reads the palette when asked and the header: the open
// stream, or null (with *result 1000 or 1001).
std::FILE* open_picture(const char* name, bool read_palette, t_pcx_header* header, int* result)
{
    std::FILE* f = rc_fopen(name);
    if (!f)
    {
        *result = 1000;
        return nullptr;
    }
    // The caller gets no palette bytes back: the local buffer is dropped, and the colours live on
    // in the library palette.
    if (read_palette)
    {
        unsigned char buffer[PCX_PALETTE_SIZE];
        read_pcx_palette(f, buffer);
    }
    // Reading the palette has moved the stream to the end. After this step it stands at byte 128,
    // where the rows begin, and decode_picture relies on that.
    if (rc_fseek(f, 0, SEEK_SET) != 0 || read_pcx_header(f, header) != 0)
    {
        rc_fclose(f);
        *result = 1001;
        return nullptr;
    }
    *result = 0;
    return f;
}

// The shared part of the surface and texture loaders.
plat::Surface* load_to_new_surface(const char* name, int* width, int* height,
                                   plat::Surface* (*make)(int w, int h, const void* context),
                                   const void* context)
{
    // The two loaders differ only in the make callback, which gets the picture size and the
    // untouched context pointer.
    t_pcx_header h;
    int result = 0;
    // An 8-bit screen takes the indexes as they are, so the palette is read only when they have to
    // be converted.
    std::FILE* f =
        open_picture(name, xvga_pixel_format.conversion_mode != PIXCONV_NONE, &h, &result);
    if (!f) return nullptr;
    log_printf(" %s(%d)  : header read]\n", SRC_FILE, __LINE__);
    check_header(name, h);
    // Both checks come before make, so a header with a false size cannot cause a huge surface to
    // be created.
    check_data_fits(f, name, h);
    log_printf(" %s(%d)  : no error header read]\n", SRC_FILE, __LINE__);
    *width = pcx_width(h);
    *height = pcx_height(h);
    log_printf("creating surface %d,%d\n", *width, *height);
    plat::Surface* s = make(*width, *height, context);
    // This has to happen before the first row is stored, since pixels wider than the surface's own
    // would run over the row ends.
    check_conversion_fits(s->format());
    log_printf("creation succesfull\n");
    int pitch = 0;
    auto* memory = static_cast<unsigned char*>(lock_surface(s, &pitch));
    decode_picture(f, h, memory, pitch, *width, *height);
    unlock_surface(s, memory);
    rc_fclose(f);
    return s;
}

// Carries the texture arguments through the void pointer of load_to_new_surface. It holds only a
// pointer to the format, which must stay valid until the surface is made.
struct t_texture_target
{
    unsigned caps;
    const plat::PixelFormat* format;
};
} // namespace

// Both edges belong to the picture: xmin 0 and xmax 319 make 320 pixels.
int pcx_width(const t_pcx_header& h)
{
    return h.xmax - h.xmin + 1;
}
int pcx_height(const t_pcx_header& h)
{
    return h.ymax - h.ymin + 1;
}

// All 128 bytes are read although few are used, which leaves the stream at the first row. On a
// short read the header is not touched.
int read_pcx_header(std::FILE* stream, t_pcx_header* header)
{
    unsigned char raw[PCX_HEADER_SIZE];
    if (std::fread(raw, 1, sizeof raw, stream) != sizeof raw) return 1001;
    header->manufacturer = raw[0];
    header->version = raw[1];
    header->xmin = le_i16(raw + 4);
    header->ymin = le_i16(raw + 6);
    header->xmax = le_i16(raw + 8);
    header->ymax = le_i16(raw + 10);
    header->bytes_per_line = le_i16(raw + 66);
    return 0;
}

// A byte with both top bits set holds a count in its low six bits and is followed by the value: C5
// 07 gives five pixels of 7, while 41 stands for itself. A count of 0 uses up its two bytes and
// yields no pixel.
int decode_pcx_row(std::FILE* stream, unsigned char* row, int bytes_per_line, int store)
{
    int x = 0;
    while (x < bytes_per_line)
    {
        int b = std::fgetc(stream);
        if (b == EOF) return 1001;
        int count = 1;
        if ((b & 0xC0) == 0xC0)
        {
            count = b & 0x3F;
            b = std::fgetc(stream);
            if (b == EOF) return 1001;
        }
        // x also advances over pixels beyond store, so the whole row is consumed from the stream
        // even when only part of it is kept.
        for (; count > 0 && x < bytes_per_line; --count, ++x)
            if (x < store) row[x] = static_cast<unsigned char>(b);
    }
    return 0;
}

// Writes the packed rows only, without header or palette. Each row is packed on its own, so no run
// crosses into the next row.
void write_pcx_lines(std::FILE* stream, const unsigned char* rows, int width, int count, int pitch)
{
    log_printf("%s[%d]\n", SRC_FILE, __LINE__);
    for (int r = 0; r < count; ++r)
    {
        log_printf("%s[%d]\n", SRC_FILE, __LINE__);
        log_printf("y = %d , xsize = %d , pitch = %d\n", r, width, pitch);
        const unsigned char* row = rows + static_cast<long>(r) * pitch;
        int i = 0;
        while (i < width)
        {
            const unsigned char b = row[i];
            // Low values are written singly, even when they repeat; only bytes that would look
            // like a count are packed as runs.
            if (b < 0xC0)
            {
                std::fputc(b, stream);
                ++i;
                continue;
            }
            // A byte of 0xC0 or more always needs a count byte. The run
            // leaves its last equal byte to start the next run.
            int k = 1;
            while (i + k < width && row[i + k] == b)
                ++k;
            // Five bytes of C8 give k = 5 and n = 4, written as C4 C8; the one left over then
            // gives k = 1 and is written as C1 C8.
            int n = k - 1;
            if (n < 1) n = 1;
            // Six bits hold no count above 63; the rest of a longer run is picked up by the next
            // pass.
            if (n > 63) n = 63;
            std::fputc(0xC0 + n, stream);
            std::fputc(b, stream);
            i += n;
        }
    }
    log_printf("%s[%d]\n", SRC_FILE, __LINE__);
}

// Takes the colours unchanged, without the black adjustment of read_pcx_palette. Only an apply
// value of exactly 1 hands them to set_palette_entries.
int load_pcx_palette(const char* name, int apply)
{
    std::FILE* f = rc_fopen(name);
    if (!f) return 1000;
    unsigned char buffer[PCX_PALETTE_SIZE];
    read_palette_bytes(f, buffer);
    rc_fclose(f);
    copy_to_library_palette(buffer);
    if (apply == 1) set_palette_entries(xvga_palette_entries, 0, 256);
    return 0;
}

// The buffer needs 768 bytes and comes back adjusted, equal to what the library palette receives.
// An entry 0 of (0, 0, 0) becomes (1, 0, 0), a red too faint to notice.
void read_pcx_palette(std::FILE* stream, unsigned char* buffer)
{
    read_palette_bytes(stream, buffer);
    // Only the key index may convert to the key pixel: it becomes black, and
    // every other black entry is moved off black.
    for (int i = 0; i < 256; ++i)
    {
        unsigned char* e = buffer + 3 * i;
        if (i == PCX_KEY_INDEX)
            e[0] = e[1] = e[2] = 0;
        else if (e[0] == 0 && e[1] == 0 && e[2] == 0)
            e[0] = 1;
    }
    copy_to_library_palette(buffer);
}

int get_pcx_size(const char* name, int* width, int* height)
{
    std::FILE* f = rc_fopen(name);
    if (!f) return 1000;
    // The fields start at zero, so a file too short for a header yields a size of 1 x 1.
    t_pcx_header h{};
    read_pcx_header(f, &h);
    rc_fclose(f);
    *width = pcx_width(h);
    *height = pcx_height(h);
    return 0;
}

// Returns 0, 1000 or 1001. PCX_APPLY_PALETTE has an effect only together with PCX_READ_PALETTE,
// and the focus number is looked at only with PCX_DRAW.
int load_pcx_to_focus(int focus, const char* name, int flags)
{
    t_pcx_header h;
    int result = 0;
    std::FILE* f = open_picture(name, (flags & PCX_READ_PALETTE) != 0, &h, &result);
    if (!f) return result;
    check_header(name, h);
    if (flags & PCX_DRAW)
    {
        log_printf("bpl %d, width %d\n", h.bytes_per_line, pcx_width(h));
        if (focus < 0 || focus >= FOCUS_COUNT)
            fatal_error(" %s(%d) : unidentified focus error (%d).\n", SRC_FILE, __LINE__, focus);
        // When the focus gives no memory the drawing is skipped, but the palette is still applied
        // and the result is 0.
        if (auto* memory = static_cast<unsigned char*>(lock_focus(focus)))
        {
            check_conversion_fits(focus_surface(focus)->format());
            // A larger picture is cut at the right and bottom: 800 x 600 on a 640 x 480 screen
            // shows its top left part.
            const int width = pcx_width(h) < xvga_xres ? pcx_width(h) : xvga_xres;
            const int rows = pcx_height(h) < xvga_yres ? pcx_height(h) : xvga_yres;
            decode_picture(f, h, memory, xvga_focus_pitch[focus], width, rows);
            unlock_focus(focus, memory);
        }
    }
    if ((flags & PCX_READ_PALETTE) && (flags & PCX_APPLY_PALETTE))
        set_palette_entries(xvga_palette_entries, 0, 256);
    rc_fclose(f);
    return 0;
}

plat::Surface* load_pcx_surface(const char* name, int* width, int* height)
{
    plat::Surface* s = load_to_new_surface(
        name, width, height, [](int w, int h, const void*) { return make_mem_surface(w, h); },
        nullptr);
    if (s) log_printf(" %s(%d)  : closing\n", SRC_FILE, __LINE__);
    return s;
}

plat::Surface* load_pcx_texture(const char* name, int* width, int* height, unsigned caps,
                                const plat::PixelFormat& format)
{
    // The conversions pack into the texture's format while it loads.
    set_masks_pixel_format(format);
    const t_texture_target target{caps, &format};
    plat::Surface* s = load_to_new_surface(
        name, width, height,
        [](int w, int h, const void* context)
        {
            const auto* t = static_cast<const t_texture_target*>(context);
            return make_format_surface(w, h, t->caps, *t->format);
        },
        &target);
    // Sets the conversion back from the texture's format to the screen's. It stands before the
    // test of s because a load that failed has changed the masks as well.
    get_xvga_pixel_format();
    if (s) log_printf(" %s(%d)  : closing\n", SRC_FILE, __LINE__);
    return s;
}
