// Placeholder until this module is built.
#include "engine/tmg_main.h"

#include "platform/core/clock.h"

c_timer g_timer;

void c_timer::init() { UpdateTimes(); }
void c_timer::UpdateTimes()
{
    const float now = static_cast<float>(plat::now_ms() / 1000.0);
    m_elapsed = now - m_last_time;
    m_last_time = now;
}
float c_timer::get_elapsed() { return (m_elapsed == 0.0f || m_elapsed > 0.1f) ? 0.1f : m_elapsed; }
void c_timer::reset()
{
    UpdateTimes();
    m_elapsed = 0;
}
