// Frames shown in every layout become the same 0x00RRGGBB picture: the
// desktop converts each frame it shows, the headless backend the frames
// that tests read.
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/options.h"
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace plat;

struct Case
{
    const char* name;
    PixelLayout layout;
    int bytes;
    std::uint32_t raw[2]; // two pixels of a row, as stored
    std::uint32_t rgb[2]; // what they show
};

const Case k_cases[] = {
    {"indexed", PixelLayout::Indexed8, 1, {3, 200}, {0x102030, 0xFFEEDD}},
    {"565", PixelLayout::RGB565, 2, {0xF800, 0x07E0 | 0x0001}, {0xFF0000, 0x00FF08}},
    {"555", PixelLayout::RGB555, 2, {0x7C00, 0x03E0 | 0x0001}, {0xFF0000, 0x00FF08}},
    {"888", PixelLayout::RGB888, 3, {0x123456, 0xABCDEF}, {0x123456, 0xABCDEF}},
    {"8888", PixelLayout::XRGB8888, 4, {0xFF123456, 0x00ABCDEF}, {0x123456, 0xABCDEF}},
};

// Two rows of two pixels with padding at the end of each row; the second row
// holds the pixels swapped.
std::vector<std::uint8_t> frame_bytes(const Case& c, int pitch)
{
    std::vector<std::uint8_t> bytes(static_cast<size_t>(pitch) * 2, 0xAA);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            std::memcpy(&bytes[static_cast<size_t>(y * pitch + x * c.bytes)], &c.raw[x ^ y],
                        static_cast<size_t>(c.bytes));
    return bytes;
}

TEST(FrameConvert, EveryLayoutShowsItsColoursWhateverThePitch)
{
    std::uint32_t palette[256] = {};
    palette[3] = 0xFF102030; // the top byte is not shown
    palette[200] = 0xFFEEDD;
    for (const Case& c : k_cases)
    {
        SCOPED_TRACE(c.name);
        const int pitch = 2 * c.bytes + 5;
        const std::vector<std::uint8_t> bytes = frame_bytes(c, pitch);
        FrameView f{bytes.data(), 2, 2, pitch, c.layout, palette};
        const CapturedFrame out = convert_frame(f);
        ASSERT_EQ(out.pixels.size(), 4u);
        EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{c.rgb[0], c.rgb[1], c.rgb[1], c.rgb[0]}));
        // Into rows of the caller's own pitch (a texture's), leaving the gap.
        std::vector<std::uint32_t> texels(6, 0x77777777u);
        convert_frame_into(f, texels.data(), 12);
        EXPECT_EQ(texels, (std::vector<std::uint32_t>{c.rgb[0], c.rgb[1], 0x77777777u, c.rgb[1],
                                                      c.rgb[0], 0x77777777u}));
    }
}

// A channel of `bits` bits widened to 8 by repeating its top bits.
std::uint32_t widened(std::uint32_t c, int bits)
{
    return (c << (8 - bits) | c >> (2 * bits - 8)) & 0xFF;
}

// Every 16-bit value, in rows long enough for the eight-at-a-time path and
// a tail of three.
TEST(FrameConvert, EverySixteenBitValueShowsItsChannelsWidened)
{
    constexpr int w = 259, h = 254; // w * h covers all 65536 values
    std::vector<std::uint16_t> bytes(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint16_t>(i);
    for (PixelLayout l : {PixelLayout::RGB565, PixelLayout::RGB555})
    {
        const bool six = l == PixelLayout::RGB565;
        const CapturedFrame out = convert_frame(FrameView{bytes.data(), w, h, 2 * w, l});
        int wrong = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            const std::uint32_t v = bytes[i];
            const std::uint32_t r = six ? v >> 11 : (v >> 10) & 31;
            const std::uint32_t g = six ? (v >> 5) & 63 : (v >> 5) & 31;
            const std::uint32_t want =
                widened(r, 5) << 16 | widened(g, six ? 6 : 5) << 8 | widened(v & 31, 5);
            wrong += out.pixels[i] != want;
        }
        EXPECT_EQ(wrong, 0) << (six ? "565" : "555");
    }
}

TEST(FrameConvert, AnEightBitFrameWithoutPaletteIsBlack)
{
    const std::uint8_t bytes[2] = {3, 200};
    const CapturedFrame out = convert_frame(FrameView{bytes, 2, 1, 2, PixelLayout::Indexed8});
    EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{0, 0}));
}

// A program run headless has nobody in its process to read the frames: it
// copies none, and still paces and counts every flip.
TEST(FrameConvert, AHeadlessProgramKeepsNoFrame)
{
    const Options saved = options();
    options().headless = true;
    options().frames = -1;
    clock_set_virtual(true);
    set_backend(make_headless_backend({}, false));
    backend()->set_logical_size(2, 1);
    const std::uint16_t red[2] = {0xF800, 0xF800};
    const double t0 = now_ms();
    const std::uint64_t flips = flip_count();
    present_frame(FrameView{red, 2, 1, 4, PixelLayout::RGB565});
    EXPECT_EQ(flip_count(), flips + 1);
    EXPECT_GT(now_ms(), t0);
    const CapturedFrame* shown = headless_last_frame();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixels, (std::vector<std::uint32_t>{0, 0}));
    set_backend(nullptr);
    options() = saved;
}
} // namespace
