// The object-definition ini beside a stage's object placement: the mesh and
// texture of each object name, loaded from the demo data. A definition that
// loads names a mesh and a texture of their tables, and the mesh holds only
// finite vertices of a size a mesh can have.
#include "engine/obj_mstx.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/text.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cmath>
#include <cstring>

namespace
{
// The names the demo's definitions give, and one they do not.
const char* const k_names[] = {"TREE", "BLOCK", "PION", "KRANTEN", "NOBODY"};

void check(int mesh, int texture)
{
    if (mesh < 0 || mesh >= _d3d_mesh_ptr.m_size || !_d3d_mesh_ptr.m_used[mesh])
        fuzz::broken("an object without a loaded mesh");
    if (texture < 0 || texture >= _d3d_texture_ptr.m_size)
        fuzz::broken("an object without a texture slot");
    const c_mesh& m = _d3d_mesh_ptr[mesh];
    for (int i = 0; i < m.vertex_count(); ++i)
    {
        const D3DLVERTEX& v = m.m_lvertices[i];
        for (float f : {v.x, v.y, v.z, v.tu, v.tv})
            if (!(std::fabs(f) <= 1.0e6f)) fuzz::broken("a mesh value beyond any mesh");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_3D);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.INI", data, size);
    // The meshes and textures of the last input go with their tables.
    for (c_mstx_entry& e : g_mstx_table)
        e = c_mstx_entry{};
    mesh_init(1000);
    text_init(100);
    for (const char* name : k_names)
        fuzz::run(
            [name]
            {
                char path[] = "FUZZ.omp"; // its definitions are "FUZZ.INI"
                int mesh = -1, texture = -1;
                get_mstx_entry(name, path, mesh, texture, 1, 1);
                check(mesh, texture);
            });
    return 0;
}
