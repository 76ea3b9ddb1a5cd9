// The one palette of the demo data and the PCX writer that every picture of
// the demo data goes through.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo
{
struct Rgb
{
    std::uint8_t r, g, b;
};
using Palette = std::array<Rgb, 256>;

// Named entries of the palette (the HUD art and the fonts draw with these).
namespace pal
{
constexpr int BLACK = 0; // first grey of the ramp 0..15 (0 black, 15 white)
constexpr int WHITE = 15;
constexpr int GREY_DARK = 4;
constexpr int GREY = 8;
constexpr int GREY_LIGHT = 12;
constexpr int CUBE = 16; // 16..231: the 6 x 6 x 6 colour cube
constexpr int RED = 232;
constexpr int DARK_RED = 233;
constexpr int ORANGE = 234;
constexpr int YELLOW = 235;
constexpr int DARK_YELLOW = 236;
constexpr int GREEN = 237;
constexpr int DARK_GREEN = 238;
constexpr int CYAN = 239;
constexpr int BLUE = 240;
constexpr int DARK_BLUE = 241;
constexpr int NAVY = 242; // panel fill
constexpr int PANEL_EDGE = 243;
constexpr int GOLD = 244;
constexpr int SHADOW = 245;      // near-black outline of glyphs and art
constexpr int TRANSPARENT = 254; // black: the transparency of pictures and textures
constexpr int KEY = 255;         // the colour key of sprites, glyphs and screens
} // namespace pal

// Index of the cube colour nearest to r, g, b (levels 0..5 each).
constexpr int cube_index(int r, int g, int b)
{
    return pal::CUBE + r * 36 + g * 6 + b;
}

const Palette& demo_palette();
// The files that carry the palette: the low- and high-resolution palettes
// of the start-up skeleton.
extern const char* const k_palette_files[2];

// Writes an 8-bit, one-plane, version 5 run-length PCX of w x h indexes.
bool write_pcx_file(const std::string& path, int w, int h, const std::vector<std::uint8_t>& pixels,
                    const Palette& palette);

} // namespace mkdemo
