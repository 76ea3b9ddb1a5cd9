/*
 * Turns the bytes of a BMP file into rows of red, green and blue bytes, top row first.
 * ld_read_bitmap gathers the file in memory and hands it to ld_decode_bitmap, which has
 * read_header fill a t_header, checks that the pixel rows lie inside the data, and then calls
 * decode_row for each row. The bounds are settled before any pixel is read: c_fields::u and
 * decode_row check nothing themselves, so a new read needs its own has() first. A failure at any
 * stage leaves the output picture empty.
 */
#include "launcher/ld_bitmap.h"
#include "platform/core/files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ld
{
namespace
{
constexpr std::uint32_t k_rgb = 0;       // uncompressed
constexpr std::uint32_t k_bitfields = 3; // uncompressed with colour masks

// Little-endian fields at an offset, each checked against the data's length.
class c_fields
{
  public:
    c_fields(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    // Subtracts instead of adding at + n, which could wrap around for a huge offset and pass the
    // test.
    bool has(std::size_t at, std::size_t n) const { return at <= m_size && n <= m_size - at; }
    // Assembles 1 to 4 bytes, lowest first; the caller must have checked the range with has().
    std::uint32_t u(std::size_t at, int bytes) const
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<std::uint32_t>(m_data[at + i]) << (8 * i);
        return v;
    }
    const std::uint8_t* at(std::size_t offset) const { return m_data + offset; }

  private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

struct t_mask
{
    std::uint32_t m_mask = 0;
    int m_shift = 0;
    int m_bits = 0;
};

// Splits a colour mask into its shift and the length of its lowest run of ones: 0x7C00 gives shift
// 10 and 5 bits.
t_mask make_mask(std::uint32_t mask)
{
    t_mask m{mask, 0, 0};
    // Without this return the loop below would never end, as a zero mask has no set bit to reach.
    if (mask == 0) return m;
    while (!(mask & 1u))
    {
        mask >>= 1;
        ++m.m_shift;
    }
    while (mask & 1u)
    {
        mask >>= 1;
        ++m.m_bits;
    }
    return m;
}

// A masked channel scaled to 0..255.
std::uint8_t channel(std::uint32_t pixel, const t_mask& m)
{
    if (m.m_bits == 0) return 0;
    const std::uint32_t v = (pixel & m.m_mask) >> m.m_shift;
    const std::uint32_t top = (m.m_bits >= 32 ? 0xFFFFFFFFu : (1u << m.m_bits) - 1u);
    // Adding half of top rounds to nearest: 16 of 5 bits gives (16 * 255 + 15) / 31 = 132. The
    // product needs 64 bits for wide masks.
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255u + top / 2) / top);
}

struct t_header
{
    long m_width = 0, m_height = 0;
    bool m_top_down = false;
    int m_bits = 0;
    std::uint32_t m_compression = k_rgb;
    std::size_t m_palette_at = 0, m_palette_entry = 4, m_colours = 0;
    std::size_t m_pixels_at = 0;
    t_mask m_masks[3];
};

bool read_header(const c_fields& f, t_header& h)
{
    if (!f.has(0, 18) || f.u(0, 1) != 'B' || f.u(1, 1) != 'M') return false;
    h.m_pixels_at = f.u(10, 4);
    const std::uint32_t size = f.u(14, 4);
    // Covers the fixed fields read below, up to offset 26 for a 12-byte header and 54 for one of
    // 40 bytes or more.
    if (size < 12 || !f.has(14, size)) return false;
    std::uint32_t used = 0;
    if (size == 12)
    {
        h.m_width = f.u(18, 2);
        h.m_height = f.u(20, 2);
        h.m_bits = static_cast<int>(f.u(24, 2));
        h.m_palette_entry = 3;
    }
    else
    {
        if (size < 40) return false;
        h.m_width = static_cast<std::int32_t>(f.u(18, 4));
        const std::int32_t height = static_cast<std::int32_t>(f.u(22, 4));
        h.m_top_down = height < 0;
        // Widened before the negation, since the lowest 32-bit value has no positive counterpart
        // in 32 bits.
        h.m_height = h.m_top_down ? -static_cast<long>(height) : height;
        h.m_bits = static_cast<int>(f.u(28, 2));
        h.m_compression = f.u(30, 4);
        used = f.u(46, 4);
    }
    if (f.u(14 + (size == 12 ? 8 : 12), 2) != 1) return false; // one plane
    h.m_palette_at = 14 + size;
    if (h.m_compression == k_bitfields)
    {
        if (h.m_bits != 16 && h.m_bits != 32) return false;
        // The masks follow a 40-byte header; later headers hold them.
        const std::size_t masks = size == 40 ? h.m_palette_at : 14 + 40;
        // The three masks take 12 bytes here, so a palette would start after them.
        if (size == 40) h.m_palette_at += 12;
        if (!f.has(masks, 12)) return false;
        for (int c = 0; c < 3; ++c)
            h.m_masks[c] = make_mask(f.u(masks + 4 * c, 4));
    }
    else if (h.m_compression != k_rgb)
        return false;
    else if (h.m_bits == 16)
        for (int c = 0; c < 3; ++c)
            h.m_masks[c] = make_mask(0x1Fu << (10 - 5 * c)); // 5-5-5
    else if (h.m_bits == 32)
        for (int c = 0; c < 3; ++c)
            h.m_masks[c] = make_mask(0xFFu << (16 - 8 * c));
    switch (h.m_bits)
    {
    case 1:
    case 4:
    case 8:
        // A count of 0 means the full palette, and a larger count is cut to it: at 4 bits, both 0
        // and 300 give 16 colours.
        h.m_colours = used == 0 || used > (1u << h.m_bits) ? (1u << h.m_bits) : used;
        break;
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    if (h.m_width < 1 || h.m_height < 1 || h.m_width > k_bitmap_max_side ||
        h.m_height > k_bitmap_max_side || h.m_width * h.m_height > k_bitmap_max_pixels)
        return false;
    return f.has(h.m_palette_at, h.m_colours * h.m_palette_entry);
}

void decode_row(const c_fields& f, const t_header& h, std::size_t row_at, std::uint8_t* out)
{
    const std::uint8_t* row = f.at(row_at);
    for (long x = 0; x < h.m_width; ++x, out += 3)
    {
        if (h.m_bits <= 8)
        {
            const long bit = x * h.m_bits;
            // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 has shift 4 and
            // pixel 1 has shift 0 in the same byte.
            const int shift = 8 - h.m_bits - static_cast<int>(bit % 8);
            const std::size_t index = (row[bit / 8] >> shift) & ((1u << h.m_bits) - 1u);
            // An index past the palette shows black.
            if (index >= h.m_colours) continue;
            // Palette entries store blue, green, red, so the bytes are swapped on the way out.
            const std::size_t e = h.m_palette_at + index * h.m_palette_entry;
            out[0] = static_cast<std::uint8_t>(f.u(e + 2, 1));
            out[1] = static_cast<std::uint8_t>(f.u(e + 1, 1));
            out[2] = static_cast<std::uint8_t>(f.u(e, 1));
        }
        else if (h.m_bits == 24)
        {
            out[0] = row[x * 3 + 2];
            out[1] = row[x * 3 + 1];
            out[2] = row[x * 3];
        }
        else
        {
            const std::size_t at = row_at + static_cast<std::size_t>(x) * (h.m_bits / 8);
            const std::uint32_t pixel = f.u(at, h.m_bits / 8);
            for (int c = 0; c < 3; ++c)
                out[c] = channel(pixel, h.m_masks[c]);
        }
    }
}
} // namespace

bool ld_decode_bitmap(const std::uint8_t* data, std::size_t size, c_bitmap& out)
{
    out = c_bitmap{};
    if (!data) return false;
    const c_fields f(data, size);
    t_header h;
    if (!read_header(f, h)) return false;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which makes 12
    // bytes.
    const std::size_t stride = ((static_cast<std::size_t>(h.m_width) * h.m_bits + 31) / 32) * 4;
    if (!f.has(h.m_pixels_at, stride * static_cast<std::size_t>(h.m_height))) return false;
    // Zero-filled, because decode_row skips pixels whose index is past the palette and relies on
    // them being black already.
    out.m_rgb.assign(static_cast<std::size_t>(h.m_width * h.m_height) * 3, 0);
    for (long y = 0; y < h.m_height; ++y)
    {
        const long file_row = h.m_top_down ? y : h.m_height - 1 - y;
        decode_row(f, h, h.m_pixels_at + static_cast<std::size_t>(file_row) * stride,
                   out.m_rgb.data() + static_cast<std::size_t>(y * h.m_width) * 3);
    }
    out.m_width = static_cast<int>(h.m_width);
    out.m_height = static_cast<int>(h.m_height);
    return true;
}

bool ld_read_bitmap(const std::string& path, c_bitmap& out)
{
    out = c_bitmap{};
    const int fd = plat::open_regular(plat::resolve_path(path), O_RDONLY);
    if (fd < 0) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    bool ok = true;
    for (;;)
    {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is tried again and does not count as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
        // Checked after each block, so a file that is too large costs at most one buffer beyond
        // the limit.
        if (bytes.size() > k_bitmap_max_file)
        {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok && ld_decode_bitmap(bytes.data(), bytes.size(), out);
}
} // namespace ld
