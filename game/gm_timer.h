// The 15 numbered game timers: millisecond stopwatches on the tick count,
// counting up to a duration or down to 0, with pause and resume.
#pragma once

constexpr int GM_TIMER_COUNT = 15;

struct t_game_timer
{
    int m_duration;   // ms, >= 0
    int m_start_tick; // tick count at start, -1 = not started
    int m_count_down;
    int m_initialised;
    int m_pause_tick; // 0 = running
};

extern t_game_timer g_game_timers[GM_TIMER_COUNT];

int gm_check_timer_index(int index);
void gm_init_timer(int index, int msecs, int count_down);
void gm_start_timer(int index);
void gm_pause_timer(int index);
void gm_resume_timer(int index);
int gm_get_timer(int index);
void gm_set_timer(int index, int msecs);
int gm_timer_expired(int index);
// 1 while the timer is paused (the pause keeps clocks that were already paused).
int gm_timer_paused(int index);
