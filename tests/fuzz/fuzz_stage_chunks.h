// The chunks of a stage: the data file (".pmp") and the drawing file
// (".rmp") are read together, one of them fuzzed and the other the demo's.
#pragma once
#include "engine/rd_main.h"
#include "libraries/dx3d/math3d.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cmath>

namespace fuzz
{
inline void start_chunks(int* argc, char*** argv, const char* demo_name, const char* companion)
{
    start(argc, argv, START_FILES);
    math3d_init(4096);
    write_file(companion, demo_file(demo_name));
    g_road.m_road_texture = 0;
    g_road.m_land_texture = 1;
    g_road.m_rail_texture = 2;
    g_road.m_extra_texture = 3;
}

inline void load_fuzzed_chunks()
{
    run(
        []
        {
            g_road.load_chunks("FUZZ.pmp", "FUZZ.rmp");
            // A road that loaded has a frame at every chunk.
            for (int i = 0; i < g_road.m_chunks.m_size; ++i)
            {
                const c_chunk& c = g_chunks[g_road.m_chunks[i]];
                if (!std::isfinite(c.m_position.x) || !std::isfinite(c.m_position.z))
                    broken("a chunk position that is not a number");
            }
        });
}
} // namespace fuzz
