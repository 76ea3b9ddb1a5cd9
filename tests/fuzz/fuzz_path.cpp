// The stage's scripted paths ("etappe%d.pth").
#include "game/gm_settings.h"
#include "game/pth_file.h"
#include "game/pth_main.h"
#include "tests/fuzz/common/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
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
            // What was read must fit the table it was read into.
            if (g_paths_available < 0 || g_paths_available > PATH_COUNT)
                fuzz::broken("path count outside the table");
            for (int i = 0; i < g_paths_available; ++i)
                if (g_paths[i].m_point_count < 0 || g_paths[i].m_point_count >= PATH_MAX_POINTS)
                    fuzz::broken("point count outside the path's room");
        });
    return 0;
}
