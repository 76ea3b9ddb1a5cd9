// Starts the system library's display on the headless backend in a given
// screen mode, and takes it down again.
#pragma once
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"
#include "platform/surface/surface.h"
#include "tests/common/display_reset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

class LibDisplay : public ::testing::Test
{
  protected:
    void start(int mode)
    {
        plat::start_headless();
        plat::clear_message_queue();
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, mode, 0);
        // A failed ASSERT in a helper only returns from start(); the calling test runs on unless
        // it checks for the failure itself.
        ASSERT_EQ(init_xvga_lib(nullptr, 1, "Torvane Entertainment", "test"), 1);
    }
    void TearDown() override
    {
        stop_display();
        // The padding is a platform setting that outlives the display, so it is put back for the
        // next test.
        plat::set_surface_pitch_padding(0);
    }

    static std::uint32_t pixel(int focus, int x, int y)
    {
        plat::Surface* s = focus_surface(focus);
        const int b = plat::bytes_per_pixel(s->format());
        std::uint32_t v = 0;
        // Copies b bytes into a zeroed value. With 2 bytes per pixel and a pitch of 1280, pixel
        // (3, 2) lies at 2 * 1280 + 6 = 2566; x and y must be inside the surface.
        std::memcpy(&v, s->bits() + y * s->pitch() + x * b, b);
        return v;
    }
    static void set_pixel(int focus, int x, int y, std::uint32_t v)
    {
        plat::Surface* s = focus_surface(focus);
        const int b = plat::bytes_per_pixel(s->format());
        std::memcpy(s->bits() + y * s->pitch() + x * b, &v, b);
    }
};
