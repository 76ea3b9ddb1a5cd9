// The frame timer: one smoothed frame time in seconds for the whole game.
#pragma once
#include <cstdint>

class c_timer
{
  public:
    std::int32_t m_high_resolution = 0; // 1: performance counter, 0: millisecond clock
    float m_frequency = 0.0f;           // clock ticks per second
    float m_last_time = 0.0f;           // seconds at the last reading
    float m_elapsed = 0.0f;             // smoothed frame time after UpdateTimes

    // Chooses the clock, refills the frame history and takes a first reading.
    void init();
    // Once per frame, first of all steps: reads the clock and smooths.
    void UpdateTimes();
    // After a pause: a new time base, so the pause does not count as a frame.
    void reset();

    // The frame time of this frame; never above 0.1 s, a stalled frame
    // (exactly 0) counts as 0.1 s. Reads no clock: it is called everywhere.
    float get_elapsed() const
    {
        if (m_elapsed == 0.0f || m_elapsed > 0.1f) return 0.1f;
        return m_elapsed;
    }

    // The unsmoothed time between the last two readings of UpdateTimes.
    float last_raw_time() const;

    // Whether the smoothed frame time is made of measured frames only: not
    // from init or reset until four frames have replaced the starting history
    // (until then get_elapsed mostly gives the starting 0.1 s).
    bool measured() const { return m_measured_frames >= 4; }

  private:
    void read_clock(const char* operation);
    std::int32_t m_measured_frames = 0;
};

extern c_timer g_timer;
