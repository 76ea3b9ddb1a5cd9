// The stage's scripted paths ("etappe%d.pth"), read and stepped along as the
// movers step along them.
#include "game/gm_settings.h"
#include "game/pth_file.h"
#include "game/pth_main.h"
#include "game/pth_spline.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cmath>

namespace
{
void step_along(int path)
{
    // Both ends count: s runs from 0 to 12, which gives 13 positions for each value of loop.
    constexpr int k_steps = 12;
    for (int loop : {0, 1})
    {
        // A path without a segment has nothing to step along; skipping it here leaves the other
        // value of loop to be tried.
        if (pth_segments(g_paths[path].m_point_count, loop) < 1) continue;
        for (int s = 0; s <= k_steps; ++s)
        {
            const D3DVECTOR p = pth_get_position(path, k_steps, s, 0.5f, loop);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                fuzz::broken("a path position that is not a number");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    // Picks the number in the path file's name, so it has to agree with the etappe0.pth written
    // for each input.
    g_etappe = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("etappe0.pth", data, size);
    fuzz::run(
        []
        {
            pth_read_path_file();
            // What the movers and the traffic index without a check.
            if (g_paths_available < 0 || g_paths_available > PATH_COUNT)
                fuzz::broken("a path count outside the table");
            for (int i = 0; i < g_paths_available; ++i)
            {
                // This comes before step_along, which hands the count to pth_segments; 0 and
                // PATH_MAX_POINTS both pass.
                if (g_paths[i].m_point_count < 0 || g_paths[i].m_point_count > PATH_MAX_POINTS)
                    fuzz::broken("a point count outside the path");
                step_along(i);
            }
        });
    return 0;
}
