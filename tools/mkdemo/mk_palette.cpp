#include "tools/mkdemo/mk_palette.h"
#include "tools/mkdemo/writers.h"

#include <cstdio>

namespace mkdemo
{
const char* const k_palette_files[2] = {"pallow.pcx", "palhigh.pcx"};

namespace
{
Palette make_palette()
{
    Palette p{};
    for (int i = 0; i < 16; ++i)
    {
        const auto v = static_cast<std::uint8_t>(i * 17);
        p[i] = {v, v, v};
    }
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[cube_index(r, g, b)] = {static_cast<std::uint8_t>(r * 51),
                                          static_cast<std::uint8_t>(g * 51),
                                          static_cast<std::uint8_t>(b * 51)};
    // Full magenta is the key colour; its place in the cube gets a darker one
    // so that no other entry (also after reduction to 5-6-5 or 5-5-5) equals it.
    p[cube_index(5, 0, 5)] = {200, 0, 200};
    const Rgb named[] = {
        {230, 30, 30},   // RED
        {130, 10, 10},   // DARK_RED
        {250, 140, 20},  // ORANGE
        {250, 230, 40},  // YELLOW
        {170, 150, 20},  // DARK_YELLOW
        {40, 220, 60},   // GREEN
        {10, 110, 30},   // DARK_GREEN
        {40, 220, 230},  // CYAN
        {50, 110, 240},  // BLUE
        {20, 40, 130},   // DARK_BLUE
        {16, 24, 60},    // NAVY
        {120, 150, 210}, // PANEL_EDGE
        {230, 180, 50},  // GOLD
        {12, 12, 16},    // SHADOW
    };
    int i = pal::RED;
    for (const Rgb& c : named)
        p[i++] = c;
    for (; i < pal::TRANSPARENT; ++i) // spare entries: a warm grey ramp
    {
        const auto v = static_cast<std::uint8_t>(40 + (i - pal::SHADOW) * 20);
        p[i] = {v, static_cast<std::uint8_t>(v - 10), static_cast<std::uint8_t>(v - 20)};
    }
    p[pal::TRANSPARENT] = {0, 0, 0};
    p[pal::KEY] = {255, 0, 255};
    return p;
}

void put16(std::vector<std::uint8_t>& out, int v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void encode_row(std::vector<std::uint8_t>& out, const std::uint8_t* row, int n)
{
    int i = 0;
    while (i < n)
    {
        int k = 1;
        while (i + k < n && k < 63 && row[i + k] == row[i])
            ++k;
        if (k > 1 || row[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | k));
        out.push_back(row[i]);
        i += k;
    }
}
} // namespace

const Palette& demo_palette()
{
    static const Palette p = make_palette();
    return p;
}

bool write_pcx_file(const std::string& path, int w, int h, const std::vector<std::uint8_t>& pixels,
                    const Palette& palette)
{
    std::vector<std::uint8_t> out;
    out.push_back(10); // manufacturer
    out.push_back(5);  // version
    out.push_back(1);  // run-length encoding
    out.push_back(8);  // bits per pixel
    put16(out, 0);
    put16(out, 0);
    put16(out, w - 1);
    put16(out, h - 1);
    put16(out, 72);
    put16(out, 72);
    out.resize(out.size() + 48, 0); // 16-colour palette, unused
    out.push_back(0);               // reserved
    out.push_back(1);               // planes
    const int bpl = w + (w & 1);    // rows are an even number of bytes
    put16(out, bpl);
    put16(out, 1); // colour palette
    out.resize(128, 0);
    std::vector<std::uint8_t> row(bpl, 0);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
            row[x] = pixels[static_cast<size_t>(y) * w + x];
        encode_row(out, row.data(), bpl);
    }
    out.push_back(12); // palette marker
    for (const Rgb& c : palette)
    {
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        std::fprintf(stderr, "mkdemo: cannot create %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// The palette files show their own palette as a 16 x 16 grid of swatches.
bool write_palette_files(const std::string& dir)
{
    constexpr int cell = 4;
    constexpr int size = 16 * cell;
    std::vector<std::uint8_t> pixels(size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[y * size + x] = static_cast<std::uint8_t>((y / cell) * 16 + x / cell);
    for (const char* name : k_palette_files)
        if (!write_pcx_file(dir + "/" + name, size, size, pixels, demo_palette())) return false;
    return true;
}
} // namespace mkdemo
