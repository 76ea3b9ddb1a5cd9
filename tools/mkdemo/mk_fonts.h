// The bitmap fonts of the demo data, rendered from the free DejaVu TrueType
// fonts at generation time, and the text rendering the HUD art shares.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo
{
// One ".fnt" file: its TrueType source, size, colour and the extra blank
// columns every glyph carries, which the game takes back with a negative
// character spacing.
struct FontStyle
{
    const char* file;
    const char* ttf;
    int pixel_size;
    int colour; // palette index of the strokes
    int pad;
};
extern const FontStyle k_font_styles[];
extern const int k_font_style_count;

// The font files of each font set, by font index (0..16).
extern const char* const k_font_sets[2][17];

// Coverage (0..255) of a line of text; false when the font cannot be read.
struct TextBitmap
{
    int w = 0, h = 0, baseline = 0;
    std::vector<std::uint8_t> coverage;
};
bool render_text(const char* ttf, int pixel_size, const std::string& text, TextBitmap& out);

// The directory of the DejaVu fonts.
std::string ttf_path(const char* ttf);

} // namespace mkdemo
