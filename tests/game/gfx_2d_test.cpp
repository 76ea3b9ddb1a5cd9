/*
 * Checks the 2D drawing of the game: texts and sprites placed through the layout table, the fonts
 * of each mode, and the wait screens. The layout tests draw through the function under test, keep
 * the pixels, clear, and draw again directly at the expected coordinates, so no stored reference
 * picture is needed. g_8bit_mode and g_screen_res steer the results and are set before the fonts
 * are loaded or a picture is drawn. Wrong indexes, focuses and font files must end the process
 * with exit code 1.
 */
#include "game/gfx_2d.h"
#include "game/gm_settings.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/clipblit.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/sprite.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/app.h"
#include "tests/game/display2d_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
// Each case draws through the layout and again straight at the position the
// layout should give: the two pictures must be the same and not empty.
TEST_F(Display2d, TextsLandAtTheirItemsInBothSets)
{
    struct Case
    {
        int bit8, res, item, font, centred, dx, dy, x, y; // x, y before centring
    };
    // The offsets are added to the item's own position: in the last row -10 and 7 lead to (561,
    // 166), so item 48 itself lies at (571, 159).
    const Case cases[] = {
        {0, 1, 63, 14, 1, 0, 0, 320, 240}, // centred on half the default screen
        {1, 0, 63, 14, 1, 0, 0, 160, 100},
        {1, 1, 63, 14, 1, 0, 0, 480, 100}, // 8-bit pictures at 640 x 480 sit 320 to the right
        {1, 1, 5, 11, 0, 0, 0, 326, 5},
        {0, 1, 83, 11, 0, 0, 0, 580, 349}, // the last item
        {1, 0, 83, 11, 0, 0, 0, 284, 144}, // beside the damage gauge
        {0, 1, 48, 11, 0, -10, 7, 561, 166},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "item " << c.item << " 8-bit " << c.bit8 << " res " << c.res);
        g_8bit_mode = c.bit8;
        g_screen_res = c.res;
        // Must follow the two mode globals, since they decide which fonts and spacings get_font
        // then hands out.
        init_ascii_fonts();
        clear();
        draw_2d_text(FOCUS_BUFFER_SCREEN, c.item, get_font(c.font), c.centred, c.dx, c.dy, "%s%d",
                     "W", 42);
        const std::vector<std::uint16_t> drawn = pixels();
        clear();
        // ascii_text_width and ascii_printf take no font argument and work with the selected one,
        // so it has to be chosen before measuring.
        select_ascii_set(get_font(c.font));
        int x = c.x, y = c.y;
        // Centring moves left by half the text's width and up by half the height of the letter A,
        // whatever letters the text has. Both halves are rounded down by integer division.
        if (c.centred)
        {
            x -= ascii_text_width("W42") / 2;
            y -= get_font(c.font)->chars['A'].glyph->height / 2;
        }
        ascii_printf(FOCUS_BUFFER_SCREEN, x, y, "W42");
        // Two empty pictures would also compare equal, so the drawn one must contain something.
        EXPECT_GT(ink(drawn), 0);
        EXPECT_TRUE(drawn == pixels());
    }
}

TEST_F(Display2d, FontsGetTheSpacingOfTheirMode)
{
    struct Case
    {
        int bit8, res, font, spacing;
    };
    const Case cases[] = {
        {0, 1, 14, -14}, {1, 0, 14, -5}, {0, 1, 0, -8}, {1, 1, 0, -2}, {0, 1, 12, -3}};
    for (const Case& c : cases)
    {
        g_8bit_mode = c.bit8;
        g_screen_res = c.res;
        init_ascii_fonts();
        // The font set follows the colour depth alone: the row with 8-bit mode at resolution 1
        // still expects set 0.
        EXPECT_EQ(g_font_set, c.bit8 ? 0 : 1);
        EXPECT_EQ(get_font(c.font)->char_spacing, c.spacing) << "font " << c.font;
        EXPECT_EQ(get_current_ascii_set(), get_font(16));
        EXPECT_EQ(ascii_even_x, c.res == 0 ? 0 : 1);
        // Resolution 0 switches this global off; it is put back to 1 so that no later test
        // inherits the change.
        set_ascii_even_x(1);
    }
    EXPECT_STREQ(g_font_table[0][14].file_name, "lo_fnt8.fnt");
    EXPECT_STREQ(g_font_table[1][16].file_name, "lo_fnt1.fnt");
}

TEST_F(Display2d, SpriteItemsDrawTheirAnimationFrame)
{
    // Has to come before the loop, which reads images out of xvga_anims, and is paired with
    // exit_2d_graphics at the end.
    ASSERT_EQ(init_2d_graphics(), 0);
    struct Case
    {
        int item, frame, dx, dy, x, y;
    };
    // The last row tests the offsets: 5 and -5 lead to (494, 420), so item 14 itself lies at (489,
    // 425).
    const Case cases[] = {
        {51, 0, 0, 0, 474, 15}, {54, 10, 0, 0, 540, 388}, {14, 0, 5, -5, 494, 420}};
    for (const Case& c : cases)
    {
        clear();
        draw_2d_item(FOCUS_BUFFER_SCREEN, c.item, c.frame, 0, c.dx, c.dy);
        const std::vector<std::uint16_t> drawn = pixels();
        clear();
        // The animation number is read from the layout table itself, so this test pins down the
        // position and frame, not which animation an item uses.
        const int anim = g_display_layout[1][c.item].anim;
        blit_mem_image(FOCUS_BUFFER_SCREEN, xvga_anims[anim].frames[c.frame].image, c.x, c.y,
                       MEMIMG_CLIP | MEMIMG_NO_HOTSPOT);
        EXPECT_GT(ink(drawn), 0) << "item " << c.item;
        EXPECT_TRUE(drawn == pixels()) << "item " << c.item;
    }
    exit_2d_graphics();
}

TEST_F(Display2d, WaitScreenOf16BitModesIsTheTgaOfThePcxName)
{
    write_tga("WAIT.tga", 8, 4, 255, 255, 255);
    // The name given ends in PCX although only WAIT.tga exists, so a white picture proves that the
    // extension was exchanged.
    std::strcpy(g_wait_screen_names[3], "WAIT.PCX");
    clear();
    draw_wait_screen(FOCUS_BUFFER_SCREEN, 3);
    const std::vector<std::uint16_t> p = pixels();
    EXPECT_EQ(p[0], 0xFFFF);
    // Row 3, column 7 is the last pixel of the 8 x 4 picture and row 4 the first below it; 8 * 4
    // gives the 32 drawn pixels.
    EXPECT_EQ(p[3 * 640 + 7], 0xFFFF);
    EXPECT_EQ(p[4 * 640], 0);
    EXPECT_EQ(ink(p), 32);
    // A picture that is not there leaves the focus as it was.
    std::strcpy(g_wait_screen_names[4], "NONE.PCX");
    draw_wait_screen(FOCUS_BUFFER_SCREEN, 4);
    EXPECT_EQ(ink(pixels()), 32);
}

TEST_F(Display2d, WaitScreenOf8BitModesIsThePcx)
{
    std::filesystem::copy_file(std::filesystem::path(RARA_DEMO_DIR) / "WAITLO.PCX", "WAITLO.PCX");
    std::strcpy(g_wait_screen_names[0], "WAITLO.PCX");
    g_8bit_mode = 1;
    g_screen_res = 0;
    clear();
    draw_wait_screen(FOCUS_BUFFER_SCREEN, 0);
    const std::vector<std::uint16_t> p = pixels();
    EXPECT_NE(p[0], 0);
    // Rows of the buffer stay 640 pixels apart even for the small picture, so this is its bottom
    // right corner at column 319, row 199.
    EXPECT_NE(p[199 * 640 + 319], 0);
    EXPECT_EQ(p[200 * 640], 0); // a 320 x 200 picture
    EXPECT_EQ(p[320], 0);
}

TEST_F(Display2d, BadIndexesAndFociAreFatal)
{
    ASSERT_EQ(init_2d_graphics(), 0);
    init_ascii_fonts();
    t_ascii_set* font = get_font(11);
    const auto ex = testing::ExitedWithCode(1);
    // The last item is 83, so 84 and -1 are the nearest indexes outside the table.
    EXPECT_EXIT(draw_2d_text(FOCUS_BUFFER_SCREEN, 84, font, 0, 0, 0, "x"), ex,
                "\\(draw_2d_text\\) illegal info index");
    EXPECT_EXIT(draw_2d_text(FOCUS_BUFFER_SCREEN, -1, font, 0, 0, 0, "x"), ex,
                "\\(draw_2d_text\\) illegal info index");
    EXPECT_EXIT(draw_2d_text(FOCUS_SCREEN, 0, font, 0, 0, 0, "x"), ex,
                "\\(draw_2d_text\\) illegal focus");
    EXPECT_EXIT(draw_2d_item(FOCUS_BUFFER_SCREEN, 84, 0, 0, 0, 0), ex,
                "Fout: \\(draw_2d_item\\) illegal info index");
    EXPECT_EXIT(draw_2d_item(3, 51, 0, 0, 0, 0), ex, "Fout: \\(draw_2d_item\\) illegal focus");
    // Item 51 uses animation 9, whose frame 0 is drawn in the sprite test; frame 1 is already past
    // its end.
    EXPECT_EXIT(draw_2d_item(FOCUS_BUFFER_SCREEN, 51, 1, 0, 0, 0), ex,
                "Fout: \\(draw_2d_item\\) Frame\\(1\\) is not in the anim \\(9\\)");
    // A text-only item has no frames to draw.
    EXPECT_EXIT(draw_2d_item(FOCUS_BUFFER_SCREEN, 0, 0, 0, 0, 0), ex,
                "Fout: \\(draw_2d_item\\) Frame\\(0\\) is not in the anim \\(-1\\)");
    EXPECT_EXIT(check_font_index(17), ex, "Incorrect font index: 17");
    EXPECT_EXIT(check_font_set_index(2), ex, "Incorrect resolution index: 2");
    EXPECT_EXIT(get_focus_surface(3), ex, "Unknown surface : focus=3!");
    EXPECT_EXIT(draw_wait_screen(FOCUS_BUFFER_SCREEN, 30), ex, "Incorrect pcx index: 30");
    // The comma expression changes g_screen_res only inside the child process, so the mode of this
    // process stays as it was.
    EXPECT_EXIT((g_screen_res = 2, draw_wait_screen(FOCUS_BUFFER_SCREEN, 0)), ex,
                "Illegal value for game_info_display:2");
    // This change is made in the parent process, so the image number is put back before
    // exit_2d_graphics runs.
    xvga_anims[9].frames[0].image = maxmemimages;
    // The file name and line passed in must appear at the front of the message, so that it points
    // to the caller.
    EXPECT_EXIT(get_anim_frame_image("caller.cpp", 12, 9, 0), ex,
                "caller.cpp\\(12\\), \\(Anim: 9, Frame:0 \\) : Illegal index");
    xvga_anims[9].frames[0].image = 67;
    exit_2d_graphics();
}

TEST_F(Display2d, AMissingFontFileIsFatal)
{
    std::filesystem::remove("hi_bts.fnt");
    EXPECT_EXIT(init_ascii_fonts(), testing::ExitedWithCode(1),
                ": Cannot open font file! Index = 5");
}

TEST_F(Display2d, AFontFileThatCannotBeReadIsFatalNamingIt)
{
    // The temporary stream closes at the end of this statement, so the five bytes are on disk
    // before the fonts load. The file opens but is too short, which gives a different message from
    // a missing one.
    std::ofstream("hi_bts.fnt", std::ios::binary) << "short";
    EXPECT_EXIT(init_ascii_fonts(), testing::ExitedWithCode(1),
                ": Cannot read font file hi_bts.fnt! Index = 5");
}
} // namespace
