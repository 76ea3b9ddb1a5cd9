// The launcher's own reader of its dialogs' pictures (the BMP files of the
// bitmaps 132 and 143 and the icon 128), so that a damaged picture is shown as
// none instead of reaching a reader that trusts its header.
//
// Read: the Windows and OS/2 headers, uncompressed rows of 1, 4, 8, 16, 24 and
// 32 bits a pixel (16 and 32 bits also with bit-field masks), bottom-up or top-down.
// Refused: anything else (run-length coded or embedded pictures, no "BM"),
// a header, palette or row that lies outside the file, a side of 0 or above
// k_bitmap_max_side pixels, more than k_bitmap_max_pixels pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ld
{
constexpr int k_bitmap_max_side = 16384;
constexpr long k_bitmap_max_pixels = 16L * 1024 * 1024;
// The largest file read: the largest picture of 32 bits a pixel and its headers.
constexpr std::size_t k_bitmap_max_file = 64u * 1024 * 1024 + 4096;

// A picture, top row first, red, green and blue bytes for each pixel.
struct c_bitmap
{
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_rgb;
};

// False (and `out` empty) for a file that is missing, no regular file, too
// large or not a picture as above.
bool ld_read_bitmap(const std::string& path, c_bitmap& out);
bool ld_decode_bitmap(const std::uint8_t* data, std::size_t size, c_bitmap& out);
} // namespace ld
