// The drive map of a stage (".dmp"): waypoints and their links.
#include "engine/rd_drmap.h"
#include "tests/fuzz/common/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.dmp", data, size);
    fuzz::run(
        []
        {
            load_driver_map("FUZZ.dmp");
            // Every link the loader let through must name a waypoint of the map.
            const int n = g_driver_map.m_size;
            for (int i = 0; i < n; ++i)
            {
                const c_waypoint& w = g_driver_map[i];
                for (int link : {w.m_next, w.m_side_a, w.m_side_b, w.m_previous})
                    if (link < -1 || link >= n) fuzz::broken("a drive-map link outside the map");
            }
        });
    return 0;
}
