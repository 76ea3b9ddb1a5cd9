// The blits a frame makes: the buffer screen onto the back screen (render
// focus 2), keyed sprites, a stretched picture and a colour fill, on 640 x 480
// surfaces of 16 bits; and the conversion of a shown frame into the desktop's
// 32-bit texture.
#include "platform/core/app.h"
#include "platform/headless/headless.h"
#include "platform/surface/display.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace
{
// Setup for the benchmarks: one display and two system-memory surfaces, with a as the source and b
// as the destination. Each benchmark builds it before its loop, so creating and filling the
// surfaces stays out of the measured time.
struct Surfaces
{
    plat::Display* dd = nullptr;
    plat::Surface* a = nullptr;
    plat::Surface* b = nullptr;
    Surfaces()
    {
        plat::start_headless();
        plat::create_display(nullptr, &dd);
        plat::SurfaceDesc d;
        d.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
        d.caps = plat::DDSCAPS_SYSTEMMEMORY;
        d.width = 640;
        d.height = 480;
        dd->create_surface(d, &a);
        dd->create_surface(d, &b);
        // Every third pixel is 0, the key colour set below, so a keyed blit meets short runs: 0,
        // 1, 2, 0, 4, 5. The cast wraps above 65535, which adds a few more zeros.
        for (int i = 0; i < 640 * 480; ++i)
            reinterpret_cast<std::uint16_t*>(a->bits())[i] =
                static_cast<std::uint16_t>(i % 3 ? i : 0);
        const plat::ColorKey k{0, 0};
        a->set_color_key(plat::DDCKEY_SRCBLT, &k);
    }
    ~Surfaces()
    {
        // The surfaces go before the display that created them.
        a->release();
        b->release();
        dd->release();
    }
};

void BM_CopyWholeScreen(benchmark::State& state)
{
    Surfaces s;
    for (auto _ : state)
        s.b->blt(nullptr, s.a, nullptr, plat::DDBLT_WAIT);
}
BENCHMARK(BM_CopyWholeScreen);

void BM_KeyedWholeScreen(benchmark::State& state)
{
    Surfaces s;
    for (auto _ : state)
        s.b->blt(nullptr, s.a, nullptr, plat::DDBLT_WAIT | plat::DDBLT_KEYSRC);
}
BENCHMARK(BM_KeyedWholeScreen);

void BM_StretchQuarterToWhole(benchmark::State& state)
{
    Surfaces s;
    // 320 x 240 pixels are read and 640 x 480 written, so each source pixel covers four.
    const plat::Rect quarter{0, 0, 320, 240};
    for (auto _ : state)
        s.b->blt(nullptr, s.a, &quarter, plat::DDBLT_WAIT);
}
BENCHMARK(BM_StretchQuarterToWhole);

void BM_FillWholeScreen(benchmark::State& state)
{
    Surfaces s;
    plat::BltFx fx;
    fx.fill_color = 0x1234;
    for (auto _ : state)
        s.b->blt(nullptr, nullptr, nullptr, plat::DDBLT_WAIT | plat::DDBLT_COLORFILL, &fx);
}
BENCHMARK(BM_FillWholeScreen);

void BM_ConvertShownFrame(benchmark::State& state)
{
    Surfaces s;
    const plat::FrameView f{s.a->bits(), 640, 480, s.a->pitch(), plat::PixelLayout::RGB565};
    // Allocated once, outside the loop. The pitch passed below is in bytes: 640 * 4 = 2560.
    std::vector<std::uint32_t> texels(640 * 480);
    for (auto _ : state)
    {
        plat::convert_frame_into(f, texels.data(), 640 * 4);
        // Makes the output observable, so the compiler cannot treat the converted texels as
        // unused.
        benchmark::DoNotOptimize(texels.data());
    }
}
BENCHMARK(BM_ConvertShownFrame);
} // namespace

BENCHMARK_MAIN();
