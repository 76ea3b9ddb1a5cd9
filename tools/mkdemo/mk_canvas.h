// A small true-colour canvas for the launcher's pictures and the intro movie:
// filled rectangles, anti-aliased text from the DejaVu fonts, and the 24-bit
// BMP file the launcher's dialogs show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo
{
struct Canvas
{
    int w = 0, h = 0;
    std::vector<std::uint32_t> px; // 0x00RRGGBB, rows top to bottom

    Canvas(int width, int height, std::uint32_t fill);
    void rect(int x, int y, int rw, int rh, std::uint32_t colour);
    // A trapezoid between two rows whose left and right edges run from
    // (x0l, x0r) at row y0 to (x1l, x1r) at row y1 (the road in perspective).
    void trapezoid(int y0, int y1, int x0l, int x0r, int x1l, int x1r, std::uint32_t colour);
    // Text with its top-left corner at x, y; false when the font is missing.
    bool text(const char* ttf, int pixel_size, const std::string& s, int x, int y,
              std::uint32_t colour);
    // The width of a text, for centring (0 when the font is missing).
    static int text_width(const char* ttf, int pixel_size, const std::string& s);
    bool centred_text(const char* ttf, int pixel_size, const std::string& s, int y,
                      std::uint32_t colour);
};

// An uncompressed bottom-up 24-bit BMP of the canvas.
std::string bmp24_bytes(const Canvas& c);
} // namespace mkdemo

namespace mkdemo
{
// The demo's picture of a red car on a country road; `phase` moves the lane
// marks towards the viewer (one step a movie frame).
void road_scene(Canvas& c, int phase);
} // namespace mkdemo
