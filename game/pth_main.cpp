#include "game/pth_main.h"
#include "engine/tmg_main.h"
#include "game/plr_car.h"
#include "game/pth_file.h"
#include "game/pth_spline.h"
#include "game/tr_main.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>

t_path g_paths[PATH_COUNT];
int g_paths_available = 0;
t_active_path g_active_paths[PATH_ACTIVE_SLOTS];

namespace
{
// The chunk and the lap of the last activation pass; -1 makes the first
// frame of the race look at the start chunk.
int g_last_chunk = -1;
int g_last_lap = 0;
constexpr float k_max_steps = 1.0e9f;

const t_path_type& type_of(int type, int line)
{
    if (type < 0 || type >= PATH_TYPE_COUNT)
        fatal_error("%s (%d) Incorrect path type: %d", SRC_FILE, line, type);
    return g_path_types[type];
}

// One step per frame at the frame rate of now; single precision, so that a
// whole number of frames comes out whole.
int steps_of_pass(const t_path& p)
{
    const float steps = (static_cast<float>(p.m_time) * 0.001f) / g_timer.get_elapsed();
    // An hour's pass at a measured frame time of microseconds exceeds the int range.
    return static_cast<int>(std::clamp(steps, -k_max_steps, k_max_steps));
}

// A pass started at the race start (the fly-by, the movers of the start
// chunk) took the frame timer's starting 0.1 s for a frame and would run
// several times too fast; once real frames are measured its step count is
// taken again, and the mover keeps its share of the way.
void retime(t_active_path& a)
{
    t_path_state& s = a.m_state;
    const int before = s.m_step_count;
    s.m_step_count = steps_of_pass(g_paths[s.m_path]);
    pth_round_step_count(s);
    if (before > 0)
        s.m_step = static_cast<int>(static_cast<long long>(s.m_step) * s.m_step_count / before);
    a.m_provisional = 0;
}

bool due(const t_path& p, int chunk)
{
    return p.m_activation_chunk != 0 && p.m_activation_chunk == chunk &&
           (p.m_lap == 0 || p.m_lap == g_laps_done + 1) && p.m_activation_count == 0;
}
} // namespace

int pth_check_path_index(int index)
{
    if (index < 0 || index >= g_paths_available)
        fatal_error("%s (%d) Path does not exist! \nIndex: %d", SRC_FILE, __LINE__, index);
    return index;
}

void pth_round_step_count(t_path_state& s)
{
    const int segments =
        pth_segments(g_paths[pth_check_path_index(s.m_path)].m_point_count, s.m_loop);
    if (segments < 1) return;
    // A pass shorter than one step per segment still runs every segment.
    if (s.m_step_count < segments)
        s.m_step_count = segments;
    else
        s.m_step_count -= s.m_step_count % segments;
}

void init_3d_paths()
{
    pth_read_path_file();
    for (t_active_path& a : g_active_paths)
        a.m_in_use = 0;
    g_last_chunk = -1;
    g_last_lap = 0;
    for (int i = 0; i < g_paths_available; ++i)
    {
        t_path& p = g_paths[i];
        p.m_activation_count = 0;
        p.m_object = -1;
        // A type the runtime cannot dispatch is refused at load, not mid-race.
        const t_path_type& t = type_of(p.m_type, __LINE__);
        if (t.m_init) t.m_init(i);
    }
}

void pth_exit_paths()
{
    for (int i = 0; i < g_paths_available; ++i)
    {
        const int type = g_paths[i].m_type;
        if (type >= 0 && type < PATH_TYPE_COUNT && g_path_types[type].m_exit)
            g_path_types[type].m_exit(i);
    }
}

int pth_start_active_path(const t_path_state& state)
{
    for (int slot = 0; slot < PATH_ACTIVE_SLOTS; ++slot)
    {
        t_active_path& a = g_active_paths[slot];
        if (a.m_in_use) continue;
        a.m_state = state;
        const t_path& p = g_paths[pth_check_path_index(state.m_path)];
        a.m_state.m_step_count = steps_of_pass(p);
        a.m_state.m_step = 0;
        if (p.m_time == 0)
            fatal_error("%s (%d) Time not set for path %d", SRC_FILE, __LINE__, state.m_path);
        a.m_in_use = 1;
        a.m_provisional = g_timer.measured() ? 0 : 1;
        pth_round_step_count(a.m_state);
        return slot;
    }
    return -1;
}

void pth_end_active_path(int slot)
{
    if (slot < 0 || slot >= PATH_ACTIVE_SLOTS)
        fatal_error("%s (%d) Illegal index active path! \nIndex: %d", SRC_FILE, __LINE__, slot);
    t_active_path& a = g_active_paths[slot];
    const t_path_type& t = type_of(g_paths[a.m_state.m_path].m_type, __LINE__);
    if (t.m_end) t.m_end(a.m_state);
    a.m_in_use = 0;
}

int pth_update_path(t_path_state& s)
{
    if (!s.m_running) return 0;
    if (s.m_path < 0 || s.m_path >= g_paths_available)
        fatal_error("%s (%d) Path does not exist! \nPath: %d, paths available: %d", SRC_FILE,
                    __LINE__, s.m_path, g_paths_available);
    const int type = g_paths[s.m_path].m_type;
    if (type < 0 || type >= PATH_TYPE_COUNT)
        fatal_error("%s (%d) Unknown path type! \nPath: %d, path type: %d", SRC_FILE, __LINE__,
                    s.m_path, type);
    if (!g_path_types[type].m_update)
        fatal_error("%s (%d) NULL pointer for path handling function! \nPath: %d, path type: %d",
                    SRC_FILE, __LINE__, s.m_path, type);
    return g_path_types[type].m_update(s);
}

void pth_handle_activation()
{
    const int chunk = g_player_chunk;
    if (chunk == g_last_chunk) return;
    g_last_chunk = chunk;
    if (g_laps_done != g_last_lap)
    {
        for (int i = 0; i < g_paths_available; ++i)
            g_paths[i].m_activation_count = 0;
        g_last_lap = g_laps_done;
    }
    for (int i = 0; i < g_paths_available; ++i)
    {
        t_path& p = g_paths[i];
        if (!due(p, chunk)) continue;
        const t_path_type& t = type_of(p.m_type, __LINE__);
        if (t.m_activate && t.m_activate(i) != 0) ++p.m_activation_count;
    }
}

void pth_handle_active()
{
    for (int slot = 0; slot < PATH_ACTIVE_SLOTS; ++slot)
    {
        t_active_path& a = g_active_paths[slot];
        if (!a.m_in_use) continue;
        if (a.m_provisional && g_timer.measured()) retime(a);
        if (pth_update_path(a.m_state) != 0) pth_end_active_path(slot);
    }
}
