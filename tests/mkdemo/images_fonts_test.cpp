// The palette, image archive and fonts of the demo data, read back through
// the game's own loaders.
#include "libraries/dxdraw/font.h"
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/sprite.h"
#include "libraries/dxdraw/surface.h"
#include "tests/dxdraw/image_support.h"
#include "tools/mkdemo/mk_fonts.h"
#include "tools/mkdemo/mk_palette.h"
#include "tools/mkdemo/writers.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace image_support;

namespace
{
// Writes the demo palettes, images and fonts to a temporary directory once for the whole suite,
// then has each test load them back through the drawing library. The tests share that directory
// and the library's global palette and image tables, so the palette test resets what it loaded and
// the archive test frees its images at the end.
class DemoArt : public ImageTest
{
  protected:
    static void SetUpTestSuite()
    {
        start_library_16bit();
        s_dir = temp_path("demo_art");
        std::filesystem::create_directories(s_dir);
        ASSERT_TRUE(mkdemo::write_palette_files(s_dir));
        ASSERT_TRUE(mkdemo::write_images(s_dir));
        ASSERT_TRUE(mkdemo::write_fonts(s_dir));
    }
    // Returns a temporary, so a c_str() taken from it in a call lasts only until that full
    // expression ends.
    static std::string path(const char* name) { return s_dir + "/" + name; }
    // Empty until SetUpTestSuite has run; before that, path("rc.img") would give "/rc.img".
    static inline std::string s_dir;
};

// Every pixel of a locked 16-bit surface is `key`.
bool all_key(plat::Surface* s, std::uint32_t key)
{
    int pitch = 0;
    void* rows = lock_surface(s, &pitch);
    bool all = true;
    // There is no early return on a mismatch, so the unlock below is always reached. A surface
    // without pixels counts as all key.
    for (int y = 0; y < s->height(); ++y)
        for (int x = 0; x < s->width(); ++x)
            all = all && pixel16(rows, pitch, x, y) == key;
    unlock_surface(s, rows);
    return all;
}
} // namespace

TEST_F(DemoArt, PaletteFilesKeepTransparencyAndKeyApart)
{
    for (const char* name : mkdemo::k_palette_files)
    {
        ASSERT_EQ(load_pcx_palette(path(name).c_str(), 0), 0) << name;
        const plat::PaletteEntry t = xvga_palette_entries[254], k = xvga_palette_entries[255];
        EXPECT_EQ(t.red + t.green + t.blue, 0);
        EXPECT_NE(k.red + k.green + k.blue, 0);
        // In 5-6-5 the key colour must be no other entry's colour.
        const auto reduce = [](const plat::PaletteEntry& e)
        { return (e.red >> 3) << 11 | (e.green >> 2) << 5 | e.blue >> 3; };
        // Different 24-bit colours can meet after the reduction: red 248 and red 255 both become
        // 31. The loop stops at 254 because entry 255 is the key itself.
        for (int i = 0; i < 255; ++i)
            EXPECT_NE(reduce(xvga_palette_entries[i]), reduce(k)) << i;
        int w = 0, h = 0;
        plat::Surface* s =
            load_pcx_surface(path(name).c_str(), &w, &h); // a readable version 5 picture
        ASSERT_NE(s, nullptr);
        s->release();
    }
    // The loads above replaced the global palette, which later tests would otherwise inherit.
    reset_palette();
}

TEST_F(DemoArt, ImageArchiveLoadsEveryImageThroughItsIndex)
{
    ASSERT_EQ(open_image_archive(path("rc.img").c_str(), MEMIMG_SURFACE_IMAGE), 0);
    // The loop below indexes mem_image directly up to 186, so a smaller table has to stop the test
    // here.
    ASSERT_GE(maxmemimages, 187);
    std::vector<int> list;
    for (int i = 0; i < 187; ++i)
        list.push_back(i);
    // The loader gets a bare pointer without a count, so -1 marks the end of the list;
    // free_image_list takes the same list.
    list.push_back(-1);
    ASSERT_EQ(load_archive_images(path("rc.img").c_str(), path("rc.ind").c_str(), list.data()), 0);
    for (int i = 0; i < 187; ++i)
    {
        ASSERT_EQ(mem_image[i].allocated, 1) << i;
        EXPECT_FALSE(all_key(mem_image[i].surface, get_xvga_key_pixel()))
            << "image " << i << " is blank";
    }
    // Sizes the HUD layout relies on: the 150-pixel loading bar, and the
    // pause panel centred on its hot spot.
    EXPECT_EQ(mem_image[5].mem_xsize, 150);
    EXPECT_EQ(mem_image[6].hot_x * 2, mem_image[6].mem_xsize);
    // The panels the HUD puts at the edges stay on the screen of their set
    // (320 x 200 or 640 x 480), drawn from their hot spots.
    const struct
    {
        int image, x, y, screen_w, screen_h;
    } edge[] = {
        {34, 246, 177, 320, 200}, {68, 235, 139, 320, 200}, {76, 235, 139, 320, 200},
        {67, 233, 6, 320, 200},   {69, 229, 6, 320, 200},   {5, 489, 425, 640, 480},
        {77, 484, 340, 640, 480}, {78, 484, 340, 640, 480}, {72, 485, 15, 640, 480},
        {73, 474, 15, 640, 480},
    };
    // The hot spot lands on x, y, so the left edge is x - hot_x. For image 34 at x 246 on a
    // 320-pixel screen, the width may be at most 74 + hot_x.
    for (const auto& e : edge)
    {
        const t_mem_image& m = mem_image[e.image];
        EXPECT_GE(e.x - m.hot_x, 0) << "image " << e.image;
        EXPECT_GE(e.y - m.hot_y, 0) << "image " << e.image;
        EXPECT_LE(e.x - m.hot_x + m.mem_xsize, e.screen_w) << "image " << e.image;
        EXPECT_LE(e.y - m.hot_y + m.mem_ysize, e.screen_h) << "image " << e.image;
    }
    free_image_list(list.data());
}

TEST_F(DemoArt, EveryFontOfBothSetsLoadsWithTheCharactersTheGameUses)
{
    for (const auto& font_set : mkdemo::k_font_sets)
        for (const char* name : font_set)
        {
            t_ascii_set& set = font_record(path(name));
            ASSERT_EQ(Load_new_ascii_set(&set), 0) << name;
            const t_ascii_char* c = set.chars;
            // The codes are ints because they index the table: where char is signed, a character
            // above 0x7F would be negative.
            for (int code : {int{'A'}, int{'@'}, int{'0'}, int{'9'}, int{' '}, 0xE4, 0xFC, 0xDF})
                EXPECT_EQ(c[code].kind, ASCII_CHAR_SURFACE) << name << " " << code;
            // Tab and newline own a surface like other characters, but one filled with the key
            // colour. The check on 'A' below shows that the font as a whole is not blank.
            EXPECT_TRUE(all_key(c['\t'].glyph->surface, get_xvga_key_pixel())) << name;
            EXPECT_TRUE(all_key(c['\n'].glyph->surface, get_xvga_key_pixel())) << name;
            EXPECT_EQ(c['\n'].glyph->height, c['A'].glyph->height) << name;
            EXPECT_FALSE(all_key(c['A'].glyph->surface, get_xvga_key_pixel())) << name;
        }
}
