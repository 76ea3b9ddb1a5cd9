#include "engine/tmg_main.h"

#include "libraries/dx3d/array.hpp"
#include "libraries/dxdraw/msg.h"
#include "platform/core/clock.h"

c_timer g_timer;

namespace
{
constexpr int k_history = 4;
constexpr float k_start_frame = 0.1f;

// Raw frame times of the last four frames, a ring.
T_ARRAY<float> g_elapsed_buffer("g_elapsed_buffer", "float", k_history);
std::int32_t g_elapsed_index = 0;

void take_all_slots()
{
    for (int i = 0; i < k_history; ++i)
        g_elapsed_buffer.get_new();
}

// All four slots are in use from the start, so that a reset before init works.
const bool g_elapsed_taken = (take_all_slots(), true);

void fill_history(float value)
{
    for (int i = 0; i < k_history; ++i)
        g_elapsed_buffer[i] = value;
}
} // namespace

void c_timer::read_clock(const char* operation)
{
    long double ticks;
    if (m_high_resolution)
    {
        std::int64_t counter = plat::perf_counter();
        if (counter < 0)
            fatal_error("%s(%d) - %s() -\nHiRes timer failure.\n", SRC_FILE, __LINE__, operation);
        ticks = static_cast<long double>(counter);
    }
    else
    {
        // The tick count starts at an offset; counting from the process
        // start keeps the float seconds precise.
        std::uint32_t ms = plat::tick_count() - plat::TICK_OFFSET;
        ticks = static_cast<long double>(ms);
    }
    long double now = ticks / m_frequency;
    m_elapsed = static_cast<float>(now - m_last_time);
    m_last_time = static_cast<float>(now);
}

void c_timer::init()
{
    std::int64_t frequency = plat::perf_frequency();
    m_high_resolution = frequency > 0 ? 1 : 0;
    m_frequency = m_high_resolution ? static_cast<float>(frequency) : 1000.0f;
    g_elapsed_buffer.alloc(k_history);
    take_all_slots();
    fill_history(k_start_frame);
    UpdateTimes();
    m_measured_frames = 0; // that reading timed the start-up, not a frame
}

void c_timer::UpdateTimes()
{
    read_clock("UpdateTimes");
    const int i = g_elapsed_index;
    g_elapsed_buffer[i] = m_elapsed;
    // The oldest frame weighs as much as the one before it: the weights add up to 1.
    m_elapsed = 0.5f * m_elapsed + 0.25f * g_elapsed_buffer[(i + 3) % k_history] +
                0.125f * g_elapsed_buffer[(i + 2) % k_history] +
                0.125f * g_elapsed_buffer[(i + 1) % k_history];
    g_elapsed_index = (i + 1) % k_history;
    if (m_measured_frames < k_history) ++m_measured_frames;
}

float c_timer::last_raw_time() const
{
    return g_elapsed_buffer[(g_elapsed_index + k_history - 1) % k_history];
}

void c_timer::reset()
{
    read_clock("reset");
    fill_history(k_start_frame);
    m_elapsed = 0.0f;
    m_measured_frames = 0;
}
