// The frame timer: the smoothed frame time that drives all movement.
#pragma once

class c_timer
{
  public:
    void init();
    void UpdateTimes();
    float get_elapsed();
    void reset();
    float m_last_time = 0;
    float m_elapsed = 0;
};
extern c_timer g_timer;
