// Damage files (".DMG"): the vertex moves of a car mesh per damage level and
// body region, read when the mesh gets its damage model. The mesh is the
// demo's body of the first car, whose own damage file the seeds are.
#include "engine/obj_dmg.h"
#include "libraries/dx3d/mesh.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <string>

namespace
{
std::string g_mesh;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_3D);
    g_mesh = fuzz::demo_file("CAR0BODY.MSH");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.MSH", g_mesh);
    fuzz::write_file("FUZZ.DMG", data, size);
    mesh_init(2); // the meshes of the last input go
    init_damages(2);
    fuzz::run(
        []
        {
            const int slot = mesh_load(MESH_TYPE_LVERTEX, "FUZZ.MSH");
            dmg_load_for_mesh(slot);
            const c_damage* model = dmg_get_model(slot);
            if (!model) return;
            // A model that was accepted only moves vertices of its mesh.
            const int vertices = _d3d_mesh_ptr[slot].vertex_count();
            if (model->m_levels < 1 ||
                model->m_regions.size() != static_cast<std::size_t>(model->m_levels) * DMG_REGIONS)
                fuzz::broken("a damage model with levels it does not hold");
            for (const c_damage_changes& r : model->m_regions)
                for (const t_damage_change& c : r.m_changes)
                    if (c.m_vertex < 0 || c.m_vertex >= vertices)
                        fuzz::broken("a damage change of a vertex outside the mesh");
        });
    free_damages();
    return 0;
}
