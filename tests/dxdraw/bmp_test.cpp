#include "image_support.h"
#include "libraries/dxdraw/bmp.h"
#include "libraries/dxdraw/surface.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace image_support;

namespace
{
Bytes read_all(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    Bytes b(std::filesystem::file_size(path));
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
    return b;
}
int le32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24);
}

void put_pixel(plat::Surface* s, int x, int y, std::uint32_t value)
{
    const plat::Rect r{x, y, x + 1, y + 1};
    plat::BltFx fx;
    fx.fill_color = value;
    s->blt(&r, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fx);
}
} // namespace

using SaveBmp = ImageTest;

TEST_F(SaveBmp, WritesThe16BitScreenAs24Bits)
{
    // Colours whose low bits 5-6-5 keeps: they come back exactly.
    fill_surface(xvga_screen, convert_color(0x1084F8, 24));    // red F8, green 84, blue 10
    put_pixel(xvga_screen, 0, 0, convert_color(0x08FC00, 24)); // top left: green FC, blue 08
    const std::string path = temp_path("shot.bmp");
    EXPECT_TRUE(save_bmp(0, path.c_str()));
    const Bytes b = read_all(path);
    ASSERT_EQ(b.size(), 921654u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), 921654);
    EXPECT_EQ(le32(b, 10), 54);
    EXPECT_EQ(le32(b, 18), 640);
    EXPECT_EQ(le32(b, 22), 480);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 57), (Bytes{0x10, 0x84, 0xF8})); // bottom row first
    const size_t top = 54 + 479 * 640 * 3;
    EXPECT_EQ(Bytes(b.begin() + top, b.begin() + top + 3), (Bytes{0x08, 0xFC, 0x00}));
}

TEST_F(SaveBmp, TheGamesScreenshotIsTheBackScreen)
{
    fill_surface(xvga_screen, convert_color(0x0000F8, 24));      // red
    fill_surface(xvga_back_screen, convert_color(0xF80000, 24)); // blue
    const std::string path = temp_path("back.bmp");
    save_bmp(1, path.c_str());
    const Bytes b = read_all(path);
    ASSERT_EQ(b.size(), 921654u);
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 57), (Bytes{0xF8, 0x00, 0x00}));
}

// Swaps the screen for an 8-bit one whose last pixel is palette index 9 and
// checks what save_bmp writes (run in a child process).
bool save_8bit_screen(const std::string& path)
{
    auto* screen = new plat::Surface(320, 200, plat::format_indexed8(), plat::DDSCAPS_SYSTEMMEMORY);
    plat::PaletteEntry entries[256] = {};
    entries[9] = {200, 100, 50, 0};
    screen->set_palette(new plat::Palette(plat::DDPCAPS_8BIT, entries));
    put_pixel(screen, 319, 199, 9);
    xvga_screen = screen;
    save_bmp(0, path.c_str());
    const Bytes b = read_all(path);
    const size_t last = 54 + 319 * 3; // bottom row, last pixel
    return b.size() == 54u + 320 * 200 * 3 && b[last] == 50 && b[last + 1] == 100 &&
           b[last + 2] == 200;
}

TEST_F(SaveBmp, ReadsAn8BitScreenByteByByteThroughItsPalette)
{
    const std::string path = temp_path("shot8.bmp");
    EXPECT_EXIT(std::exit(save_8bit_screen(path) ? 0 : 3), testing::ExitedWithCode(0), "");
}

TEST_F(SaveBmp, AFullDiskIsReportedAndNotFatal)
{
    // /dev/full opens for writing and refuses every byte with ENOSPC, as a
    // full disk does once the buffer is flushed.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fill_surface(xvga_screen, convert_color(0x1084F8, 24));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_bmp(0, "/dev/full"));
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        text.find("(save_bmp) error writing file /dev/full: " + std::string(strerror(ENOSPC))),
        std::string::npos)
        << text;
    // The next screenshot to a good place is written whole.
    const std::string path = temp_path("after.bmp");
    EXPECT_TRUE(save_bmp(0, path.c_str()));
    EXPECT_EQ(std::filesystem::file_size(path), 921654u);
}
