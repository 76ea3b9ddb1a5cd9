// The wait screens shown while the race loads: "WAITLO.PCX" for the 8-bit
// screens, "WAITHI.PCX" with "WAITHI.tga" for the others (the PCX gives the
// picture's size, the TGA its pixels). A dusk sky over a dark road.
#include "tools/mkdemo/mk_palette.h"
#include "tools/mkdemo/writers.h"

#include <cstdio>

namespace mkdemo
{
namespace
{
std::vector<std::uint8_t> paint_wait(int w, int h)
{
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int c;
            if (y < h * 2 / 3)
                c = cube_index(0, y * 3 / (h * 2 / 3),
                               2 + y * 3 / (h * 2 / 3)); // sky, lighter downwards
            else if (y < h * 2 / 3 + h / 40)
                c = pal::GOLD; // the horizon
            else
                c = (x / (w / 16) + y / (h / 24)) % 2 ? pal::GREY_DARK : pal::GREY; // road
            px[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(c);
        }
    return px;
}

bool write_tga_file(const std::string& path, int w, int h, const std::vector<std::uint8_t>& px,
                    const Palette& palette)
{
    std::vector<unsigned char> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v : {w, h})
    {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    }
    out.push_back(24);
    out.push_back(0x20); // top-left origin
    for (std::uint8_t i : px)
    {
        out.push_back(palette[i].b);
        out.push_back(palette[i].g);
        out.push_back(palette[i].r);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

bool write_wait_screens(const std::string& dir)
{
    const Palette& palette = demo_palette();
    const std::vector<std::uint8_t> lo = paint_wait(320, 200), hi = paint_wait(640, 480);
    return write_pcx_file(dir + "/WAITLO.PCX", 320, 200, lo, palette) &&
           write_pcx_file(dir + "/WAITHI.PCX", 640, 480, hi, palette) &&
           write_tga_file(dir + "/WAITHI.tga", 640, 480, hi, palette);
}
} // namespace mkdemo
