#include "game/pth_file.h"
#include "engine/rd_file.h"
#include "game/gm_settings.h"
#include "game/pth_main.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/lefile.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/files.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr int k_header_fields = 6;
constexpr int k_point_bytes = 16;
constexpr int PATH_MAX_TIME = 3600000;

[[noreturn]] void cut_short(const char* name, int path)
{
    fatal_error("%s (%d) Path file %s ends early.\nPath nr: %d", SRC_FILE, __LINE__, name, path);
}

int read_int(c_le_file& in, const char* name, int path)
{
    std::int32_t v = 0;
    if (!in.i32(v)) cut_short(name, path);
    return v;
}

void read_points(c_le_file& in, const char* name, int i)
{
    t_path& p = g_paths[i];
    if (p.m_point_count >= PATH_MAX_POINTS)
        fatal_error("%s (%d) Not enough memory allocated for path points!n\t\t\t\t\t\tPath nr: %d "
                    "Path type: %d, Nr path points: %d",
                    SRC_FILE, __LINE__, i, p.m_type, p.m_point_count);
    if (p.m_point_count < 0)
        fatal_error("%s (%d) Illegal number of path points in %s!\nPath nr: %d Nr path points: %d",
                    SRC_FILE, __LINE__, name, i, p.m_point_count);
    if (!in.holds(p.m_point_count, k_point_bytes)) cut_short(name, i);
    for (int k = 0; k < p.m_point_count; ++k)
    {
        t_path_point& q = p.m_points[k];
        q.m_unused = read_int(in, name, i);
        if (!in.f32(q.x) || !in.f32(q.y) || !in.f32(q.z)) cut_short(name, i);
        // The movers and the cameras go to these points: NaN passes every
        // comparison, and a point beyond the stage's world overflows the
        // spline and the conversions to chunks and angles.
        for (float v : {q.x, q.y, q.z})
            if (!std::isfinite(v) || std::fabs(v) > c_stage_file::k_max_coordinate)
                fatal_error("%s (%d) Bad number %g in path file %s.\nPath nr: %d point: %d",
                            SRC_FILE, __LINE__, static_cast<double>(v), name, i, k);
    }
}

void read_path(c_le_file& in, const char* name, int i)
{
    t_path& p = g_paths[pth_check_path_index(i)];
    int* fields[k_header_fields] = {
        &p.m_activation_chunk, &p.m_end_chunk, &p.m_type, &p.m_lap, &p.m_time, &p.m_point_count};
    for (int* f : fields)
        *f = read_int(in, name, i);
    // One pass of a mover or of the fly-by: its step count is the time over
    // the frame time, and the fly-by adds a second. Up to an hour; 0 is a
    // path that must not be started.
    if (p.m_time < 0 || p.m_time > PATH_MAX_TIME)
        fatal_error("%s (%d) Bad time %d in path file %s.\nPath nr: %d (allowed 0 to %d ms)",
                    SRC_FILE, __LINE__, p.m_time, name, i, PATH_MAX_TIME);
    read_points(in, name, i);
}

void read_paths(c_le_file& in, const char* name)
{
    const int version = read_int(in, name, -1);
    if (version != PATH_FILE_VERSION)
        fatal_error("%s (%d) Incorrect version path file.\nversion: %d track: %d ", SRC_FILE,
                    __LINE__, version, g_etappe);
    const int count = read_int(in, name, -1);
    // The table holds PATH_COUNT paths; a larger or negative count is a
    // damaged file, not a stage to load in part.
    if (count < 0 || count > PATH_COUNT)
        fatal_error("%s (%d) Illegal number of paths in %s: %d (0..%d)", SRC_FILE, __LINE__, name,
                    count, PATH_COUNT);
    g_paths_available = count;
    for (int i = 0; i < count; ++i)
        read_path(in, name, i);
}
} // namespace

void pth_read_path_file()
{
    g_paths_available = 0;
    for (t_path& p : g_paths)
        p = t_path{};
    char name[32];
    std::snprintf(name, sizeof name, "etappe%d.pth", g_etappe);
    // Read only: the game never writes its path file.
    std::FILE* f = plat::open_file(name, "rb");
    // A missing file means no paths; one that is there but no file is refused.
    if (!f) rc_refuse_irregular_file(name);
    if (!f) return;
    c_le_file in(f);
    read_paths(in, name);
    std::fclose(f);
}
