// The 3D-animation files (the ini files "varno.ini" [3D Anims] names): each
// frame's mesh and texture load from the demo data.
#include "game/anm_main.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/text.h"
#include "tests/fuzz/common/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_3D);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ_ANM.ini", data, size);
    fuzz::run(
        []
        {
            anm_configure();
            anm_load_anim_file("FUZZ_ANM.ini");
        });
    // Every animation that was added (a fatal text may come later) has no
    // more frames than the system's frame table holds.
    for (int i = 0; i < anims3d_ptr.m_size; ++i)
        if (anims3d_ptr.m_used[i] && (anims3d_ptr.m_data[i].frame_count < 0 ||
                                      anims3d_ptr.m_data[i].frame_count > g_anim_system.m_frames))
            fuzz::broken("an animation of more frames than the frame table holds");
    fuzz::run(
        []
        {
            anm_release_anims();
            // The meshes and textures of the last input go with their tables.
            mesh_init(1000);
            text_init(100);
        });
    return 0;
}
