// The launcher's reader of its dialogs' pictures: the formats a dialog's
// bitmap comes in read to the same colours, and a damaged file reads as no
// picture, never past its end.
#include "launcher/ld_bitmap.h"
#include "launcher/ld_resources.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
void put(std::string& s, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A BMP file: the file header, a 40-byte (or 12-byte core) header, the
// palette or masks as given, then the rows as given.
std::string bmp(int width, int height, int bits, const std::string& extra, const std::string& rows,
                std::uint32_t compression = 0, int header = 40)
{
    std::string s(14 + header, '\0');
    s[0] = 'B', s[1] = 'M';
    put(s, 14, static_cast<std::uint32_t>(header), 4);
    if (header == 12)
    {
        put(s, 18, static_cast<std::uint32_t>(width), 2);
        put(s, 20, static_cast<std::uint32_t>(height), 2);
        put(s, 22, 1, 2);
        put(s, 24, static_cast<std::uint32_t>(bits), 2);
    }
    else
    {
        put(s, 18, static_cast<std::uint32_t>(width), 4);
        put(s, 22, static_cast<std::uint32_t>(height), 4);
        put(s, 26, 1, 2);
        put(s, 28, static_cast<std::uint32_t>(bits), 2);
        put(s, 30, compression, 4);
        // The palette's colours, as a file with a short palette says.
        if (bits <= 8) put(s, 46, static_cast<std::uint32_t>(extra.size() / 4), 4);
    }
    s += extra;
    put(s, 10, static_cast<std::uint32_t>(s.size()), 4);
    put(s, 2, static_cast<std::uint32_t>(s.size() + rows.size()), 4);
    return s + rows;
}

std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

// Palette entries blue, green, red, 0: 0 red, 1 green, 2 blue, 3 white.
const std::string k_palette = bytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});

bool decode(const std::string& file, ld::c_bitmap& b)
{
    return ld::ld_decode_bitmap(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), b);
}

// Every picture is 2 x 2: top row red, green; bottom row blue, white.
TEST(LauncherBitmap, EachUncompressedFormatReadsToTheSameColours)
{
    const std::string masks565 = bytes({0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0});
    const std::string masks32 = bytes({0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0});
    struct Case
    {
        const char* what;
        std::string file;
    } cases[] = {
        // Bottom row first unless the height is negative; rows padded to 4 bytes.
        {"4 bits", bmp(2, 2, 4, k_palette, bytes({0x23, 0, 0, 0, 0x01, 0, 0, 0}))},
        {"8 bits", bmp(2, 2, 8, k_palette, bytes({2, 3, 0, 0, 0, 1, 0, 0}))},
        {"8 bits top-down", bmp(2, -2, 8, k_palette, bytes({0, 1, 0, 0, 2, 3, 0, 0}))},
        {"16 bits 5-5-5", bmp(2, 2, 16, "", bytes({0x1F, 0, 0xFF, 0x7F, 0, 0x7C, 0xE0, 0x03}))},
        {"16 bits 5-6-5",
         bmp(2, 2, 16, masks565, bytes({0x1F, 0, 0xFF, 0xFF, 0, 0xF8, 0xE0, 0x07}), 3)},
        {"24 bits",
         bmp(2, 2, 24, "", bytes({255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}))},
        {"24 bits, core header",
         bmp(2, 2, 24, "", bytes({255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}), 0,
             12)},
        {"32 bits",
         bmp(2, 2, 32, "", bytes({255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0}))},
        {"32 bits with masks",
         bmp(2, 2, 32, masks32, bytes({0, 0, 255, 0, 255, 255, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0}),
             3)},
    };
    const std::vector<std::uint8_t> want = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ld::c_bitmap b;
        ASSERT_TRUE(decode(c.file, b));
        EXPECT_EQ(b.m_width, 2);
        EXPECT_EQ(b.m_height, 2);
        EXPECT_EQ(b.m_rgb, want);
    }
    // Two colours a bit: red, white in both rows.
    ld::c_bitmap b;
    ASSERT_TRUE(decode(bmp(2, 2, 1, bytes({0, 0, 255, 0, 255, 255, 255, 0}),
                           bytes({0x40, 0, 0, 0, 0x40, 0, 0, 0})),
                       b));
    EXPECT_EQ(b.m_rgb,
              std::vector<std::uint8_t>({255, 0, 0, 255, 255, 255, 255, 0, 0, 255, 255, 255}));
}

// The damage a mutated picture showed the launcher: each reads as none.
TEST(LauncherBitmap, ADamagedPictureReadsAsNone)
{
    const std::string good = bmp(2, 2, 8, k_palette, bytes({2, 3, 0, 0, 0, 1, 0, 0}));
    auto with = [&](std::size_t at, std::uint32_t v, int n)
    {
        std::string s = good;
        put(s, at, v, n);
        return s;
    };
    struct Case
    {
        const char* what;
        std::string file;
    } cases[] = {
        {"cut to 2 bytes", good.substr(0, 2)},
        {"cut in the header", good.substr(0, 30)},
        {"cut in the palette", good.substr(0, 60)},
        {"cut by a byte of the rows", good.substr(0, good.size() - 1)},
        {"no BM", with(0, 'X', 1)},
        {"width 0x40000000", with(18, 0x40000000u, 4)},
        {"width 0", with(18, 0, 4)},
        {"negative width", with(18, 0xFFFFFFFEu, 4)},
        {"height 0", with(22, 0, 4)},
        {"height -2147483648", with(22, 0x80000000u, 4)},
        {"65535 x 65535", with(22, 65535, 4).replace(18, 4, bytes({255, 255, 0, 0}))},
        {"4096 x 4097 (past the pixel limit)",
         with(22, 4097, 4).replace(18, 4, bytes({0, 16, 0, 0}))},
        {"pixels past the end", with(10, 0x7FFFFFF0u, 4)},
        {"header size past the end", with(14, 0x10000u, 4)},
        {"header size 20", with(14, 20, 4)},
        {"7 bits a pixel", with(28, 7, 2)},
        {"two planes", with(26, 2, 2)},
        {"run-length coded", with(30, 1, 4)},
        {"embedded JPEG", with(30, 4, 4)},
        {"masks with 8 bits a pixel", with(30, 3, 4)},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ld::c_bitmap b;
        b.m_width = 7;
        EXPECT_FALSE(decode(c.file, b));
        EXPECT_EQ(b.m_width, 0);
        EXPECT_TRUE(b.m_rgb.empty());
    }
    // Palette indexes past the colours the file gives show black.
    std::string two_colours = good;
    put(two_colours, 46, 2, 4);
    ld::c_bitmap b;
    ASSERT_TRUE(decode(two_colours, b));
    EXPECT_EQ(b.m_rgb[0], 255); // red: index 0
    EXPECT_EQ(std::vector<std::uint8_t>(b.m_rgb.begin() + 6, b.m_rgb.end()),
              std::vector<std::uint8_t>(6, 0)); // indexes 2 and 3
}

class LauncherBitmapFile : public TempDirTest
{
};

// The file itself: only a regular file of a sane size is read, and a FIFO is
// not waited for.
TEST_F(LauncherBitmapFile, OnlyARegularFileIsRead)
{
    ld::c_bitmap b;
    write_file("good.bmp", bmp(2, 2, 8, k_palette, bytes({2, 3, 0, 0, 0, 1, 0, 0})));
    EXPECT_TRUE(ld::ld_read_bitmap("GOOD.BMP", b));
    EXPECT_EQ(b.m_width, 2);
    ASSERT_EQ(mkfifo("pipe.bmp", 0644), 0);
    fs::create_directories("folder.bmp");
    fs::create_symlink("/dev/zero", "zero.bmp");
    for (const char* name : {"pipe.bmp", "folder.bmp", "zero.bmp", "missing.bmp"})
    {
        EXPECT_FALSE(ld::ld_read_bitmap(name, b)) << name;
        EXPECT_EQ(b.m_width, 0) << name;
    }
}

// The dialogs' pictures of the demo data, read by the loader the dialogs use.
TEST(LauncherPictures, TheBitmapsAndTheIconLoad)
{
    struct Case
    {
        const char* file;
        int w, h;
    } cases[] = {
        {ld::k_bitmap_132, 254, 101}, {ld::k_bitmap_143, 400, 250}, {ld::k_icon_128, 32, 32}};
    for (const Case& c : cases)
    {
        ld::c_bitmap b;
        ASSERT_TRUE(ld::ld_read_bitmap(std::string(RARA_DEMO_DIR) + "/" + c.file, b)) << c.file;
        EXPECT_EQ(b.m_width, c.w) << c.file;
        EXPECT_EQ(b.m_height, c.h) << c.file;
        EXPECT_EQ(b.m_rgb.size(), static_cast<std::size_t>(c.w * c.h * 3)) << c.file;
    }
}
} // namespace
