// The one clock of the platform layer. In real mode it follows the steady
// clock from the process start; in virtual mode (headless) it starts at zero
// when switched on and only moves when told: by the frame step at each flip, by the waited time at
// each wait and by 10 microseconds at each key poll, so that busy-waits end.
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
// Test hook: moves the tick count so that it reads `tick` now (virtual mode).
void clock_set_tick(std::uint32_t tick);

// Headless safety net: once virtual time passes `seconds`, the process ends
// with exit code 124 and a line on stderr. <= 0 switches it off.
void clock_set_time_limit(double seconds);
} // namespace plat
