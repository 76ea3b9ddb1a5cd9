/*
 * Computes timer readings on demand from a start tick and an optional pause tick, so nothing has
 * to be updated per frame. gm_init_timer comes first, since starting, pausing, reading or setting
 * a timer that was not initialised is a fatal error; gm_start_timer then sets it running. While
 * paused, the time since the pause is subtracted from the reading, and resuming shifts the start
 * tick by that same time.
 */
#include "game/gm_timer.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/clock.h"

#include <cstdint>

t_game_timer g_game_timers[GM_TIMER_COUNT];

namespace
{
// The tick count as the timers store it. Differences are taken in 32-bit
// unsigned arithmetic, so a wrap of the tick count changes nothing.
int now_tick()
{
    return static_cast<int>(plat::tick_count());
}

// With earlier 0xFFFFFFF0 and later 0x10 this gives 0x20, 32 ms, across the wrap.
std::uint32_t diff(int later, int earlier)
{
    return static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier);
}

t_game_timer& checked(int index)
{
    t_game_timer& t = g_game_timers[gm_check_timer_index(index)];
    if (!t.m_initialised)
        fatal_error("%s (%d) Timer not initted! index=%d", SRC_FILE, __LINE__, index);
    return t;
}

// Started at 1000 and paused at 1500, a timer read at 1800 gives 800 - 300 = 500, and stays at 500
// until resumed.
std::uint32_t elapsed(const t_game_timer& t, int now)
{
    if (t.m_start_tick == -1) return 0;
    std::uint32_t paused = t.m_pause_tick != 0 ? diff(now, t.m_pause_tick) : 0;
    return diff(now, t.m_start_tick) - paused;
}

void check_duration(int msecs)
{
    if (msecs < 0)
        fatal_error("%s (%d) Illegal value for timer:%d msecs!", SRC_FILE, __LINE__, msecs);
}
} // namespace

int gm_check_timer_index(int index)
{
    if (index < 0 || index >= GM_TIMER_COUNT)
        fatal_error("%s (%d) Incorrect timer index: %d", SRC_FILE, __LINE__, index);
    return index;
}

void gm_init_timer(int index, int msecs, int count_down)
{
    t_game_timer& t = g_game_timers[gm_check_timer_index(index)];
    check_duration(msecs);
    t.m_duration = msecs;
    t.m_count_down = count_down;
    t.m_start_tick = -1;
    t.m_pause_tick = 0;
    t.m_initialised = 1;
}

void gm_start_timer(int index)
{
    t_game_timer& t = checked(index);
    t.m_start_tick = now_tick();
    t.m_pause_tick = 0;
}

void gm_pause_timer(int index)
{
    t_game_timer& t = checked(index);
    // A second pause keeps the first pause tick; replacing it would count the time in between as
    // running.
    if (t.m_pause_tick == 0) t.m_pause_tick = now_tick();
}

void gm_resume_timer(int index)
{
    t_game_timer& t = checked(index);
    if (t.m_pause_tick == 0) return;
    const int now = now_tick();
    // Start 1000, pause 1500, resume at 1800: the start becomes 1300, so elapsed is still 500. An
    // unstarted timer must keep its -1 mark.
    if (t.m_start_tick != -1)
        t.m_start_tick = static_cast<int>(static_cast<std::uint32_t>(t.m_start_tick) +
                                          diff(now, t.m_pause_tick));
    t.m_pause_tick = 0;
}

int gm_get_timer(int index)
{
    const t_game_timer& t = checked(index);
    const std::uint32_t e = elapsed(t, now_tick());
    const std::uint32_t d = static_cast<std::uint32_t>(t.m_duration);
    // Compared before subtracting, because d - e is unsigned and would wrap once the duration has
    // passed.
    if (t.m_count_down) return e >= d ? 0 : static_cast<int>(d - e);
    return static_cast<int>(e > d ? d : e);
}

void gm_set_timer(int index, int msecs)
{
    t_game_timer& t = checked(index);
    check_duration(msecs);
    t.m_duration = msecs;
    if (t.m_start_tick != -1)
    {
        // Restart cleanly: a pause tick kept from before would make the new
        // run read negative or past its duration. A paused timer stays
        // paused, from now.
        const int now = now_tick();
        t.m_start_tick = now;
        if (t.m_pause_tick != 0) t.m_pause_tick = now;
    }
}

int gm_timer_expired(int index)
{
    const t_game_timer& t = checked(index);
    // An unstarted timer does not expire, even with a duration of 0.
    if (t.m_start_tick == -1) return 0;
    return elapsed(t, now_tick()) >= static_cast<std::uint32_t>(t.m_duration) ? 1 : 0;
}

int gm_timer_paused(int index)
{
    return checked(index).m_pause_tick != 0 ? 1 : 0;
}
