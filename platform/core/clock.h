// The one clock of the platform layer. In real mode it follows the steady
// clock from the process start; in virtual mode (headless) it starts at zero
// when switched on and only moves when told: by the waited time at each wait,
// and to the next frame boundary at each flip. Key polls let time pass too,
// so that a loop that polls without flipping (a wait for a key release) ends;
// but a frame lasts its frame step (plus what it waited) however many keys it
// read, as a frame paced by the vertical blank does: a race must not run
// differently because one car more or less read the horn key.
#pragma once
#include <cstdint>

namespace plat
{
// The tick count starts at this offset so that 0 and 0xFFFFFFFF stay free as
// sentinels in the game's timers.
constexpr std::uint32_t TICK_OFFSET = 0x00100000u;

std::uint32_t tick_count();    // GetTickCount: milliseconds, wraps at 2^32
std::int64_t perf_counter();   // QueryPerformanceCounter
std::int64_t perf_frequency(); // counts per second
long wall_ms();                // the game's clock(): wall milliseconds since start
double now_ms();               // milliseconds since start, as a double

void sleep_ms(double ms); // real: sleeps; virtual: advances the clock

bool clock_is_virtual();
void clock_set_virtual(bool on);
void clock_advance(double ms); // virtual mode only; ignored in real mode
// A key poll (virtual mode): the first k_free_key_polls after a frame
// boundary take no time, every further one k_key_poll_ms.
void clock_key_poll();
// A headless flip: moves the virtual clock to the next frame boundary, the
// last boundary plus `frame_ms` plus the time waited since. The time key
// polls let pass since the last boundary is part of that frame, not added to it.
void clock_frame_boundary(double frame_ms);
constexpr int k_free_key_polls = 1000;
constexpr double k_key_poll_ms = 0.01;
// Test hook: moves the tick count so that it reads `tick` now (virtual mode).
void clock_set_tick(std::uint32_t tick);

// Headless safety net: once virtual time passes `seconds`, the process ends
// with exit code 124 and a line on stderr. <= 0 switches it off.
void clock_set_time_limit(double seconds);
} // namespace plat
