// The launcher's pictures: the banner of the main dialog (bitmap 132), the
// full-version advert (bitmap 143) and the application icon (icon 128).
#include "launcher/ld_resources.h"
#include "tools/mkdemo/mk_canvas.h"
#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

namespace mkdemo
{
namespace
{
constexpr const char* BOLD = "DejaVuSans-Bold.ttf";
constexpr const char* SANS = "DejaVuSans.ttf";

// 169 x 62 dialog units at the dialog font's 1.5 x 1.625 pixels a unit.
bool banner(Canvas& c)
{
    road_scene(c, 0);
    c.rect(0, 0, c.w, 34, 0x0B1F4B);
    return c.centred_text(BOLD, 24, "ZARVEX", 2, 0xFFD21F) &&
           c.text(SANS, 10, "DEMO", c.w - 40, 20, 0xFFFFFF);
}

// 267 x 154 dialog units.
bool advert(Canvas& c)
{
    road_scene(c, 20);
    c.rect(0, 0, c.w, 92, 0x0B1F4B);
    return c.centred_text(BOLD, 40, "ZARVEX", 6, 0xFFD21F) &&
           c.centred_text(SANS, 15, "The full version is waiting for you:", 56, 0xFFFFFF) &&
           c.centred_text(SANS, 13, "more stages, more cars, more police.", 74, 0xC8D8FF);
}

void icon(Canvas& c)
{
    c.rect(0, 0, 32, 32, 0x0B1F4B);
    c.rect(4, 14, 24, 9, 0xC81E1E);
    c.rect(9, 9, 14, 6, 0x9E1616);
    c.rect(11, 10, 10, 4, 0x8FB8D8);
    c.rect(6, 22, 6, 5, 0x111111);
    c.rect(20, 22, 6, 5, 0x111111);
    c.rect(5, 16, 4, 2, 0xFFB000);
    c.rect(23, 16, 4, 2, 0xFFB000);
}
} // namespace

bool write_launcher_pictures(const std::string& dir)
{
    Canvas b(254, 101, 0), a(400, 250, 0), i(32, 32, 0);
    if (!banner(b) || !advert(a)) return false;
    icon(i);
    return write_file(dir, ld::k_bitmap_132, bmp24_bytes(b)) &&
           write_file(dir, ld::k_bitmap_143, bmp24_bytes(a)) &&
           write_file(dir, ld::k_icon_128, bmp24_bytes(i));
}
} // namespace mkdemo
