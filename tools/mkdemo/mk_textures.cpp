// The demo textures, each written twice: as a PCX of palette indexes (the
// software renderer's cells and "init.pcx", the accumulator) and as a 24-bit
// TGA of the same picture (the hardware renderer). Sides are powers of two;
// transparent texels are palette index 254 in the PCX and the transparent
// colour red 255, green 0, blue 127 in the TGA.
#include "tools/mkdemo/mk_palette.h"
#include "tools/mkdemo/writers.h"

#include <cstdio>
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

// The effects texture: smoke puffs top left, the finish flag's chequer in
// its band at u 0.445..0.51, v 0..0.047, the rest a light grey that skid
// marks and sparks darken or tint.
int sfx(int x, int y, int w, int h)
{
    const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
    if (u >= 0.44f && u <= 0.52f && v <= 0.05f)
        return ((x / 2 + y / 2) % 2) ? pal::WHITE : pal::BLACK;
    // The puff's square (u 0 .. 0.395, v 0 .. 0.327): a round puff on
    // transparent corners.
    const float du = u - 0.2f, dv = v - 0.163f;
    if (u < 0.395f && v < 0.327f)
        return du * du + dv * dv < 0.025f ? pal::GREY_LIGHT : pal::TRANSPARENT;
    if (v > 0.5f) return pal::GREY_DARK;
    return pal::GREY;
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
        {"SKY", 64, 64,
         [=](int x, int y, int, int) { return (x * 7 + y * 3) % 23 < 4 && y < 40 ? cloud : sky; }},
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
        // The software renderer's scrolling sky pictures of the demo track.
        {"RW_SKYLO", 512, 128,
         [=](int x, int y, int, int) { return (x * 7 + y * 3) % 29 < 3 ? cloud : sky; }},
        {"RW_SKYHI", 1024, 256,
         [=](int x, int y, int, int) { return (x * 7 + y * 3) % 29 < 3 ? cloud : sky; }},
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
