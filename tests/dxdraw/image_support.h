// Shared set-up of the image, font, PCX and BMP tests: the library started
// headless in a 640 x 480 screen mode, and small files written from bytes.
#pragma once
#include "libraries/dxdraw/font.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/surface.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"
#include "platform/surface/surface.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace image_support
{
using Bytes = std::vector<unsigned char>;

// The test palette: index i is (i, 255 - i, i / 2).
inline plat::PaletteEntry test_colour(int i)
{
    return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
            static_cast<std::uint8_t>(i / 2), 0};
}
inline void reset_palette()
{
    for (int i = 0; i < 256; ++i)
        xvga_palette_entries[i] = test_colour(i);
}

// Starts the library in screen mode 9 (640 x 480 x 16), converting 8-bit
// image data to 16-bit pixels through the test palette. Every surface gets
// padded rows, so code that takes the pitch for the width shows it.
inline void start_library_16bit()
{
    if (xvga_dd) return;
    plat::set_surface_pitch_padding(6);
    plat::start_headless();
    set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
    init_xvga_lib(nullptr, 0, "test", "test");
    reset_palette();
    set_pixel_conversion(PIXCONV_8_TO_16);
}

inline std::uint16_t pixel16(const void* rows, int pitch, int x, int y)
{
    const auto* p = static_cast<const unsigned char*>(rows) + static_cast<long>(y) * pitch + 2 * x;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Shutting the library down leaves the quit message of its window behind;
// a later shut-down that took it would end the test program. Such messages
// are dropped before and after.
inline void drop_messages()
{
    plat::Msg m;
    while (plat::peek_message(m, true))
    {
    }
}
inline void stop_library()
{
    drop_messages();
    if (xvga_dd) exit_xvga_lib();
    drop_messages();
    plat::set_surface_pitch_padding(0);
}

// A directory of this test process alone (the tests run in parallel).
inline const std::filesystem::path& temp_dir()
{
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("rara_image_tests_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir); // again after a suite removed it
    return dir;
}

inline std::string temp_path(const std::string& name)
{
    return (temp_dir() / name).string();
}

// A font record for `path`, kept to the end of the program as the game keeps
// its fonts (their glyph surfaces live as long).
inline t_ascii_set& font_record(const std::string& path)
{
    static auto* records = new std::deque<t_ascii_set>; // never destroyed, as the game's table
    t_ascii_set& set = records->emplace_back();
    std::snprintf(set.file_name, sizeof set.file_name, "%s", path.c_str());
    return set;
}

// The library started for a whole suite; its files removed afterwards.
class ImageTest : public testing::Test
{
  public:
    static void SetUpTestSuite() { start_library_16bit(); }
    static void TearDownTestSuite()
    {
        stop_library();
        std::error_code ec;
        std::filesystem::remove_all(temp_dir(), ec);
    }
};

inline std::string write_file(const std::string& name, const Bytes& bytes)
{
    const std::string path = temp_path(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

inline void put16(Bytes& b, int v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void put32(Bytes& b, int v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
} // namespace image_support
