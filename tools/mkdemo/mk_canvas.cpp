/*
 * Shapes and text are painted straight into one pixel array, which is then serialised as a picture
 * file. Later calls cover earlier ones, so the order of drawing is the depth order. Trapezoids are
 * built from one-row rectangles and centred text from a measuring pass plus a drawing pass, so
 * both inherit the clipping of the calls beneath them. The road scene takes its coordinates from
 * the canvas size, and the BMP writer only reads the pixels.
 */
#include "tools/mkdemo/mk_canvas.h"
#include "tools/mkdemo/mk_fonts.h"

#include <algorithm>

namespace mkdemo
{
namespace
{
// Mixes each 8-bit channel separately, with a from 0 (under) to 255 (over); adding 127 rounds to
// nearest. For 100 under 200 at a = 64 the sum is 31900 + 127, which gives 125. The top byte comes
// out zero.
std::uint32_t blend(std::uint32_t under, std::uint32_t over, int a)
{
    std::uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
    {
        const int u = static_cast<int>((under >> s) & 0xFF),
                  o = static_cast<int>((over >> s) & 0xFF);
        out |= static_cast<std::uint32_t>((u * (255 - a) + o * a + 127) / 255) << s;
    }
    return out;
}

void le(std::string& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
} // namespace

Canvas::Canvas(int width, int height, std::uint32_t fill)
    : w(width), h(height), px(static_cast<size_t>(width) * height, fill)
{
}

void Canvas::rect(int x, int y, int rw, int rh, std::uint32_t colour)
{
    // Clipping the bounds first keeps the index inside px: x = -3 with rw = 5 fills columns 0 and
    // 1. A zero or negative size draws nothing.
    for (int r = std::max(0, y); r < std::min(h, y + rh); ++r)
        for (int c = std::max(0, x); c < std::min(w, x + rw); ++c)
            px[static_cast<size_t>(r) * w + c] = colour;
}

void Canvas::trapezoid(int y0, int y1, int x0l, int x0r, int x1l, int x1r, std::uint32_t colour)
{
    for (int r = std::max(0, y0); r < std::min(h, y1); ++r)
    {
        // Row y1 is excluded, so t stays below 1 and the last row stops just short of the lower
        // edge's width.
        const double t = y1 > y0 ? double(r - y0) / (y1 - y0) : 0.0;
        const int l = static_cast<int>(x0l + t * (x1l - x0l));
        const int rr = static_cast<int>(x0r + t * (x1r - x0r));
        rect(l, r, rr - l, 1, colour);
    }
}

bool Canvas::text(const char* ttf, int pixel_size, const std::string& s, int x, int y,
                  std::uint32_t colour)
{
    TextBitmap t;
    if (!render_text(ttf, pixel_size, s, t)) return false;
    for (int r = 0; r < t.h; ++r)
        for (int c = 0; c < t.w; ++c)
        {
            const int a = t.coverage[static_cast<size_t>(r) * t.w + c];
            const int X = x + c, Y = y + r;
            // Clipped pixel by pixel, so text may hang over any edge of the canvas.
            if (a && X >= 0 && Y >= 0 && X < w && Y < h)
                px[static_cast<size_t>(Y) * w + X] =
                    blend(px[static_cast<size_t>(Y) * w + X], colour, a);
        }
    return true;
}

int Canvas::text_width(const char* ttf, int pixel_size, const std::string& s)
{
    TextBitmap t;
    return render_text(ttf, pixel_size, s, t) ? t.w : 0;
}

bool Canvas::centred_text(const char* ttf, int pixel_size, const std::string& s, int y,
                          std::uint32_t colour)
{
    // Text wider than the canvas gets a negative x and loses both ends.
    return text(ttf, pixel_size, s, (w - text_width(ttf, pixel_size, s)) / 2, y, colour);
}

std::string bmp24_bytes(const Canvas& c)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
    const int row = (c.w * 3 + 3) & ~3;
    const std::uint32_t image = static_cast<std::uint32_t>(row) * c.h;
    std::string out = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, so it is also the offset of the
    // pixels.
    le(out, 54 + image, 4);
    le(out, 0, 4);
    le(out, 54, 4);
    le(out, 40, 4);
    le(out, static_cast<std::uint32_t>(c.w), 4);
    le(out, static_cast<std::uint32_t>(c.h), 4);
    le(out, 1, 2);
    le(out, 24, 2);
    le(out, 0, 4);
    le(out, image, 4);
    le(out, 2835, 4); // 72 dpi
    le(out, 2835, 4);
    le(out, 0, 4);
    le(out, 0, 4);
    // A positive height in the header means the bottom row comes first.
    for (int y = c.h - 1; y >= 0; --y)
    {
        for (int x = 0; x < c.w; ++x)
        {
            const std::uint32_t p = c.px[static_cast<size_t>(y) * c.w + x];
            out += static_cast<char>(p & 0xFF);
            out += static_cast<char>((p >> 8) & 0xFF);
            out += static_cast<char>((p >> 16) & 0xFF);
        }
        out.append(static_cast<size_t>(row - c.w * 3), '\0');
    }
    return out;
}
} // namespace mkdemo

namespace mkdemo
{
void road_scene(Canvas& c, int phase)
{
    const int horizon = c.h * 2 / 5;
    c.rect(0, 0, c.w, horizon, 0x6FA8DC);             // sky
    c.rect(0, horizon, c.w, c.h - horizon, 0x3C8D2F); // grass
    const int mid = c.w / 2;
    c.trapezoid(horizon, c.h, mid - c.w / 40, mid + c.w / 40, mid - c.w * 2 / 5, mid + c.w * 2 / 5,
                0x555555);
    // Lane marks: dashes whose rows come nearer with the phase.
    const int depth = c.h - horizon;
    for (int k = 0; k < 8; ++k)
    {
        // The dashes lie 16/128 apart and wrap from near to far, so the picture repeats every 8
        // phases.
        const double z = ((k * 16 + phase * 2) % 128) / 128.0; // 0 far .. 1 near
        // Squaring z bunches the marks near the horizon: z = 0.5 lies only a quarter of the way
        // down.
        const int y = horizon + static_cast<int>(z * z * depth);
        const int len = 1 + static_cast<int>(z * depth / 10);
        const int half = 1 + static_cast<int>(z * c.w / 160);
        c.rect(mid - half, y, 2 * half, len, 0xF0F0F0);
    }
    // The car from behind: body, cabin, rear lights and wheels.
    const int cw = c.w / 4, ch = c.h / 7;
    const int cx = mid - cw / 2, cy = c.h - ch * 2;
    // The wheels go first so that the body hides their upper inner part.
    c.rect(cx - cw / 12, cy + ch * 3 / 4, cw / 6, ch / 2, 0x111111);
    c.rect(cx + cw - cw / 12, cy + ch * 3 / 4, cw / 6, ch / 2, 0x111111);
    c.rect(cx, cy, cw, ch, 0xC81E1E);
    c.rect(cx + cw / 6, cy - ch / 2, cw * 2 / 3, ch / 2, 0x9E1616);
    c.rect(cx + cw / 4, cy - ch * 2 / 5, cw / 2, ch / 3, 0x8FB8D8);
    c.rect(cx + cw / 16, cy + ch / 5, cw / 6, ch / 5, 0xFFB000);
    c.rect(cx + cw - cw / 16 - cw / 6, cy + ch / 5, cw / 6, ch / 5, 0xFFB000);
}
} // namespace mkdemo
