// The image archive "rc.img" with its index "rc.ind": the HUD art of both
// layout sets (the 640 x 480 pieces and the half-size 320 x 200 pieces), the
// count-down and warning signs, gauges in every fill step, and arrows.
#include "tools/mkdemo/mk_fonts.h"
#include "tools/mkdemo/mk_palette.h"
#include "tools/mkdemo/writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mkdemo
{
namespace
{
constexpr int IMAGE_COUNT = 187; // images 0..186

struct Image
{
    int w = 1, h = 1, hot_x = 0, hot_y = 0;
    std::vector<std::uint8_t> px;

    Image(int w_, int h_, int hx = 0, int hy = 0)
        : w(w_), h(h_), hot_x(hx), hot_y(hy), px(w_ * h_, pal::KEY)
    {
    }
    void set(int x, int y, int c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(c);
    }
    void fill(int x0, int y0, int x1, int y1, int c) // x1, y1 exclusive
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, int c)
    {
        fill(x0, y0, x1, y0 + 1, c);
        fill(x0, y1 - 1, x1, y1, c);
        fill(x0, y0, x0 + 1, y1, c);
        fill(x1 - 1, y0, x1, y1, c);
    }
    // A panel: filled, with a light edge and a dark outer line.
    void panel(int fillc, int edge)
    {
        fill(0, 0, w, h, pal::SHADOW);
        fill(1, 1, w - 1, h - 1, edge);
        fill(2, 2, w - 2, h - 2, fillc);
    }
    void disc(int cx, int cy, int r, int c)
    {
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r) set(cx + x, cy + y, c);
    }
    // Convex polygon fill by testing every pixel centre against every edge.
    void polygon(const std::vector<std::pair<double, double>>& pts, int c)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const double px_ = x + 0.5, py = y + 0.5;
                bool pos = false, neg = false;
                for (size_t i = 0; i < pts.size(); ++i)
                {
                    const auto& a = pts[i];
                    const auto& b = pts[(i + 1) % pts.size()];
                    const double cr = (b.first - a.first) * (py - a.second) -
                                      (b.second - a.second) * (px_ - a.first);
                    (cr > 0 ? pos : neg) |= cr != 0;
                }
                if (!(pos && neg)) set(x, y, c);
            }
    }
    // Text centred on cx, cy, with a dark shadow.
    void text(const std::string& s, int size, int cx, int cy, int c,
              const char* ttf = "DejaVuSans-Bold.ttf")
    {
        TextBitmap tb;
        if (!render_text(ttf, size, s, tb)) return;
        const int x0 = cx - tb.w / 2, y0 = cy - tb.h / 2;
        for (int pass = 0; pass < 2; ++pass)
            for (int y = 0; y < tb.h; ++y)
                for (int x = 0; x < tb.w; ++x)
                    if (tb.coverage[static_cast<size_t>(y) * tb.w + x] >= 112)
                    {
                        if (pass == 0)
                            set(x0 + x + 1, y0 + y + 1, pal::SHADOW);
                        else
                            set(x0 + x, y0 + y, c);
                    }
    }
};

// A scale of 1 draws for 640 x 480, 0.5 for 320 x 200.
int sc(double v, double s)
{
    return std::max(1, static_cast<int>(std::lround(v * s)));
}

Image marker() // image 0: no animation uses it
{
    Image im(8, 8);
    im.frame(0, 0, 8, 8, pal::WHITE);
    return im;
}

// Count-down sign: "3", "2", "1" in red, "GO" in green.
Image countdown(const std::string& label, double s)
{
    const int n = sc(64, s);
    Image im(n, n);
    im.panel(pal::NAVY, pal::PANEL_EDGE);
    const bool go = label == "GO";
    im.disc(n / 2, n / 2, n / 2 - sc(6, s), go ? pal::DARK_GREEN : pal::DARK_RED);
    im.text(label, sc(go ? 24 : 36, s), n / 2, n / 2, go ? pal::GREEN : pal::RED);
    return im;
}

// The loading bar: a gradient from green to yellow with a frame.
Image progress_bar(double s)
{
    // The half-size bar stands at x 246 of a 320-column screen: 74 columns fit.
    const int w = s < 1 ? 74 : 150, h = sc(12, s);
    Image im(w, h);
    for (int x = 0; x < w; ++x)
        im.fill(x, 0, x + 1, h, x < w / 3 ? pal::GREEN : x < 2 * w / 3 ? pal::YELLOW : pal::ORANGE);
    im.frame(0, 0, w, h, pal::WHITE);
    return im;
}

// Wide enough for the longest line of the three languages.
Image pause_panel(double s)
{
    const bool half = s < 1;
    const int w = half ? 220 : 320, h = sc(120, s);
    Image im(w, h, w / 2, sc(85, s));
    im.panel(pal::NAVY, pal::PANEL_EDGE);
    const int rule = half ? 17 : 30; // under the title
    im.fill(sc(8, s), rule, w - sc(8, s), rule + (half ? 1 : 2), pal::PANEL_EDGE);
    return im;
}

// Damage gauge: a column of ten cells, `level` of them lit, green to red.
Image damage_gauge(int level, int levels, double s)
{
    const int w = sc(34, s), h = sc(34, s);
    Image im(w, h);
    im.panel(pal::NAVY, pal::PANEL_EDGE);
    const int cells = levels - 1;
    const int x0 = sc(4, s), x1 = w - sc(4, s);
    for (int i = 0; i < cells; ++i)
    {
        const int y1 = h - 2 - (h - 4) * i / cells, y0 = h - 2 - (h - 4) * (i + 1) / cells;
        const int lit = i < level;
        const int c = !lit                ? pal::GREY_DARK
                      : i < cells / 2     ? pal::GREEN
                      : i < cells * 4 / 5 ? pal::YELLOW
                                          : pal::RED;
        im.fill(x0, y0 + 1, x1, y1, c);
    }
    return im;
}

// Turbo gauge: a row of ten cells, `level` of them lit in blue to cyan.
Image turbo_gauge(int level, double s)
{
    const int w = sc(96, s), h = sc(16, s);
    Image im(w, h);
    im.panel(pal::NAVY, pal::PANEL_EDGE);
    for (int i = 0; i < 10; ++i)
    {
        const int x0 = 2 + (w - 4) * i / 10, x1 = 2 + (w - 4) * (i + 1) / 10;
        im.fill(x0 + 1, 3, x1, h - 3, i < level ? (i < 7 ? pal::BLUE : pal::CYAN) : pal::GREY_DARK);
    }
    return im;
}

Image wrong_way(double s)
{
    const int w = sc(240, s), h = sc(50, s);
    Image im(w, h, w / 2, h / 2);
    im.panel(pal::DARK_RED, pal::RED);
    // a U-turn arrow at the left
    const int a = sc(30, s);
    im.polygon({{sc(6, s), h / 2.0}, {sc(6, s) + a * 0.6, h * 0.2}, {sc(6, s) + a * 0.6, h * 0.8}},
               pal::YELLOW);
    im.text("WRONG WAY", sc(24, s), w / 2 + sc(14, s), h / 2, pal::YELLOW);
    return im;
}

Image plain_panel(int w, int h, double s, int fillc = pal::NAVY)
{
    Image im(sc(w, s), sc(h, s));
    im.panel(fillc, pal::PANEL_EDGE);
    return im;
}

// A panel on the part of an image from column `left` on, with separator
// lines at the rows `rules`: the rest of the image is see-through. The hot
// spot lifts the panel above its layout item, over the labels at its top.
Image framed_panel(int w, int h, int left, int hot_y, const std::vector<int>& rules)
{
    Image im(w, h, 0, hot_y);
    Image inner(w - left, h);
    inner.panel(pal::NAVY, pal::PANEL_EDGE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < inner.w; ++x)
            im.set(left + x, y, inner.px[static_cast<size_t>(y) * inner.w + x]);
    const int margin = w - left > 100 ? 6 : 4;
    for (int y : rules)
        im.fill(left + margin, y, w - margin, y + 1, pal::PANEL_EDGE);
    return im;
}

// The time panels, each around the texts the dashboard writes at its items
// and with its lines in the gaps between their rows: the circuit's (time,
// lap times, position and laps) and the point-to-point track's (time,
// record, position).
Image circuit_panel(bool half)
{
    return half ? framed_panel(87, 87, 0, 6, {23, 62})
                : framed_panel(166, 230, 0, 14, {47, 72, 131, 183});
}
Image point_to_point_panel(bool half)
{
    return half ? framed_panel(91, 73, 21, 6, {23, 48}) : framed_panel(154, 148, 0, 14, {48, 100});
}

// The speed panel: the game writes the speed and the gauges' labels on it,
// and draws the turbo and damage gauges over it; the damage label stands at
// its top.
Image speed_panel(const std::string& unit, double s)
{
    const bool half = s < 1;
    Image im = half ? framed_panel(85, 68, 17, 7, {}) : framed_panel(156, 155, 0, 15, {83});
    // The half-size panel's label needs a few pixels more than half the size
    // to keep its slash apart from the letters.
    im.text(unit, half ? 9 : 14, im.w - (half ? 14 : 28), im.h - (half ? 7 : 12), pal::CYAN);
    return im;
}

// Alternating police lights (three frames).
Image police_lights(int frame, double s)
{
    const int w = sc(64, s), h = sc(32, s);
    Image im(w, h);
    im.panel(pal::SHADOW, pal::GREY_DARK);
    const int r = h / 2 - sc(5, s);
    im.disc(w / 4, h / 2, r, frame == 0 ? pal::RED : frame == 1 ? pal::DARK_RED : pal::RED);
    im.disc(3 * w / 4, h / 2, r, frame == 1 ? pal::BLUE : frame == 0 ? pal::DARK_BLUE : pal::BLUE);
    return im;
}

Image banner(const std::string& label, int c, double s)
{
    Image im = plain_panel(200, 60, s);
    im.text(label, sc(22, s), im.w / 2, im.h / 2, c);
    return im;
}

// An arrow pointing at `angle` (radians, 0 right, clockwise on screen).
Image arrow(double angle, int c, int size)
{
    Image im(size, size, size / 2, size / 2);
    const double cx = size / 2.0, cy = size / 2.0, r = size * 0.45;
    auto pt = [&](double along, double across)
    {
        return std::pair<double, double>{cx + std::cos(angle) * along - std::sin(angle) * across,
                                         cy + std::sin(angle) * along + std::cos(angle) * across};
    };
    im.polygon({pt(r, 0), pt(0, r * 0.8), pt(0, -r * 0.8)}, c);
    im.polygon({pt(0.05, r * 0.35), pt(0.05, -r * 0.35), pt(-r, -r * 0.35), pt(-r, r * 0.35)}, c);
    return im;
}

std::vector<Image> make_images()
{
    std::vector<Image> v(IMAGE_COUNT, Image(1, 1));
    const double hi = 1.0, lo = 0.5;
    v[0] = marker();
    // 640 x 480 set
    v[1] = countdown("1", hi);
    v[2] = countdown("2", hi);
    v[3] = countdown("3", hi);
    v[4] = countdown("GO", hi);
    v[5] = progress_bar(hi);
    v[6] = pause_panel(hi);
    for (int i = 0; i < 11; ++i)
        v[7 + i] = damage_gauge(i, 11, hi);
    v[18] = wrong_way(hi);
    for (int i = 0; i < 11; ++i)
        v[19 + i] = turbo_gauge(i, hi);
    v[30] = plain_panel(170, 36, hi);
    for (int i = 0; i < 3; ++i)
        v[31 + i] = police_lights(i, hi);
    // 320 x 200 set
    v[34] = progress_bar(lo);
    v[35] = pause_panel(lo);
    v[36] = marker();
    for (int i = 0; i < 10; ++i)
        v[37 + i] = damage_gauge(i, 10, lo);
    v[47] = wrong_way(lo);
    for (int i = 0; i < 11; ++i)
        v[48 + i] = turbo_gauge(i, lo);
    v[59] = countdown("3", lo);
    v[60] = countdown("2", lo);
    v[61] = countdown("1", lo);
    v[62] = countdown("GO", lo);
    v[63] = plain_panel(170, 36, lo);
    for (int i = 0; i < 3; ++i)
        v[64 + i] = police_lights(i, lo);
    v[67] = circuit_panel(true);
    v[68] = speed_panel("mph", lo);
    v[69] = point_to_point_panel(true);
    v[70] = banner("BUSTED", pal::CYAN, lo);
    v[71] = banner("GAME OVER", pal::RED, lo);
    v[72] = point_to_point_panel(false);
    v[73] = circuit_panel(false);
    v[74] = banner("BUSTED", pal::CYAN, hi);
    v[75] = banner("GAME OVER", pal::RED, hi);
    v[76] = speed_panel("km/h", lo);
    v[77] = speed_panel("km/h", hi);
    v[78] = speed_panel("mph", hi);
    // Arrows: every other animation turns an arrow through its frames.
    const int colours[] = {pal::YELLOW, pal::GREEN, pal::CYAN, pal::ORANGE, pal::WHITE, pal::RED};
    for (int n = 79; n < IMAGE_COUNT; ++n)
        if (v[n].w == 1)
        {
            const int k = n - 79;
            const int size = n >= 152 ? 16 : 24;
            v[n] = arrow(k * 3.14159265 / 2.0, colours[(k / 4) % 6], size);
        }
    return v;
}

void put16(std::vector<std::uint8_t>& out, int v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, int v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        std::fprintf(stderr, "mkdemo: cannot create %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

// Data file: the highest image number, then each record (size, hot spot,
// one palette index per pixel). Index file: a 2-byte header, then the
// record offset of every image from image 1 on.
bool write_images(const std::string& dir)
{
    const std::vector<Image> images = make_images();
    std::vector<std::uint8_t> data, index;
    put16(data, IMAGE_COUNT - 1);
    put16(index, IMAGE_COUNT - 1);
    for (int n = 0; n < IMAGE_COUNT; ++n)
    {
        const Image& im = images[n];
        if (n > 0) put32(index, static_cast<int>(data.size()));
        put16(data, im.w);
        put16(data, im.h);
        put16(data, im.hot_x);
        put16(data, im.hot_y);
        data.insert(data.end(), im.px.begin(), im.px.end());
    }
    return write_file(dir + "/rc.img", data) && write_file(dir + "/rc.ind", index);
}
} // namespace mkdemo
