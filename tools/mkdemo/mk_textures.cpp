// The demo textures, each written twice: as a PCX of palette indexes (the
// software renderer's cells and "init.pcx", the accumulator) and as a 24-bit
// TGA of the same picture (the hardware renderer). Sides are powers of two;
// transparent texels are palette index 254 in the PCX and the transparent
// colour red 255, green 0, blue 127 in the TGA.
#include "tools/mkdemo/mk_palette.h"
#include "tools/mkdemo/writers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace mkdemo
{
namespace
{
struct Picture
{
    int w, h;
    std::vector<std::uint8_t> px;
    std::uint8_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

using Painter = std::function<int(int x, int y, int w, int h)>;

Picture paint(int w, int h, const Painter& p)
{
    Picture pic{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.at(x, y) = static_cast<std::uint8_t>(p(x, y, w, h));
    return pic;
}

bool write_tga(const std::string& path, const Picture& pic, const Palette& palette)
{
    std::vector<unsigned char> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.push_back(static_cast<unsigned char>(pic.w));
    out.push_back(static_cast<unsigned char>(pic.w >> 8));
    out.push_back(static_cast<unsigned char>(pic.h));
    out.push_back(static_cast<unsigned char>(pic.h >> 8));
    out.push_back(24);
    out.push_back(0x20); // top-left origin
    for (std::uint8_t i : pic.px)
    {
        const Rgb c = i == pal::TRANSPARENT ? Rgb{255, 0, 127} : palette[i];
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// A disc of `inside` on `outside` (transparent corners for round things).
Painter disc(int inside, int outside, int rim = -1)
{
    return [=](int x, int y, int w, int h)
    {
        const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
        const float r2 = dx * dx + dy * dy;
        if (r2 > 0.25f) return outside;
        return rim >= 0 && r2 > 0.12f ? rim : inside;
    };
}

Painter stripes(int a, int b, int period, bool vertical)
{
    return [=](int x, int y, int, int) { return ((vertical ? x : y) / period) % 2 ? b : a; };
}

// The car bodies: the body colour with a darker band along the sides.
Painter car(int body, int band)
{
    return [=](int, int y, int, int h) { return y > h * 5 / 8 && y < h * 6 / 8 ? band : body; };
}

// The effects texture "S_SFX", in the cells the effects address by texture
// coordinates: the smoke puff (u 0 .. 0.395, v 0 .. 0.327), the finish
// flag's chequer (u 0.445 .. 0.51, v 0 .. 0.047), the skid marks' band
// (v 0.156 across u 0.45 .. 0.54), the spark texel (u, v 0.988), and the
// particles' cells in the row v 0.5 .. 0.625: leaf, three bird frames,
// letter, trash, paper sheet, rain streak. Everything else is transparent.
constexpr int k_sfx_cell = 32; // particle cells: 32 x 32 from y 128

int sfx_puff(float u, float v)
{
    const float du = (u - 0.1977f) / 0.1977f, dv = (v - 0.1634f) / 0.1634f;
    const float r2 = du * du + dv * dv;
    if (r2 > 1.0f) return pal::TRANSPARENT;
    return r2 < 0.35f ? pal::WHITE : (r2 < 0.7f ? pal::GREY_LIGHT : pal::GREY);
}

int sfx_leaf(int x, int y)
{
    const float dx = (x - 16) / 14.0f, dy = (y - 16) / 8.0f;
    if (dx * dx + dy * dy > 1.0f) return pal::TRANSPARENT;
    return y == 16 ? pal::DARK_GREEN : (x % 5 ? pal::GREEN : pal::DARK_GREEN);
}

// A bird seen from above: body along the cell, wings raised by frame.
int sfx_bird(int x, int y, int frame)
{
    const int body = std::abs(x - 16) <= 2 && y >= 6 && y <= 26;
    const int wing_y = 14 + (frame - 1) * 5 + std::abs(x - 16) * (frame - 1) / 4;
    const int wing = std::abs(y - wing_y) <= 2 && std::abs(x - 16) <= 15;
    return body || wing ? pal::SHADOW : pal::TRANSPARENT;
}

int sfx_particle(int x, int y)
{
    const int cell = x / k_sfx_cell, cx = x % k_sfx_cell, cy = (y - 128) % k_sfx_cell;
    if (y >= 128 + k_sfx_cell && cell != 7) return pal::TRANSPARENT;
    switch (cell)
    {
    case 0:
        return sfx_leaf(cx, cy);
    case 1:
    case 2:
    case 3:
        return sfx_bird(cx, cy, cell - 1);
    case 4: // a letter: white with a red stamp and a fold line
        if (cy < 6 || cy > 25) return pal::TRANSPARENT;
        if (cx > 22 && cx < 28 && cy > 8 && cy < 14) return pal::RED;
        return cx == cy + 2 || cx == 33 - cy ? pal::GREY : pal::WHITE;
    case 5: // trash: a crumpled brown and grey lump
        return (cx - 16) * (cx - 16) + (cy - 16) * (cy - 16) < 150
                   ? ((cx * 3 + cy * 5) % 7 < 3 ? pal::GREY : cube_index(3, 2, 1))
                   : pal::TRANSPARENT;
    case 6: // a sheet of paper with lines of print
        if (cx < 4 || cx > 27 || cy < 2 || cy > 29) return pal::TRANSPARENT;
        return cy % 4 == 0 && cx > 6 && cx < 25 ? pal::GREY_DARK : pal::WHITE;
    default: // a rain streak, two texels wide and 64 long
        return cx >= 15 && cx <= 16 && y < 128 + 2 * k_sfx_cell ? cube_index(3, 4, 5)
                                                                : pal::TRANSPARENT;
    }
}

int sfx(int x, int y, int w, int h)
{
    const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
    if (u >= 0.44f && u <= 0.52f && v <= 0.05f)
        return ((x / 2 + y / 2) % 2) ? pal::WHITE : pal::BLACK;
    if (u < 0.395f && v < 0.327f) return sfx_puff(u, v);
    if (u >= 0.44f && u <= 0.55f && v >= 0.14f && v <= 0.17f) return pal::GREY_DARK;
    if (u >= 0.97f && v >= 0.97f) return pal::YELLOW;
    if (y >= 128 && y < 192) return sfx_particle(x, y);
    return pal::TRANSPARENT;
}

// The track's scrolling sky for the software renderer: darker blue at the
// top, lighter towards the horizon at the bottom, with bands of cloud.
Painter sky_band()
{
    return [](int x, int y, int, int h)
    {
        const int level = 5 - (3 * y) / h; // 5 at the top .. 3 at the bottom
        const float c = std::sin(x * 0.031f + y * 0.05f) + std::sin(x * 0.013f - y * 0.11f);
        if (c > 1.3f) return cube_index(5, 5, 5);
        if (c > 1.0f) return cube_index(4, 4, 5);
        return cube_index(level == 5 ? 1 : 2, level == 5 ? 2 : 3, level);
    };
}

// The radar pictures: the whole background is the transparent colour; the
// radar paints the road and the markers into it.
Painter radar_picture()
{
    return [](int, int, int, int) { return pal::TRANSPARENT; };
}

struct Texture
{
    const char* name; // base name, at most 8 characters
    int w, h;
    Painter painter;
};
} // namespace

bool write_texture_files(const std::string& dir, const char* name, int w, int h,
                         const std::vector<std::uint8_t>& texels)
{
    const Picture pic{w, h, texels};
    const std::string base = dir + "/" + name;
    if (write_pcx_file(base + ".pcx", w, h, texels, demo_palette()) &&
        write_tga(base + ".tga", pic, demo_palette()))
        return true;
    std::fprintf(stderr, "mkdemo: cannot write texture %s\n", name);
    return false;
}

bool write_textures(const std::string& dir)
{
    const int grass = cube_index(1, 3, 1), asphalt = cube_index(1, 1, 1);
    const int brick = cube_index(3, 1, 1), wood = cube_index(3, 2, 1);
    const int sky = cube_index(2, 3, 5), cloud = cube_index(5, 5, 5);
    const int glass = cube_index(2, 3, 4);
    const Texture textures[] = {
        {"CAR0", 64, 64, car(pal::RED, pal::DARK_RED)},
        {"CAR1", 64, 64, car(pal::BLUE, pal::DARK_BLUE)},
        {"CAR2", 64, 64, car(pal::YELLOW, pal::DARK_YELLOW)},
        {"CAR3", 64, 64, car(pal::GREEN, pal::DARK_GREEN)},
        {"CAR4", 64, 64, car(pal::ORANGE, pal::DARK_RED)},
        {"CAR5", 64, 64, car(pal::CYAN, pal::DARK_BLUE)},
        {"CAR6", 64, 64, car(cube_index(3, 1, 4), cube_index(2, 0, 3))},
        {"CAR7", 64, 64, car(pal::GREY_DARK, pal::SHADOW)},
        {"VAN0", 64, 64, car(pal::GREY_LIGHT, pal::GREY)},
        {"SEDN", 64, 64, car(cube_index(2, 2, 1), cube_index(1, 1, 0))},
        {"COPC", 64, 64, car(pal::WHITE, pal::BLUE)},
        {"WHEEL", 32, 32, disc(pal::GREY_LIGHT, pal::SHADOW, pal::SHADOW)},
        {"GLASS", 32, 32, stripes(glass, cube_index(3, 4, 5), 8, false)},
        {"FLIGHT", 16, 16, disc(pal::YELLOW, pal::TRANSPARENT)},
        {"RLIGHT", 16, 16, disc(pal::RED, pal::TRANSPARENT)},
        // The sky dome's texture: flecks of cloud in its upper rows (high in
        // the sky), plain sky below; the flecks repeat every 16 columns, so
        // the texture tiles where the dome wraps it round the horizon.
        {"SKY", 64, 64,
         [=](int x, int y, int, int) { return (x * 7 + y * 3) % 16 < 3 && y < 40 ? cloud : sky; }},
        {"SHADOW", 16, 16, disc(pal::SHADOW, pal::TRANSPARENT)},
        {"RADAR0", 16, 16, disc(pal::WHITE, pal::TRANSPARENT)},
        {"RADAR1", 16, 16, disc(pal::RED, pal::TRANSPARENT)},
        {"REFLECT", 32, 32, stripes(pal::GREY_LIGHT, pal::WHITE, 4, true)},
        {"COPLITE", 16, 16, disc(pal::BLUE, pal::TRANSPARENT)},
        {"PILON", 16, 16, stripes(pal::ORANGE, pal::WHITE, 4, false)},
        {"TREE", 32, 32, stripes(pal::DARK_GREEN, wood, 8, false)},
        {"BLOCK", 32, 32, stripes(pal::GREY, pal::GREY_LIGHT, 8, true)},
        // The start gantry's banner and two signs of one size (they share a
        // texture-cache surface).
        {"GANTRY", 64, 32, stripes(pal::WHITE, pal::BLACK, 8, true)},
        {"SIGN_A", 32, 32, disc(pal::RED, pal::WHITE)},
        {"SIGN_B", 32, 32, stripes(pal::BLUE, pal::YELLOW, 8, false)},
        {"RW_ROAD", 64, 64,
         [=](int x, int, int w, int)
         { return x >= w / 2 - 1 && x <= w / 2 ? pal::WHITE : asphalt; }},
        {"RW_LAND", 64, 64,
         [=](int x, int y, int, int) { return (x * 5 + y * 11) % 17 ? grass : pal::DARK_GREEN; }},
        {"RW_RAIL", 32, 32, stripes(pal::GREY_LIGHT, pal::RED, 8, true)},
        {"RW_EXTRA", 32, 32, stripes(brick, pal::GREY, 4, false)},
        {"S_SFX", 256, 256, sfx},
        // The software renderer's scrolling sky pictures of the demo track:
        // at least as wide as the screen and as high as the sky band (two
        // thirds of 200 and 480 lines).
        {"RW_SKYLO", 512, 136, sky_band()},
        {"RW_SKYHI", 1024, 320, sky_band()},
        {"loradar", 64, 64, radar_picture()},
        {"hiradar", 128, 128, radar_picture()},
        {"init", 256, 256, [=](int, int y, int, int h) { return y < h / 2 ? sky : grass; }},
    };
    const Palette& palette = demo_palette();
    for (const Texture& t : textures)
    {
        const Picture pic = paint(t.w, t.h, t.painter);
        const std::string base = dir + "/" + t.name;
        if (!write_pcx_file(base + ".pcx", pic.w, pic.h, pic.px, palette) ||
            !write_tga(base + ".tga", pic, palette))
        {
            std::fprintf(stderr, "mkdemo: cannot write texture %s\n", t.name);
            return false;
        }
    }
    return true;
}
} // namespace mkdemo
