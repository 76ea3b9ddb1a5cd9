#include "engine/tmg_main.h"
#include "game/gm_settings.h"
#include "game/pth_file.h"
#include "game/pth_main.h"
#include "game/pth_spline.h"
#include "platform/core/clock.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// --- the file ---------------------------------------------------------------

void put(std::string& out, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}
void put(std::string& out, float f)
{
    std::int32_t v;
    std::memcpy(&v, &f, sizeof v);
    put(out, v);
}

// One path entry: the six header fields and `points` points (x = index).
std::string entry(int type, int points, int declared = -100)
{
    std::string s;
    for (int v : {5, 9, type, 1, 2000, declared == -100 ? points : declared})
        put(s, v);
    for (int k = 0; k < points; ++k)
    {
        put(s, 0);
        put(s, static_cast<float>(k)), put(s, 1.5f), put(s, -2.0f);
    }
    return s;
}

// One path of two points whose pass takes `ms`.
std::string entry_with_time(int ms)
{
    std::string s = entry(3, 2);
    s.replace(4 * 4, 4, std::string(reinterpret_cast<const char*>(&ms), 4));
    return s;
}

// One path of two points whose second point has the height `y`.
std::string entry_with_height(float y)
{
    std::string s = entry(3, 1);
    s.replace(5 * 4, 4, std::string("\x02\0\0\0", 4));
    put(s, 0);
    put(s, 1.0f), put(s, y), put(s, -2.0f);
    return s;
}

std::string file(int version, int count, const std::string& entries)
{
    std::string s;
    put(s, version);
    put(s, count);
    return s + entries;
}

struct FileCase
{
    const char* name;
    std::string bytes;
    const char* fatal; // nullptr: loads
    int paths;
};

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::vector<FileCase> file_cases()
{
    const std::string two = entry(3, 2);
    return {
        {"two paths", file(-1, 2, two + entry(7, 49)), nullptr, 2},
        {"no paths", file(-1, 0, ""), nullptr, 0},
        {"twenty paths", file(-1, 20, repeat(two, 20)), nullptr, 20},
        {"other version", file(0, 1, two), "Incorrect version path file.\nversion: 0 track: 0 ", 0},
        {"21 paths", file(-1, 21, repeat(two, 21)),
         "Illegal number of paths in etappe0.pth: 21 (0..20)", 0},
        {"negative count", file(-1, -1, two), "Illegal number of paths in etappe0.pth: -1 (0..20)",
         0},
        {"50 points", file(-1, 1, entry(4, 50)),
         "Not enough memory allocated for path points!n\t\t\t\t\t\tPath nr: 0 Path type: 4, Nr "
         "path points: 50",
         0},
        {"negative points", file(-1, 1, entry(4, 0, -2)),
         "Illegal number of path points in etappe0.pth!\nPath nr: 0 Nr path points: -2", 0},
        {"cut in a point", file(-1, 2, two + entry(3, 3)).substr(0, 8 + 56 + 24 + 20),
         "Path file etappe0.pth ends early.\nPath nr: 1", 0},
        {"cut in a header", file(-1, 1, two).substr(0, 8 + 10),
         "Path file etappe0.pth ends early.\nPath nr: 0", 0},
        {"no count", file(-1, 1, "").substr(0, 4), "Path file etappe0.pth ends early.\nPath nr: -1",
         0},
        // Found by fuzzing: a NaN point passed, and the spline stepped the mover along NaN.
        {"NaN in a point", file(-1, 1, entry_with_height(std::nanf(""))),
         "Bad number nan in path file etappe0.pth.\nPath nr: 0 point: 1", 0},
        {"a point beyond the world", file(-1, 1, entry_with_height(-2e7f)),
         "Bad number -2e+07 in path file etappe0.pth.\nPath nr: 0 point: 1", 0},
        {"the world's edge", file(-1, 1, entry_with_height(1e7f)), nullptr, 1},
        // A pass at the int limit overflowed the fly-by's extra second.
        {"a pass of 2147483647 ms", file(-1, 1, entry_with_time(2147483647)),
         "Bad time 2147483647 in path file etappe0.pth.\nPath nr: 0 (allowed 0 to 3600000 ms)", 0},
        {"a negative pass", file(-1, 1, entry_with_time(-5)),
         "Bad time -5 in path file etappe0.pth.\nPath nr: 0 (allowed 0 to 3600000 ms)", 0},
        {"an hour's pass", file(-1, 1, entry_with_time(3600000)), nullptr, 1},
    };
}

class PathFile : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        g_etappe = 0;
    }
};

TEST_F(PathFile, ReadsVersionsCountsAndLimits)
{
    for (const FileCase& c : file_cases())
    {
        SCOPED_TRACE(c.name);
        write_file("etappe0.pth", c.bytes);
        if (c.fatal)
        {
            EXPECT_FATAL(pth_read_path_file(), c.fatal);
            continue;
        }
        pth_read_path_file();
        EXPECT_EQ(g_paths_available, c.paths);
    }
}

TEST_F(PathFile, KeepsEveryFieldAndAMissingFileMeansNoPaths)
{
    write_file("etappe0.pth", file(-1, 2, entry(3, 2) + entry(7, 49)));
    pth_read_path_file();
    ASSERT_EQ(g_paths_available, 2);
    const t_path& p = g_paths[1];
    EXPECT_EQ(p.m_activation_chunk, 5);
    EXPECT_EQ(p.m_end_chunk, 9);
    EXPECT_EQ(p.m_type, 7);
    EXPECT_EQ(p.m_lap, 1);
    EXPECT_EQ(p.m_time, 2000);
    EXPECT_EQ(p.m_point_count, 49);
    EXPECT_EQ(p.m_points[48].x, 48.0f);
    EXPECT_EQ(p.m_points[48].y, 1.5f);
    EXPECT_EQ(p.m_points[48].z, -2.0f);
    // Another track's file is not this track's.
    g_etappe = 1;
    pth_read_path_file();
    EXPECT_EQ(g_paths_available, 0);
}

// The file is only read: a read-only file loads and is left as it was.
TEST_F(PathFile, OpensTheFileReadOnly)
{
    const std::string bytes = file(-1, 1, entry(3, 2));
    write_file("etappe0.pth", bytes);
    std::filesystem::permissions("etappe0.pth", std::filesystem::perms::owner_read);
    pth_read_path_file();
    EXPECT_EQ(g_paths_available, 1);
    EXPECT_EQ(read_file("etappe0.pth"), bytes);
}

// --- the spline -----------------------------------------------------------

void set_path(int i, std::vector<D3DVECTOR> points, int type = 0, int time = 2000)
{
    t_path& p = g_paths[i];
    p = t_path{};
    p.m_type = type;
    p.m_time = time;
    p.m_point_count = static_cast<int>(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        p.m_points[k] = {0, points[k].x, points[k].y, points[k].z};
    g_paths_available = std::max(g_paths_available, i + 1);
}

void expect_near(const D3DVECTOR& a, const D3DVECTOR& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class PathSpline : public testing::Test
{
  protected:
    void SetUp() override
    {
        g_paths_available = 0;
        for (t_active_path& a : g_active_paths)
            a = t_active_path{};
        g_timer.m_elapsed = 0.05f;
    }
};

TEST_F(PathSpline, TwoPointsRunTowardsTheLastWithoutReachingIt)
{
    set_path(0, {{0, 0, 0}, {100, 10, -50}});
    float last = -1;
    for (int k = 0; k < 10; ++k)
    {
        const D3DVECTOR p = pth_get_position(0, 10, k, 0.5f, 0);
        EXPECT_GT(p.x, last);
        EXPECT_LT(p.x, 100.0f);
        last = p.x;
    }
    expect_near(pth_get_position(0, 10, 0, 0.5f, 0), {0, 0, 0});
}

// Each segment begins exactly at its point; the last segment takes the rest.
TEST_F(PathSpline, PassesThroughThePointsAndTheLoopJoinsTheFirst)
{
    set_path(0, {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}});
    expect_near(pth_get_position(0, 39, 13, 0.5f, 0), {100, 0, 0});
    expect_near(pth_get_position(0, 39, 26, 0.5f, 0), {100, 0, 100});
    const D3DVECTOR near_end = pth_get_position(0, 39, 38, 0.5f, 0);
    EXPECT_GT(near_end.x, 0.0f); // towards the last point, never on it
    EXPECT_NEAR(near_end.z, 100.0f, 1.0f);
    // With the loop four segments: the last runs from the fourth point back to the first.
    expect_near(pth_get_position(0, 40, 30, 0.5f, 1), {0, 0, 100});
    const D3DVECTOR back = pth_get_position(0, 40, 35, 0.5f, 1);
    EXPECT_NEAR(back.x, 0.0f, 15.0f);
    EXPECT_NEAR(back.z, 50.0f, 8.0f);
}

// Fewer steps than segments would divide by zero.
TEST_F(PathSpline, ShortPassesAndSinglePointsStayDefined)
{
    set_path(0, {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}});
    for (int k = 0; k < 3; ++k)
    {
        const D3DVECTOR p = pth_get_position(0, 2, k, 0.5f, 0);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z)) << k;
    }
    t_path_state s;
    s.m_path = 0;
    s.m_step_count = 2;
    pth_round_step_count(s);
    EXPECT_EQ(s.m_step_count, 3); // one step per segment
    set_path(1, {{7, 8, 9}});
    expect_near(pth_get_position(1, 0, 5, 0.5f, 0), {7, 8, 9});
    s.m_path = 1;
    s.m_step_count = 40;
    pth_round_step_count(s); // no segment to divide by
    EXPECT_EQ(s.m_step_count, 40);
    set_path(2, {});
    EXPECT_FATAL(pth_get_position(2, 10, 0, 0.5f, 0), "Path contains no points! \nIndex path: 2");
    EXPECT_FATAL(pth_hermite(0, 1, 0, 0, 5, 4), "t(5) bigger then number of steps(4)");
}

// --- slots ----------------------------------------------------------------

t_path_state state_of(int path)
{
    t_path_state s;
    s.m_running = 1;
    s.m_path = path;
    return s;
}

TEST_F(PathSpline, AStartTakesOneStepPerFrameCutToTheSegments)
{
    set_path(0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    const int slot = pth_start_active_path(state_of(0));
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(g_active_paths[0].m_state.m_step_count, 39); // 2 s at 0.05 s: 40, cut to 3 x 13
    EXPECT_EQ(g_active_paths[0].m_state.m_step, 0);
    for (int i = 1; i < PATH_ACTIVE_SLOTS; ++i)
        EXPECT_EQ(pth_start_active_path(state_of(0)), i);
    EXPECT_EQ(pth_start_active_path(state_of(0)), -1); // an eleventh mover is dropped
    set_path(1, {{0, 0, 0}, {1, 0, 0}}, 0, 0);
    pth_end_active_path(3);
    EXPECT_FATAL(pth_start_active_path(state_of(1)), "Time not set for path 1");
}

TEST_F(PathSpline, TheRunningSlotsAreStepped)
{
    set_path(0, {{0, 0, 0}, {1, 0, 0}});    // type 0 finishes at once
    set_path(1, {{0, 0, 0}, {1, 0, 0}}, 2); // police routes take no slot
    pth_start_active_path(state_of(0));
    t_path_state idle = state_of(0);
    idle.m_running = 0;
    pth_start_active_path(idle);
    pth_handle_active();
    EXPECT_EQ(g_active_paths[0].m_in_use, 0);
    EXPECT_EQ(g_active_paths[1].m_in_use, 1); // not running: kept and not moved
    t_path_state wrong = state_of(1);
    EXPECT_FATAL(pth_update_path(wrong),
                 "NULL pointer for path handling function! \nPath: 1, path type: 2");
    wrong.m_path = 5;
    EXPECT_FATAL(pth_update_path(wrong), "Path does not exist! \nPath: 5, paths available: 2");
    g_paths[1].m_type = 13;
    wrong.m_path = 1;
    EXPECT_FATAL(pth_update_path(wrong), "Unknown path type! \nPath: 1, path type: 13");
    EXPECT_FATAL(pth_end_active_path(10), "Illegal index active path! \nIndex: 10");
    EXPECT_FATAL(pth_check_path_index(2), "Path does not exist! \nIndex: 2");
}

// At the race start the frame timer has measured no frame yet and hands out
// its starting 0.1 s: a pass started then is timed again from the first
// measured frames, keeping the share of the way it has run, and only once.
TEST_F(PathSpline, APassStartedBeforeTheTimerMeasuredAFrameIsTimedAgainOnce)
{
    // A clock of its own from zero: the timer keeps its last reading as float
    // seconds, and far into a virtual clock that earlier tests have moved a
    // frame of 1/60 s reads a microsecond long, which cuts the pass's steps.
    plat::clock_set_virtual(false);
    plat::clock_set_virtual(true);
    g_timer.init();
    set_path(0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    t_path_state idle = state_of(0); // not running: kept, not stepped
    idle.m_running = 0;
    ASSERT_EQ(pth_start_active_path(idle), 0);
    t_active_path& a = g_active_paths[0];
    const int before = a.m_state.m_step_count;
    a.m_state.m_step = before / 3;
    const auto frames = [](int n, double ms)
    {
        for (int i = 0; i < n; ++i)
        {
            plat::clock_advance(ms);
            g_timer.UpdateTimes();
            pth_handle_active();
        }
    };
    frames(3, 1000.0 / 60);
    EXPECT_EQ(a.m_state.m_step_count, before) << "three frames still hold the start-up";
    frames(1, 1000.0 / 60);
    EXPECT_EQ(a.m_state.m_step_count, 120); // 2 s at 60 frames a second
    EXPECT_EQ(a.m_state.m_step, 40);
    frames(8, 1000.0 / 30);
    EXPECT_EQ(a.m_state.m_step_count, 120) << "a running pass keeps its count";
    ASSERT_EQ(pth_start_active_path(idle), 1);
    EXPECT_EQ(g_active_paths[1].m_state.m_step_count, 60); // timed by the frames of now
}
} // namespace
