// Mesh files (".MSH"), as the animation system and the track objects load them.
#include "libraries/dx3d/mesh.h"
#include "tests/fuzz/common/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_3D);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.MSH", data, size);
    mesh_init(2); // the meshes of the last input go
    fuzz::run(
        []
        {
            const int slot = mesh_load(MESH_TYPE_LVERTEX, "FUZZ.MSH");
            c_mesh& mesh = _d3d_mesh_ptr[slot];
            // Every index the mesh draws with must name one of its vertices.
            for (int i = 0; i < mesh.m_index_count; ++i)
                if (mesh.m_indices[i] < 0 || mesh.m_indices[i] >= mesh.vertex_count())
                    fuzz::broken("a mesh index outside the vertices");
            mesh_copy(slot);
        });
    return 0;
}
