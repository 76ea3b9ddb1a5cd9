// The animated-object types "anmtypes.ini": each type's animation names and
// its sequence of frames and durations. The counts a file gives are bounded
// before anything is sized from them: at most one type per animation of the
// animation system, and a sequence a type can use.
#include "game/anm_type.h"
#include "libraries/dxdraw/inifile.h"
#include "tests/fuzz/common/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.INI", data, size);
    const bool loaded = fuzz::run([] { g_anim_type_manager.anm_load_anim_types("FUZZ.INI"); });
    const c_anim_type_manager& m = g_anim_type_manager;
    if (m.m_NrAnimTypes < 0 || m.m_NrAnimTypes > 200) fuzz::broken("more types than animations");
    if (!loaded) return 0;
    for (int t = 0; t < m.m_NrAnimTypes; ++t)
    {
        const c_anim_type& type = m.m_anim_types[t];
        if (type.m_frame_count < 1 || type.m_frame_count > 1000)
            fuzz::broken("a type's sequence beyond what a type can use");
        if (type.m_name_count < 0 || type.m_name_count > INI_MAX_ARGUMENTS)
            fuzz::broken("more names than a line can split into");
    }
    return 0;
}
