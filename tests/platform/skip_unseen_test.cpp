// --skip-unseen: which headless frames are drawn, and the device wrapper that
// draws nothing on the others while answering every call as before.
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "platform/core/options.h"
#include "platform/headless/headless.h"
#include "platform/headless/unseen_device.h"
#include "tests/platform/raster_fixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace plat;

class SkipUnseen : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_saved = options();
        clock_set_virtual(true);
        options().headless = true;
        options().frame_ms = 100.0;
        options().frames = -1;
        for (int k = 0; k < 256; ++k)
            set_key(k, false);
    }
    void TearDown() override
    {
        set_backend(nullptr);
        options() = m_saved;
    }
    Options m_saved;
};

// Ctrl goes down at 1500 ms and up at 1700 ms; a frame is drawn while Ctrl
// is down or the script presses it within a second and a frame step.
TEST_F(SkipUnseen, FramesAreDrawnOnlyAroundTheScreenshotKey)
{
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on);
        options().skip_unseen = on;
        std::vector<ScriptEvent> keys;
        const double t0 = now_ms();
        keys.push_back({t0 + 1500, vk::LCONTROL, true});
        keys.push_back({t0 + 1700, vk::LCONTROL, false});
        set_backend(make_headless_backend(keys));
        std::string drawn;
        for (int f = 0; f < 24; ++f)
        {
            present_frame(FrameView{});
            backend()->pump_events();
            drawn += picture_wanted() ? '#' : '.';
        }
        // After flip n the clock stands at 100 n ms.
        EXPECT_EQ(drawn, on ? "...##############......." : std::string(24, '#'));
    }
}

TEST_F(SkipUnseen, AnUnseenFrameIsNotCopied)
{
    options().skip_unseen = true;
    set_backend(make_headless_backend({}));
    std::uint16_t first[4] = {0xF800, 0xF800, 0xF800, 0xF800};
    std::uint16_t second[4] = {0x001F, 0x001F, 0x001F, 0x001F};
    FrameView f;
    f.width = 2;
    f.height = 2;
    f.pitch = 4;
    f.layout = PixelLayout::RGB565;
    f.pixels = first;
    present_frame(f); // drawn before any flip: copied
    f.pixels = second;
    present_frame(f); // drawn after a flip with no Ctrl in sight
    const CapturedFrame* shown = headless_last_frame();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixels[3], 0xFF0000u);
}

// A backend whose frames are seen or not at the test's word.
class Switch : public HeadlessBackend
{
  public:
    bool picture_wanted() const override { return seen; }
    bool seen = true;
};

TEST_F(SkipUnseen, TheWrapperAnswersAsTheDeviceAndDrawsOnlySeenFrames)
{
    auto sw = std::make_unique<Switch>();
    Switch& s = *sw;
    set_backend(std::move(sw));
    raster_test::Target bare(8, 8), wrapped(8, 8);
    wrapped.dev = skip_unseen_frames(std::move(wrapped.dev));
    const RasterTLVertex quad[4] = {raster_test::tl(1, 1, 0xFFFF0000), raster_test::tl(7, 1),
                                    raster_test::tl(7, 7), raster_test::tl(1, 7)};
    const std::uint16_t good[3] = {0, 1, 2}, bad[3] = {0, 1, 9};
    auto calls = [&](RasterDevice& d)
    {
        return std::vector<std::int32_t>{
            d.begin_scene(),
            d.clear(CLEAR_TARGET | CLEAR_ZBUFFER),
            d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, quad, 4, 0),
            d.draw_primitive(99, VT_TLVERTEX, quad, 4, 0),
            d.draw_primitive(PT_TRIANGLELIST, 99, quad, 3, 0),
            d.draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, nullptr, 3, 0),
            d.draw_indexed_primitive(PT_TRIANGLELIST, VT_TLVERTEX, quad, 4, good, 3, 0),
            d.draw_indexed_primitive(PT_TRIANGLELIST, VT_TLVERTEX, quad, 4, bad, 3, 0),
            d.begin_scene(),
            d.end_scene(),
            d.end_scene(),
        };
    };
    const std::vector<std::uint8_t> untouched = wrapped.pixels;
    s.seen = false;
    bare.dev->set_background(0x00FF00);
    wrapped.dev->set_background(0x00FF00);
    EXPECT_EQ(calls(*wrapped.dev), calls(*bare.dev));
    EXPECT_EQ(wrapped.pixels, untouched);
    EXPECT_EQ(wrapped.zat(3, 3), 0xFFFF);
    EXPECT_EQ(wrapped.dev->target().pixels, wrapped.pixels.data());

    s.seen = true;
    std::fill(bare.pixels.begin(), bare.pixels.end(), 0);
    std::fill(bare.z.begin(), bare.z.end(), 0xFFFF);
    EXPECT_EQ(calls(*wrapped.dev), calls(*bare.dev));
    EXPECT_EQ(wrapped.pixels, bare.pixels);
    EXPECT_EQ(wrapped.z, bare.z);
    EXPECT_EQ(wrapped.coverage(0xFF00), bare.coverage(0xFF00));
}
} // namespace
