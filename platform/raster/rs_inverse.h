// The inverse palette of indexed targets: for every 5-5-5 colour the index of
// the nearest of the 256 palette entries. Internal to raster/.
#pragma once
#include <cstdint>

namespace plat::rs
{
constexpr int k_inverse_size = 32768;

// The 8-bit value of a 5-bit channel, as the table's cells stand for it.
constexpr int inverse_level(int five)
{
    return five * 255 / 31;
}

// The distance the table minimises: green weighs most, blue least, as the eye
// tells them apart.
constexpr int inverse_distance(int dr, int dg, int db)
{
    return dr * dr * 3 + dg * dg * 4 + db * db * 2;
}

// Fills out[32768] (index (r << 10) | (g << 5) | b) from 256 x 0x00RRGGBB:
// each cell gets the entry at the least distance, the lowest index of those
// at the same distance.
void build_inverse(const std::uint32_t* palette, std::uint8_t* out);
} // namespace plat::rs
