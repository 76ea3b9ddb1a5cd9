// The head-up display as a player sees it: the panels of the demo's HUD
// archive and the fonts drawn over the race, in a Ctrl+F10 screenshot.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
// Non-black pixels of the 24-bit bottom-up screenshot in [x, x + w) x [y, y + h).
int lit_pixels(const std::string& bmp, int x, int y, int w, int h)
{
    std::uint32_t offset = 0;
    std::memcpy(&offset, bmp.data() + 10, 4);
    int lit = 0;
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
        {
            const std::size_t at = offset + static_cast<std::size_t>(479 - row) * 640 * 3 + col * 3;
            lit += bmp[at] != 0 || bmp[at + 1] != 0 || bmp[at + 2] != 0;
        }
    return lit;
}

TEST(Hud, ScreenshotShowsThePanelsWhereTheLayoutPutsThem)
{
    const std::string keys = "300 down CONTROL\n320 down F10\n340 up F10\n360 up CONTROL\n";
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 60", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_NE(r.log.find("\tLoading anims for 16 bit mode\n"), std::string::npos);
    EXPECT_NE(r.log.find("Load_new_ascii_set(olfnt09.fnt)"), std::string::npos);
    EXPECT_NE(r.log.find("draw_dashboard()\n"), std::string::npos);
    EXPECT_NE(r.log.find("Freeing anims for 16 bit mode\n"), std::string::npos);

    const std::string bmp = e2e::read_file(r.dir + "/lvl00_00.bmp");
    ASSERT_EQ(bmp.size(), 921654u);
    struct Area
    {
        const char* what;
        int x, y, w, h;
    };
    const Area hud[] = {
        {"time panel (item 51)", 474, 15, 12, 12},
        {"speed panel (item 3)", 541, 349, 12, 12},
        {"race position text (item 48)", 571, 159, 30, 20},
    };
    for (const Area& a : hud)
        EXPECT_GT(lit_pixels(bmp, a.x, a.y, a.w, a.h), 0) << a.what;
}
} // namespace
