#include "lib_fixture.h"

#include "libraries/dxdraw/clipblit.h"

namespace
{
class ClipBlit : public LibDisplay
{
  protected:
    void SetUp() override { start(3); } // 640 x 480 x 8

    // Row 0 of the buffer screen holds x & 0xFF... shifted so 255 is never drawn.
    static void pattern(int focus)
    {
        for (int x = 0; x < 640; ++x)
            set_pixel(focus, x, 0, static_cast<std::uint32_t>(x % 250));
    }
};

TEST_F(ClipBlit, IllegalClipLimitsAreFatal)
{
    EXPECT_DEATH(set_clip_limits(-1, 0, 10, 10), "illegal clipping limit top x\\.");
    EXPECT_DEATH(set_clip_limits(20, 0, 10, 10), "illegal clipping limit top x\\.");
    EXPECT_DEATH(set_clip_limits(0, 11, 10, 10), "illegal clipping limit top y\\.");
    EXPECT_DEATH(set_clip_limits(0, 0, 641, 10), "illegal clipping limit bottom x\\.");
    EXPECT_DEATH(set_clip_limits(0, 0, 10, 481), "illegal clipping limit bottom y\\.");
    set_clip_limits(0, 0, 640, 480);
    EXPECT_EQ(xvga_clip.set, 1);
}

TEST_F(ClipBlit, CopyToTheSameFocusDoesNothingAndEdgesAreClamped)
{
    pattern(FOCUS_BUFFER_SCREEN);
    copy_focus_rect(FOCUS_BUFFER_SCREEN, FOCUS_BUFFER_SCREEN, 0, 0, 640, 1, 0);
    clear_focus(FOCUS_BACK_SCREEN, 7);
    // Starts left of the screen and ends past it: the visible part, in place.
    copy_focus_rect(FOCUS_BUFFER_SCREEN, FOCUS_BACK_SCREEN, -20, 0, 700, 1, 0);
    for (int x : {0, 1, 300, 639})
        EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, x, 0), static_cast<std::uint32_t>(x % 250)) << x;
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 0, 1), 7u); // y2 is exclusive
    EXPECT_DEATH(copy_focus_rect(FOCUS_BUFFER_SCREEN, 3, 0, 0, 10, 10, 0),
                 "unidentified focus error \\(3\\)");
}

TEST_F(ClipBlit, SourceLeftOfTheScreenIsCutNotStretched)
{
    pattern(FOCUS_BUFFER_SCREEN);
    clear_focus(FOCUS_BACK_SCREEN, 7);
    blit_focus_rect(FOCUS_BUFFER_SCREEN, FOCUS_BACK_SCREEN, -10, 0, 22, 1, 100, 0, 132, 1, 0);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 109, 0), 7u);
    for (int x = 110; x < 132; ++x)
        EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, x, 0), static_cast<std::uint32_t>(x - 110)) << x;
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 132, 0), 7u);
}

TEST_F(ClipBlit, BlitFocusRectStretchesAndWorksWithinOneFocus)
{
    pattern(FOCUS_BUFFER_SCREEN);
    // Within one focus, overlapping: columns 0..9 move to 5..14.
    blit_focus_rect(FOCUS_BUFFER_SCREEN, FOCUS_BUFFER_SCREEN, 0, 0, 10, 1, 5, 0, 15, 1, 0);
    EXPECT_EQ(pixel(FOCUS_BUFFER_SCREEN, 5, 0), 0u);
    EXPECT_EQ(pixel(FOCUS_BUFFER_SCREEN, 14, 0), 9u);
    // Twice as wide.
    blit_focus_rect(FOCUS_BUFFER_SCREEN, FOCUS_BACK_SCREEN, 20, 0, 24, 1, 0, 2, 8, 3, 0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, x, 2), static_cast<std::uint32_t>(20 + x / 2)) << x;
    // A source focus outside 0..2 does nothing; a destination outside is fatal.
    blit_focus_rect(7, FOCUS_BACK_SCREEN, 0, 0, 4, 1, 0, 0, 4, 1, 0);
    EXPECT_DEATH(blit_focus_rect(FOCUS_BUFFER_SCREEN, -1, 0, 0, 4, 1, 0, 0, 4, 1, 0),
                 "unidentified focus error \\(-1\\)");
}

TEST_F(ClipBlit, KeyedFocusCopySkipsTheKeyIndex)
{
    clear_focus(FOCUS_BUFFER_SCREEN, 255);
    set_pixel(FOCUS_BUFFER_SCREEN, 3, 0, 9);
    clear_focus(FOCUS_BACK_SCREEN, 1);
    copy_focus_rect(FOCUS_BUFFER_SCREEN, FOCUS_BACK_SCREEN, 0, 0, 8, 1, BLIT_KEYED);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 2, 0), 1u);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 3, 0), 9u);
    copy_focus_rect(FOCUS_BUFFER_SCREEN, FOCUS_BACK_SCREEN, 0, 0, 8, 1, 0);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 2, 0), 255u);
}

TEST_F(ClipBlit, SurfaceToSurfaceClampsToBothSurfaces)
{
    plat::Surface* src = make_mem_surface(4, 1);
    plat::Surface* dst = make_mem_surface(6, 1);
    auto* p = src->bits();
    for (int x = 0; x < 4; ++x)
        p[x] = static_cast<std::uint8_t>(x + 1);
    fill_surface(dst, 0);
    // A destination larger than the surface is clamped; the source stretches into it.
    blt_surf_2_surf(src, dst, 0, 0, 4, 1, 2, 0, 100, 1, 0);
    EXPECT_EQ(dst->bits()[1], 0);
    EXPECT_EQ(dst->bits()[2], 1);
    EXPECT_EQ(dst->bits()[5], 4);
    // A destination starting left of the surface cuts the source.
    fill_surface(dst, 0);
    blt_surf_2_surf(src, dst, 0, 0, 4, 1, -2, 0, 2, 1, 0);
    EXPECT_EQ(dst->bits()[0], 3);
    EXPECT_EQ(dst->bits()[1], 4);
    EXPECT_EQ(dst->bits()[2], 0);
    // Nothing at all when a rectangle lies outside.
    blt_surf_2_surf(src, dst, 0, 0, 4, 1, 7, 0, 9, 1, 0);
    EXPECT_EQ(blt_surf_2_surf_full(src, dst), 1);
    EXPECT_EQ(dst->bits()[5], 4);
    src->release();
    dst->release();
}
} // namespace

#include "libraries/dxdraw/sprite.h"

namespace
{
class MemImageBlit : public ClipBlit
{
  protected:
    // Image 0: 32 x 32, column c holds c + 1 (never the key 255), hot spot 4, 2.
    void SetUp() override
    {
        ClipBlit::SetUp();
        ASSERT_EQ(alloc_mem_images(1, MEMIMG_SURFACE_IMAGE), 0);
        mem_image[0].mem_xsize = 32;
        mem_image[0].mem_ysize = 32;
        mem_image[0].hot_x = 4;
        mem_image[0].hot_y = 2;
        ASSERT_EQ(alloc_mem_image(0), 0);
        int pitch = 0;
        auto* p = static_cast<unsigned char*>(lock_mem_image(0, &pitch));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                p[y * pitch + x] = static_cast<unsigned char>(x + 1);
        unlock_mem_image(0);
        clear_focus(FOCUS_BACK_SCREEN, 0);
    }
};

TEST_F(MemImageBlit, CutToTheClipLimits)
{
    // Left of the limit: columns 10..31 land at 0..21.
    blit_mem_image(FOCUS_BACK_SCREEN, 0, -10, 0, MEMIMG_NO_HOTSPOT);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 0, 0), 11u);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 21, 31), 32u);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 22, 0), 0u);

    // Right edge one past the limit: the last column is lost.
    set_clip_limits(0, 0, 200, 480);
    blit_mem_image(FOCUS_BACK_SCREEN, 0, 169, 100, MEMIMG_NO_HOTSPOT);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 199, 100), 31u);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 200, 100), 0u);

    // With the hot spot the image moves up and left by it.
    blit_mem_image(FOCUS_BACK_SCREEN, 0, 104, 302, 0);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 100, 300), 1u);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 99, 300), 0u);
}

TEST_F(MemImageBlit, KeyPixelsAndBadSlots)
{
    int pitch = 0;
    auto* p = static_cast<unsigned char*>(lock_mem_image(0, &pitch));
    p[0] = 255;
    unlock_mem_image(0);
    clear_focus(FOCUS_BACK_SCREEN, 9);
    blit_mem_image(FOCUS_BACK_SCREEN, 0, 0, 0, MEMIMG_NO_HOTSPOT);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 0, 0), 9u);
    blit_mem_image(FOCUS_BACK_SCREEN, 0, 0, 0, MEMIMG_NO_HOTSPOT | MEMIMG_NO_KEY);
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 0, 0), 255u);
    EXPECT_DEATH(blit_mem_image(FOCUS_BACK_SCREEN, 1, 0, 0, 0), "illegal array index 1");
    free_mem_image(0);
    EXPECT_DEATH(blit_mem_image(FOCUS_BACK_SCREEN, 0, 0, 0, 0), "blt with unallocated mem image 0");
}
} // namespace
