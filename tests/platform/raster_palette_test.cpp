// The nearest-entry table of indexed targets: built by blocks, it must give
// every 5-5-5 colour the entry a search of all 256 gives (the lowest index
// of those at the least distance), and the device builds it once per palette,
// not once per scene.
#include "tests/platform/raster_fixture.h"
#include "platform/raster/raster.h"
#include "platform/raster/rs_inverse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace plat;
using namespace plat::rs;

namespace
{
using raster_test::Rng;

int plain_nearest(const std::uint32_t* pal, int cell)
{
    const int r = inverse_level((cell >> 10) & 31), g = inverse_level((cell >> 5) & 31),
              b = inverse_level(cell & 31);
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < 256; ++i)
    {
        const int d = inverse_distance(static_cast<int>((pal[i] >> 16) & 255) - r,
                                       static_cast<int>((pal[i] >> 8) & 255) - g,
                                       static_cast<int>(pal[i] & 255) - b);
        if (d < best_d)
        {
            best_d = d;
            best = i;
        }
    }
    return best;
}

std::uint32_t rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

struct PaletteCase
{
    const char* name;
    std::function<std::uint32_t(int, Rng&)> entry;
};

TEST(RasterPalette, TableAgreesWithTheSearchOfAllEntries)
{
    // Channels from {0, 16, 32} put many cells (levels 8 and 24) at the same
    // distance from two entries; 0 and 255 put entries on the cube's faces.
    const PaletteCase cases[] = {
        {"random", [](int, Rng& r) { return r.next() & 0xFFFFFFu; }},
        {"ties", [](int, Rng& r)
         { return rgb(16 * (r.next() % 3), 16 * (r.next() % 3), 16 * (r.next() % 3)); }},
        {"duplicates, high index first",
         [](int i, Rng&) { return rgb(255 - (i & 7) * 32, (i >> 3 & 3) * 80, 0); }},
        {"all one colour", [](int, Rng&) { return rgb(235, 235, 235); }},
        {"all black but one", [](int i, Rng&) { return i == 200 ? rgb(0, 0, 9) : 0u; }},
        // Entry 0 lies as far from its nearest cell of the first block,
        // (24, 24, 24), as black from its farthest, the same cell: a tie.
        {"tie at a block's far corner", [](int i, Rng&) { return i == 0 ? rgb(36, 54, 48) : 0u; }},
        {"faded to a quarter",
         [](int, Rng& r) { return rgb(r.next() % 64, r.next() % 64, r.next() % 64); }},
        {"grey ramp", [](int i, Rng&) { return rgb(i, i, i); }},
        {"corners and edges", [](int i, Rng& r)
         { return rgb(i & 1 ? 255 : 0, i & 2 ? 255 : r.next() % 256, i & 4 ? 255 : 0); }},
    };
    for (const PaletteCase& c : cases)
    {
        Rng rng{12345};
        std::uint32_t pal[256];
        for (int i = 0; i < 256; ++i)
            pal[i] = c.entry(i, rng);
        std::vector<std::uint8_t> table(k_inverse_size, 0);
        build_inverse(pal, table.data());
        int wrong = 0, first_wrong = -1;
        for (int cell = 0; cell < k_inverse_size; ++cell)
            if (table[cell] != plain_nearest(pal, cell) && wrong++ == 0) first_wrong = cell;
        EXPECT_EQ(wrong, 0) << c.name << ": first at cell " << first_wrong << " took "
                            << int(table[first_wrong]) << " for "
                            << plain_nearest(pal, first_wrong);
    }
}

// The game hands the whole palette to the device before every scene.
TEST(RasterPalette, TableIsBuiltOncePerPalette)
{
    raster_test::Target t(4, 4, PixelLayout::Indexed8, RasterDeviceType::Ramp);
    std::uint32_t pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = static_cast<std::uint32_t>(i) * 0x010101u; // a grey ramp
    auto scene = [&](std::uint32_t colour)
    {
        t.dev->set_palette(pal, 0, 256);
        t.dev->begin_scene();
        raster_test::rect(*t.dev, 0, 0, 4, 4, colour);
        t.dev->end_scene();
        return t.raw(1, 1);
    };
    // Grey levels that a 5-bit channel holds exactly.
    EXPECT_EQ(scene(0xFF414141), 0x41u);
    EXPECT_EQ(scene(0xFF414141), 0x41u);
    EXPECT_EQ(scene(0xFF838383), 0x83u);
    EXPECT_EQ(t.dev->stats().palette_tables, 1u);
    // One entry changed, given alone, is a new palette.
    pal[9] = 0xFF0000;
    t.dev->set_palette(pal + 9, 9, 1);
    EXPECT_EQ(scene(0xFFF00808), 9u);
    EXPECT_EQ(t.dev->stats().palette_tables, 2u);
}
} // namespace
