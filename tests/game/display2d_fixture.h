// The demo's HUD archive, fonts and palette in a fresh folder, on a
// 640 x 480 x 16 screen started for each test.
#pragma once
#include "game/gm_settings.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"
#include "tests/common/display_reset.h"
#include "tests/common/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// Each test gets its own screen: SetUp copies the files and starts the display, and TearDown stops
// it again. A test draws on the buffer screen, reads the result through pixels() and can count
// what was drawn with ink(), with clear() giving it a black start.
class Display2d : public TempDirTest
{
  protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the copies below and the palette load use bare
        // file names, which resolve against the current folder.
        TempDirTest::SetUp();
        const std::filesystem::path demo = std::filesystem::path(RARA_DEMO_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(demo))
        {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".fnt" || name == "rc.img" || name == "rc.ind" ||
                name == "pallow.pcx")
                std::filesystem::copy_file(entry.path(), name);
        }
        plat::start_headless();
        plat::clear_message_queue();
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
        // A failed ASSERT leaves SetUp at once; the test body is then skipped, but TearDown still
        // runs.
        ASSERT_EQ(init_xvga_lib(nullptr, 1, "c", "t"), 1);
        set_pixel_conversion(PIXCONV_8_TO_16);
        ASSERT_EQ(load_pcx_palette("pallow.pcx", 1), 0);
        set_ascii_even_x(1);
        g_8bit_mode = 0;
        g_screen_res = 1;
    }
    void TearDown() override
    {
        // These globals outlive the fixture, so a test that changed them must not pass its values
        // on.
        g_8bit_mode = 0;
        g_screen_res = 1;
        stop_display();
        TempDirTest::TearDown();
    }
    // The buffer screen's pixels, row after row.
    static std::vector<std::uint16_t> pixels(int focus = FOCUS_BUFFER_SCREEN)
    {
        std::vector<std::uint16_t> out;
        auto* p = static_cast<unsigned char*>(lock_focus(focus));
        const int pitch = xvga_focus_pitch[focus];
        for (int y = 0; y < 480; ++y)
        {
            // The pitch counts bytes, so the row is found on the byte pointer before the cast to
            // 16-bit pixels. Padding after pixel 640 is dropped, so pixel (10, 2) lands at index 2
            // * 640 + 10 = 1290.
            const auto* row = reinterpret_cast<const std::uint16_t*>(p + y * pitch);
            out.insert(out.end(), row, row + 640);
        }
        unlock_focus(focus, p);
        return out;
    }
    static void clear() { clear_focus(FOCUS_BUFFER_SCREEN, 0); }
    static int ink(const std::vector<std::uint16_t>& p)
    {
        // Counts the non-zero pixels; something drawn in colour 0 does not show up.
        int n = 0;
        for (std::uint16_t v : p)
            n += v != 0;
        return n;
    }
};

// A 24-bit uncompressed TGA, bottom-up, of one colour.
inline void write_tga(const char* name, int w, int h, unsigned char r, unsigned char g,
                      unsigned char b)
{
    std::string data(18, '\0');
    data[2] = 2;
    data[12] = static_cast<char>(w & 0xFF);
    // Sizes are stored low byte first: a width of 640 (0x280) gives 0x80 and then 0x02.
    data[13] = static_cast<char>(w >> 8);
    data[14] = static_cast<char>(h & 0xFF);
    data[15] = static_cast<char>(h >> 8);
    data[16] = 24;
    for (int i = 0; i < w * h; ++i)
        data += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
    write_file(name, data);
}
