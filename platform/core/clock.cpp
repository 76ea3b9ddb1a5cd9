#include "platform/core/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace plat
{
namespace
{
using steady = std::chrono::steady_clock;
const steady::time_point g_start = steady::now();
bool g_virtual = false;
double g_virtual_ms = 0.0;
// Added to the millisecond count for the tick count only (tests move it).
std::int64_t g_tick_shift = 0;
double g_time_limit_s = 0.0;
// Key polls since the last frame boundary, and the time they let pass.
int g_frame_polls = 0;
double g_frame_poll_ms = 0.0;

double real_ms()
{
    return std::chrono::duration<double, std::milli>(steady::now() - g_start).count();
}
} // namespace

double now_ms()
{
    return g_virtual ? g_virtual_ms : real_ms();
}

std::uint32_t tick_count()
{
    auto ms = static_cast<std::int64_t>(now_ms()) + TICK_OFFSET + g_tick_shift;
    return static_cast<std::uint32_t>(ms);
}

std::int64_t perf_frequency()
{
    return 1000000000;
}

std::int64_t perf_counter()
{
    return static_cast<std::int64_t>(now_ms() * 1.0e6);
}

long wall_ms()
{
    return static_cast<long>(now_ms());
}

bool clock_is_virtual()
{
    return g_virtual;
}

void clock_set_virtual(bool on)
{
    // A virtual clock starts at zero, not at the real time spent so far: how
    // long start-up took on a busy machine must not shift input scripts or
    // frame times, or two runs of the same script would differ.
    if (on && !g_virtual) g_virtual_ms = 0.0;
    g_virtual = on;
    // A run that switches the clock on starts a frame of its own: polls of
    // an earlier run never shorten its first frame.
    g_frame_polls = 0;
    g_frame_poll_ms = 0.0;
}

void clock_advance(double ms)
{
    if (!g_virtual || ms <= 0) return;
    g_virtual_ms += ms;
    if (g_time_limit_s > 0 && g_virtual_ms > g_time_limit_s * 1000.0)
    {
        std::fprintf(stderr, "rara: virtual time limit of %.1f s reached, stopping\n",
                     g_time_limit_s);
        std::fflush(stderr);
        _exit(124);
    }
}

// A frame's own key reads (a few per car) fall within the first polls and
// take no time, so that what the game measures after the flip, before its
// next frame's timer reading, does not depend on them either. A loop that
// keeps polling without a flip sees time pass after that, so that a
// scripted key release reaches it.
void clock_key_poll()
{
    if (!g_virtual) return;
    if (g_frame_polls < k_free_key_polls)
    {
        ++g_frame_polls;
        return;
    }
    clock_advance(k_key_poll_ms);
    g_frame_poll_ms += k_key_poll_ms;
}

void clock_frame_boundary(double frame_ms)
{
    if (!g_virtual) return;
    // The polls' time lies inside the frame step, as a vertical blank takes
    // up whatever the frame did not use; a frame that polled longer than a
    // step ends when its polls do.
    clock_advance(frame_ms - std::min(g_frame_poll_ms, frame_ms));
    g_frame_polls = 0;
    g_frame_poll_ms = 0.0;
}

void sleep_ms(double ms)
{
    if (ms <= 0) return;
    if (g_virtual)
        clock_advance(ms);
    else
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

void clock_set_tick(std::uint32_t tick)
{
    std::int64_t base = static_cast<std::int64_t>(now_ms()) + TICK_OFFSET;
    g_tick_shift = static_cast<std::int64_t>(tick) - base;
}

void clock_set_time_limit(double seconds)
{
    g_time_limit_s = seconds;
}
} // namespace plat
