/*
 * Checks the display and surface layer by drawing into small surfaces and reading the pixels back
 * from raw memory. Nearly all of the tests share a pattern: the fixture opens a display, a helper
 * makes surfaces with known contents, one call is made, and the result is compared with values
 * worked out by hand. Alongside pixels they check status codes, reference counts and the frame the
 * headless backend captured last. Pitch padding and the 16-bit layout are process-wide settings,
 * so whoever changes them must put them back. Surfaces are reference counted, and a test releases
 * what it creates.
 */
#include "platform/core/app.h"
#include "platform/core/backend.h"
#include "platform/headless/headless.h"
#include "platform/surface/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace plat;

namespace
{
// Gives each test a fresh display on the headless backend. The helpers go straight to the surface
// memory, so they can check blits and locks without depending on them; only fill() draws through
// blt().
class SurfaceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        start_headless();
        ASSERT_EQ(create_display(nullptr, &m_dd), DD_OK);
    }
    // The padding outlives the display, so it is set back to 0 here; otherwise the next test would
    // get padded rows it did not ask for.
    void TearDown() override
    {
        set_surface_pitch_padding(0);
        m_dd->release();
    }

    // Makes an off-screen surface in system memory. The flags name the descriptor fields that
    // count, so a field set without its flag would not be part of the request. The caller owns the
    // one reference returned and must release it.
    Surface* make(int w, int h, const PixelFormat& f)
    {
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.width = w;
        d.height = h;
        d.pixel_format = f;
        Surface* s = nullptr;
        EXPECT_EQ(m_dd->create_surface(d, &s), DD_OK);
        return s;
    }

    // Copies only the pixel's own bytes into a zeroed word, so one helper serves 1, 2, 3 and 4
    // byte pixels on a little-endian machine. memcpy is needed because padded rows may start at
    // odd addresses: with a pitch of 45, the 16-bit pixel (2, 1) lies at byte 49.
    static std::uint32_t px(Surface* s, int x, int y)
    {
        const int b = bytes_per_pixel(s->format());
        std::uint32_t v = 0;
        std::memcpy(&v, s->bits() + y * s->pitch() + x * b, b);
        return v;
    }
    // The counterpart of px(): bits of v above the pixel size are dropped, and no lock or lost
    // state is consulted.
    static void set_px(Surface* s, int x, int y, std::uint32_t v)
    {
        std::memcpy(s->bits() + y * s->pitch() + x * bytes_per_pixel(s->format()), &v,
                    bytes_per_pixel(s->format()));
    }
    // Walks the width and not the pitch, so padding bytes stay out of the comparison.
    static std::vector<std::uint32_t> row(Surface* s, int y)
    {
        std::vector<std::uint32_t> r;
        for (int x = 0; x < s->width(); ++x)
            r.push_back(px(s, x, y));
        return r;
    }
    // Null rectangles mean the whole surface. The ASSERT leaves only this helper when the fill
    // fails; the calling test carries on.
    static void fill(Surface* s, std::uint32_t v)
    {
        BltFx fx;
        fx.fill_color = v;
        ASSERT_EQ(s->blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    Display* m_dd = nullptr;
};

// One pixel format with the value to be left out. Both other and other + 1 must differ from key,
// since the test uses them as the pixels that have to arrive.
struct KeyCase
{
    PixelFormat format;
    std::uint32_t key;
    std::uint32_t other;
};

TEST_F(SurfaceTest, KeyedBlitLeavesKeyPixelsOutIn8And16Bits)
{
    const KeyCase cases[] = {{format_indexed8(), 255, 7},
                             {format_rgb565(), 0, 0xF800},
                             {format_rgb555(), 0x7C00, 0x001F}};
    for (const KeyCase& c : cases)
    {
        Surface* src = make(4, 1, c.format);
        Surface* dst = make(4, 1, c.format);
        // Key and ordinary pixels alternate, so a blit that skips or copies whole runs would show.
        const std::uint32_t values[] = {c.other, c.key, c.other + 1, c.key};
        for (int x = 0; x < 4; ++x)
            set_px(src, x, 0, values[x]);
        // Low and high are both inclusive; equal ends make a key of a single value.
        const ColorKey k{c.key, c.key};
        ASSERT_EQ(src->set_color_key(DDCKEY_SRCBLT, &k), DD_OK);

        // 3 occurs in none of the source rows, so finding it afterwards proves the pixel was not
        // written.
        fill(dst, 3);
        ASSERT_EQ(dst->blt(nullptr, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT), DD_OK);
        EXPECT_EQ(row(dst, 0), (std::vector<std::uint32_t>{c.other, 3, c.other + 1, 3}));

        // Without the flag the key pixels are copied too.
        ASSERT_EQ(dst->blt(nullptr, src, nullptr, DDBLT_WAIT), DD_OK);
        EXPECT_EQ(row(dst, 0), (std::vector<std::uint32_t>(values, values + 4)));
        src->release();
        dst->release();
    }
}

// A 16-bit keyed copy at the same size goes eight pixels at a time: key
// ranges on both sides of 0x8000 and at the ends, rows of 8 plus a tail,
// rows that start at odd addresses (a padded pitch).
TEST_F(SurfaceTest, KeyRangesOf16BitCopiesHoldForEveryPixelOfARow)
{
    // Set before the surfaces are made, as the pitch belongs to the surface: 21 * 2 + 3 = 45
    // bytes, which puts row 1 at an odd offset.
    set_surface_pitch_padding(3);
    // The second range crosses 0x8000, where a signed 16-bit comparison would see 0x8010 as less
    // than 0x7FF0. The last has its high end below its low end and must act as the single value
    // 0x0100, so 0x00FF is still copied.
    const ColorKey keys[] = {{0, 0}, {0x7FF0, 0x8010}, {0xFFFF, 0xFFFF}, {0x0100, 0x00FF}};
    const std::uint32_t values[] = {0,      1,      0x7FEF, 0x7FF0, 0x7FFF, 0x8000, 0x8010,
                                    0x8011, 0xFFFE, 0xFFFF, 0x00FF, 0x0100, 0x1234};
    // 21 pixels are two groups of eight and a tail of five.
    constexpr int w = 21, h = 2;
    for (const ColorKey& k : keys)
    {
        SCOPED_TRACE(k.low);
        Surface* src = make(w, h, format_rgb565());
        Surface* dst = make(w, h, format_rgb565());
        // 13 values against groups of eight, with row 1 shifted by five, move a value to different
        // places within a group. Row 1 starts with values[5], 0x8000.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set_px(src, x, y, values[(x + 5 * y) % 13]);
        ASSERT_EQ(src->set_color_key(DDCKEY_SRCBLT, &k), DD_OK);
        fill(dst, 0x5555);
        ASSERT_EQ(dst->blt(nullptr, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT), DD_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const std::uint32_t v = px(src, x, y);
                // The plain one-pixel statement of the rule. For the reversed range, max(0x0100,
                // 0x00FF) gives 0x0100 as the upper end.
                const bool key = v >= k.low && v <= std::max(k.low, k.high);
                EXPECT_EQ(px(dst, x, y), key ? 0x5555u : v) << x << "," << y;
            }
        src->release();
        dst->release();
    }
}

TEST_F(SurfaceTest, StretchTakesTheNearestSourcePixel)
{
    Surface* src = make(4, 2, format_rgb565());
    // The value names its origin: 12 is column 2 of row 1.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            set_px(src, x, y, 10 * y + x);
    Surface* dst = make(8, 4, format_rgb565());

    // Double size: each source pixel covers two by two.
    ASSERT_EQ(dst->blt(nullptr, src, nullptr, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(row(dst, 0), (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(row(dst, 1), row(dst, 0));
    EXPECT_EQ(row(dst, 3), (std::vector<std::uint32_t>{10, 10, 11, 11, 12, 12, 13, 13}));

    // Half size into a corner: columns 0 and 2 of row 0, the rest untouched.
    fill(dst, 99);
    // Two columns out of four step by two from the left edge: 0 * 4 / 2 = 0 and 1 * 4 / 2 = 2.
    // Sampling at pixel centres would give 1 and 3 instead, and averaging would give neither.
    const Rect d{1, 1, 3, 2};
    ASSERT_EQ(dst->blt(&d, src, nullptr, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(row(dst, 1), (std::vector<std::uint32_t>{99, 0, 2, 99, 99, 99, 99, 99}));
    EXPECT_EQ(row(dst, 0), std::vector<std::uint32_t>(8, 99));
    EXPECT_EQ(row(dst, 2), std::vector<std::uint32_t>(8, 99));
    src->release();
    dst->release();
}

TEST_F(SurfaceTest, OverlappingCopyWithinOneSurfaceActsLikeMemmove)
{
    Surface* s = make(6, 1, format_indexed8());
    for (int x = 0; x < 6; ++x)
        set_px(s, x, 0, x + 1);
    // The target starts inside the source, to its right. Copying left to right would read pixels
    // already overwritten and smear the first one: 1 1 1 1 1 6.
    const Rect from{0, 0, 4, 1}, to{1, 0, 5, 1};
    ASSERT_EQ(s->blt(&to, s, &from, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(row(s, 0), (std::vector<std::uint32_t>{1, 1, 2, 3, 4, 6}));

    // The opposite shift, starting from 1 1 2 3 4 6. Here a copy from right to left would go wrong
    // and give 4 6 4 6 at the front, so the direction has to follow the overlap.
    const Rect back_from{2, 0, 6, 1}, back_to{0, 0, 4, 1};
    ASSERT_EQ(s->blt(&back_to, s, &back_from, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(row(s, 0), (std::vector<std::uint32_t>{2, 3, 4, 6, 4, 6}));
    s->release();
}

TEST_F(SurfaceTest, EmptyOrOutsideRectanglesAreRefusedAndDrawNothing)
{
    Surface* src = make(4, 4, format_indexed8());
    Surface* dst = make(4, 4, format_indexed8());
    fill(src, 5);
    fill(dst, 1);
    const Rect bad[] = {
        {1, 1, 1, 3},  // no width
        {1, 2, 3, 2},  // no height
        {3, 0, 1, 2},  // right before left
        {-1, 0, 2, 2}, // left of the surface
        {0, -1, 2, 2}, // above it
        {0, 0, 5, 2},  // past the right edge
        {0, 0, 2, 5},  // past the bottom
    };
    BltFx fx;
    fx.fill_color = 9;
    // The same rectangle is tried as blit target, blit source, fill target and lock area. A
    // rectangle partly outside is refused as a whole, not clipped.
    for (const Rect& r : bad)
    {
        EXPECT_EQ(dst->blt(&r, src, nullptr, DDBLT_WAIT), DDERR_INVALIDRECT);
        EXPECT_EQ(dst->blt(nullptr, src, &r, DDBLT_WAIT), DDERR_INVALIDRECT);
        EXPECT_EQ(dst->blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
        SurfaceDesc d;
        EXPECT_EQ(dst->lock(&r, d, DDLOCK_WAIT), DDERR_INVALIDRECT);
    }
    // Neither the 5 of the source nor the 9 of the fill may have arrived.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(row(dst, y), std::vector<std::uint32_t>(4, 1));
    src->release();
    dst->release();
}

TEST_F(SurfaceTest, SizesNoDriverCouldHoldAreRefusedAsOutOfMemory)
{
    // A picture header can ask for 65536 x 65536; that must be an answer, not
    // an allocation that ends the program.
    const struct
    {
        int w, h;
        HRESULT want;
    } cases[] = {
        {0, 4, DDERR_INVALIDPARAMS},       {4, -1, DDERR_INVALIDPARAMS},
        {65536, 65536, DDERR_OUTOFMEMORY}, {16385, 1, DDERR_OUTOFMEMORY},
        {16384, 16384, DDERR_OUTOFMEMORY}, {1024, 768, DD_OK},
    };
    // 16385 x 1 needs little memory and is refused for its side alone, while 16384 x 16384 has an
    // allowed side but would take 512 MiB at two bytes a pixel. 65536 * 65536 is 0 in 32-bit
    // arithmetic, so the size must be judged before such a product is trusted.
    for (const auto& c : cases)
    {
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.width = c.w;
        d.height = c.h;
        d.pixel_format = format_rgb565();
        Surface* s = nullptr;
        EXPECT_EQ(m_dd->create_surface(d, &s), c.want) << c.w << " x " << c.h;
        // A refusal must leave the pointer null, so callers can test either the pointer or the
        // code.
        EXPECT_EQ(s != nullptr, c.want == DD_OK);
        if (s) s->release();
    }
}

TEST_F(SurfaceTest, RightAndBottomEdgesAreExclusive)
{
    Surface* s = make(4, 4, format_rgb565());
    fill(s, 0);
    BltFx fx;
    fx.fill_color = 0xFFFF;
    // Covers columns and rows 1 and 2, which is four pixels; 3 is the first one outside.
    const Rect r{1, 1, 3, 3};
    ASSERT_EQ(s->blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(row(s, 0), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(row(s, 1), (std::vector<std::uint32_t>{0, 0xFFFF, 0xFFFF, 0}));
    EXPECT_EQ(row(s, 2), (std::vector<std::uint32_t>{0, 0xFFFF, 0xFFFF, 0}));
    EXPECT_EQ(row(s, 3), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    // The whole surface is a valid rectangle: right == width, bottom == height.
    const Rect whole{0, 0, 4, 4};
    EXPECT_EQ(s->blt(&whole, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    s->release();
}

// Fills wider than the few pixels written one by one, in every pixel size,
// on rows with an odd padding: each pixel of the rectangle takes the value,
// none around it changes.
TEST_F(SurfaceTest, AWideFillCoversItsRectangleInEveryPixelSize)
{
    struct Case
    {
        PixelFormat format;
        std::uint32_t value;
    };
    // The 32-bit value has its top byte set although the format does not show it: a fill stores
    // the value as given, not masked to the colour bits.
    const Case cases[] = {{format_indexed8(), 0xA5},
                          {format_rgb565(), 0x1234},
                          {format_rgb888(), 0x123456},
                          {format_xrgb8888(), 0x89ABCDEF}};
    set_surface_pitch_padding(3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format.bit_count);
        Surface* s = make(101, 7, c.format);
        // Fills the padding as well, so a write past the end of a row can be noticed.
        std::memset(s->bits(), 0x5A, static_cast<size_t>(s->pitch()) * 7);
        // Read back instead of written out, since the pattern depends on the pixel size: 0x5A,
        // 0x5A5A and so on.
        const std::uint32_t before = px(s, 0, 0);
        BltFx fx;
        fx.fill_color = c.value;
        // It starts at column 3 and has an odd width, so the fill cannot rely on an aligned start
        // or an even count.
        const Rect r{3, 1, 100, 6}; // 97 pixels wide
        ASSERT_EQ(s->blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        // Mismatches are counted so that a broken fill gives one failure, not up to 707.
        int wrong = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 101; ++x)
            {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                wrong += px(s, x, y) != (inside ? c.value : before);
            }
        EXPECT_EQ(wrong, 0);
        // The padding after each row stays as it was.
        EXPECT_EQ(s->bits()[static_cast<size_t>(2) * s->pitch() - 1], 0x5A);
        s->release();
    }
}

TEST_F(SurfaceTest, PaddedPitchIsReportedAndRespected)
{
    set_surface_pitch_padding(6);
    Surface* src = make(5, 3, format_rgb565());
    Surface* dst = make(5, 3, format_rgb565());
    SurfaceDesc d;
    ASSERT_EQ(src->lock(nullptr, d, DDLOCK_WAIT), DD_OK);
    // The pitch is in bytes: five pixels of two bytes and the padding, 16 in all.
    EXPECT_EQ(d.pitch, 5 * 2 + 6);
    auto* p = static_cast<std::uint8_t*>(d.surface);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const std::uint16_t v = static_cast<std::uint16_t>(100 * y + x);
            std::memcpy(p + y * d.pitch + 2 * x, &v, 2);
        }
    ASSERT_EQ(src->unlock(d.surface), DD_OK);
    // A lock of a rectangle points at its first pixel with the same pitch.
    const Rect r{2, 1, 4, 3};
    // The pointer should be at 1 * 16 + 2 * 2 = 20 bytes into the surface, where the loop above
    // stored 100 * 1 + 2.
    ASSERT_EQ(src->lock(&r, d, DDLOCK_WAIT), DD_OK);
    std::uint16_t first;
    std::memcpy(&first, d.surface, 2);
    EXPECT_EQ(first, 102);
    ASSERT_EQ(src->unlock(d.surface), DD_OK);
    // The lock was given back just before, so another unlock is an error even with a null pointer.
    EXPECT_EQ(src->unlock(nullptr), DDERR_NOTLOCKED);

    ASSERT_EQ(dst->blt(nullptr, src, nullptr, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(row(dst, 2), (std::vector<std::uint32_t>{200, 201, 202, 203, 204}));
    src->release();
    dst->release();
}

TEST_F(SurfaceTest, FlipSwapsTheMemoriesAndPresentsTheNewFront)
{
    // The primary's descriptor below has no size or format; they come from this mode, which
    // therefore has to be set first.
    ASSERT_EQ(m_dd->set_display_mode(320, 200, 16), DD_OK);
    SurfaceDesc d;
    d.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    d.back_buffer_count = 1;
    Surface* front = nullptr;
    ASSERT_EQ(m_dd->create_surface(d, &front), DD_OK);
    Surface* other = nullptr;
    EXPECT_EQ(m_dd->create_surface(d, &other), DDERR_PRIMARYSURFACEALREADYEXISTS);
    Surface* back = nullptr;
    // Adds a reference that the test must release, besides the one the chain holds.
    ASSERT_EQ(front->get_attached_surface(DDSCAPS_BACKBUFFER, &back), DD_OK);
    EXPECT_EQ(back->ref_count(), 2u); // the chain's and ours
    EXPECT_EQ(front->width(), 320);

    fill(back, 0xF800); // red, drawn while hidden
    const std::uint8_t* back_memory = back->bits();
    const std::uint64_t flips = flip_count();
    // The surface objects keep their roles and exchange their memory, so a bits() pointer taken
    // before the flip belongs to the other surface afterwards.
    ASSERT_EQ(front->flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(flip_count(), flips + 1);
    EXPECT_EQ(front->bits(), back_memory);
    EXPECT_EQ(px(front, 10, 10), 0xF800u);
    // The back now has the old front's memory, which nothing has drawn on since it was created as
    // zeros.
    EXPECT_EQ(px(back, 10, 10), 0u);
    const CapturedFrame* shown = headless_last_frame();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 320);
    // Captured frames hold 0xRRGGBB: the five red bits, all set, widen to 0xFF.
    EXPECT_EQ(shown->pixels[0], 0xFF0000u);
    EXPECT_EQ(back->flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);

    // The chain's reference remains after ours is gone, and the front then drops to zero.
    EXPECT_EQ(back->release(), 1u);
    EXPECT_EQ(front->release(), 0u);
    // The primary can be made again once released.
    ASSERT_EQ(m_dd->create_surface(d, &front), DD_OK);
    front->release();
}

TEST_F(SurfaceTest, EightBitPrimaryIsShownThroughItsPaletteAfterAFill)
{
    ASSERT_EQ(m_dd->set_display_mode(320, 240, 8), DD_OK);
    SurfaceDesc d;
    d.flags = DDSD_CAPS;
    d.caps = DDSCAPS_PRIMARYSURFACE;
    Surface* screen = nullptr;
    ASSERT_EQ(m_dd->create_surface(d, &screen), DD_OK);
    PaletteEntry entries[256] = {};
    entries[7] = {0x10, 0x20, 0x30, 0};
    Palette* pal = nullptr;
    ASSERT_EQ(m_dd->create_palette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pal), DD_OK);
    // Attached before the fill, because the captured frame holds colours already looked up, not
    // indices. This primary has no back buffer, so the fill itself brings the picture to the
    // screen without a flip.
    ASSERT_EQ(screen->set_palette(pal), DD_OK);
    fill(screen, 7);
    const CapturedFrame* shown = headless_last_frame();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 320);
    EXPECT_EQ(shown->pixels[5], 0x102030u);

    PaletteEntry out[2];
    // Two entries starting at 6, so out[1] is entry 7.
    EXPECT_EQ(pal->get_entries(0, 6, 2, out), DD_OK);
    EXPECT_EQ(out[1].blue, 0x30);
    // 200 + 57 = 257 runs one past the table and is refused, not shortened.
    EXPECT_EQ(pal->set_entries(0, 200, 57, entries), DDERR_INVALIDPARAMS);
    pal->release();
    screen->release();
}

TEST_F(SurfaceTest, LostSurfacesRefuseUntilRestored)
{
    Surface* s = make(2, 2, format_indexed8());
    // From here until restore() both locking and blitting must report the loss, even for a blit of
    // the surface onto itself.
    s->mark_lost();
    EXPECT_EQ(s->is_lost(), DDERR_SURFACELOST);
    SurfaceDesc d;
    EXPECT_EQ(s->lock(nullptr, d, DDLOCK_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(s->blt(nullptr, s, nullptr, DDBLT_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(s->restore(), DD_OK);
    EXPECT_EQ(s->is_lost(), DD_OK);
    EXPECT_EQ(s->lock(nullptr, d, DDLOCK_WAIT), DD_OK);
    s->unlock(d.surface);
    s->release();
}

TEST_F(SurfaceTest, ModesFormatsAndAttachments)
{
    int count = 0;
    bool has_640_480_16 = false;
    m_dd->enum_display_modes(
        [&](const SurfaceDesc& m)
        {
            ++count;
            has_640_480_16 |= m.width == 640 && m.height == 480 && m.pixel_format.bit_count == 16;
            // True asks for the next mode; the count below needs the whole list.
            return true;
        });
    EXPECT_EQ(count, 18);
    EXPECT_TRUE(has_640_480_16);
    EXPECT_EQ(m_dd->set_display_mode(512, 384, 16), DDERR_INVALIDMODE);
    ASSERT_EQ(m_dd->set_display_mode(640, 480, 16), DD_OK);
    EXPECT_EQ(m_dd->pixel_format().g_mask, 0x07E0u);
    // The layout is taken up when a mode is set, so the same mode is set again. Green shrinks from
    // six bits to five, 0x07E0 to 0x03E0.
    set_display_16bit_rgb555(true);
    ASSERT_EQ(m_dd->set_display_mode(640, 480, 16), DD_OK);
    EXPECT_EQ(m_dd->pixel_format().g_mask, 0x03E0u);
    set_display_16bit_rgb555(false);

    // Blits need the same layout on both sides.
    Surface* a = make(2, 2, format_rgb565());
    Surface* b = make(2, 2, format_rgb555());
    // Both have 16 bits a pixel, so an equal size is not enough.
    EXPECT_EQ(a->blt(nullptr, b, nullptr, DDBLT_WAIT), DDERR_INVALIDPIXELFORMAT);

    SurfaceDesc zd;
    zd.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
    zd.caps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    zd.width = 2;
    zd.height = 2;
    // A depth buffer gives its depth in this field, under its own flag, in place of a pixel
    // format.
    zd.zbuffer_bit_depth = 16;
    Surface* z = nullptr;
    ASSERT_EQ(m_dd->create_surface(zd, &z), DD_OK);
    ASSERT_EQ(a->add_attached_surface(z), DD_OK);
    EXPECT_EQ(a->add_attached_surface(z), DDERR_SURFACEALREADYATTACHED);
    EXPECT_EQ(a->attached_zbuffer(), z);
    // The test's reference goes, but z stays valid as long as the attachment holds it.
    EXPECT_EQ(z->release(), 1u); // the attachment keeps it
    a->release();
    b->release();
}
} // namespace

#include "platform/surface/text.h"

namespace
{
TEST_F(SurfaceTest, DeveloperTextDrawsGlyphsClippedToTheSurface)
{
    // 12 x 18 has room for two short lines, and is small enough for the later calls to cross its
    // edges.
    Surface* s = make(12, 18, format_indexed8());
    fill(s, 0);
    ASSERT_EQ(draw_text(s, 0, 0, "A\nA", 7), DD_OK);
    // 'A' starts with a row of three in the middle of its five columns.
    EXPECT_EQ(row(s, 0), (std::vector<std::uint32_t>{0, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(px(s, 0, 1), 7u);
    EXPECT_EQ(px(s, 1, TEXT_CHAR_HEIGHT), 7u); // the second line
    // Partly outside on every side: drawn where it is inside, nothing else.
    EXPECT_EQ(draw_text(s, -3, -4, "AAAA", 9), DD_OK);
    // From row 14 only rows 14 to 17 fit, and from column 8 only four of the glyph's five columns.
    EXPECT_EQ(draw_text(s, 8, 14, "A", 9), DD_OK);
    EXPECT_EQ(px(s, 8, 17), 9u); // its fourth row, the last one inside
    s->mark_lost();
    // Text reports a lost surface with the same code as lock and blt.
    EXPECT_EQ(draw_text(s, 0, 0, "A", 1), DDERR_SURFACELOST);
    s->release();
}
} // namespace
