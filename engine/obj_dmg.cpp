/*
 * Keeps at most one damage model per mesh, in slots that share the mesh's index. init_damages()
 * creates the empty slots and must come first; a slot is then filled by dmg_register() or by a
 * single attempt to read a file. The registry owns the models and deletes them on replacement or
 * in free_damages().
 */
#include "engine/obj_dmg.h"

#include "engine/rd_file.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dxdraw/msg.h"

#include <cstdio>
#include <cstring>

T_ARRAY<c_damage*> g_damages("g_damages", "c_damage*");

namespace
{
constexpr int k_max_levels = 16;
constexpr int k_change_bytes = 16; // vertex index and three floats

// Meshes whose damage file was looked for, so each is looked for once.
std::vector<char> g_looked_up;

// Guards both an array not yet allocated and an index outside it, such as the -1 of an object
// without a damage mesh.
bool has_slot(int mesh)
{
    return g_damages.m_state == 1 && mesh >= 0 && mesh < g_damages.m_size;
}

// "BODY.MSH" -> "BODY.DMG"; a name without extension gets one.
void damage_file_name(const char* mesh_name, char* out, int size)
{
    std::snprintf(out, static_cast<std::size_t>(size), "%s", mesh_name);
    // A dot counts only after the last separator of either kind: "cars.v2/body" has none in its
    // file name and becomes "cars.v2/body.DMG". The room left is measured from the dot, so a long
    // name is cut rather than written past the buffer.
    char* dot = std::strrchr(out, '.');
    char* slash = std::strrchr(out, '/');
    char* backslash = std::strrchr(out, '\\');
    if (!dot || (slash && dot < slash) || (backslash && dot < backslash))
        dot = out + std::strlen(out);
    const int room = size - static_cast<int>(dot - out);
    std::snprintf(dot, static_cast<std::size_t>(room), ".DMG");
}

// The file holds the level count, then for each level its 8 regions in order, each a change count
// followed by that many 16-byte records. The caller owns the result.
c_damage* read_damage_file(c_stage_file& f, int vertex_count)
{
    const int levels = f.read_int32();
    if (levels < 1 || levels > k_max_levels)
        fatal_error("%s(%d) - Damage file %s has %d levels (1 to %d).\n", SRC_FILE, __LINE__,
                    f.path(), levels, k_max_levels);
    auto* model = new c_damage(levels);
    for (int l = 0; l < levels; ++l)
        for (int r = 0; r < DMG_REGIONS; ++r)
        {
            const int count = f.read_int32();
            if (count < 0)
                fatal_error("%s(%d) - Damage file %s: bad change count %d.\n", SRC_FILE, __LINE__,
                            f.path(), count);
            // Comes before the resize, so the count is checked against the file before memory is
            // taken for it. Three changes mean 48 bytes.
            f.expect_records(count, k_change_bytes);
            auto& changes = model->get_changes(l, r)->m_changes;
            changes.resize(static_cast<std::size_t>(count));
            for (t_damage_change& c : changes)
            {
                c.m_vertex = f.read_int32();
                c.m_dx = f.read_float();
                c.m_dy = f.read_float();
                c.m_dz = f.read_float();
                // Checked here once, because rceng_apply_damage() uses the index on the mesh
                // without a test.
                if (c.m_vertex < 0 || c.m_vertex >= vertex_count)
                    fatal_error("%s(%d) - Damage file %s: vertex %d outside its mesh (%d).\n",
                                SRC_FILE, __LINE__, f.path(), c.m_vertex, vertex_count);
            }
        }
    return model;
}
} // namespace

c_damage::c_damage(int levels)
    : m_levels(levels), m_regions(static_cast<std::size_t>(levels) * DMG_REGIONS)
{
}

c_damage_changes* c_damage::get_changes(int level, int region)
{
    // Level 2, region 3 is entry 2 * 8 + 3 = 19. There is no range check, so callers test both
    // values first.
    return &m_regions[static_cast<std::size_t>(level * DMG_REGIONS + region)];
}

void init_damages(int count)
{
    log_printf("Initing %d damage objects.\n", count);
    g_damages.alloc(count);
    log_printf("Initialising...\n");
    // Takes each slot at once and leaves it null, so a mesh index can address its slot directly.
    for (int i = 0; i < count; ++i)
        g_damages[g_damages.get_new()] = nullptr;
    g_looked_up.assign(static_cast<std::size_t>(count), 0);
    log_printf("Done.\n");
}

void free_damages()
{
    for (int i = 0; i < g_damages.m_size; ++i)
        if (g_damages.get_used(i) && g_damages[i])
        {
            delete g_damages[i];
            g_damages[i] = nullptr;
        }
    g_damages.delete_array();
    g_looked_up.clear();
}

c_damage* dmg_get_model(int mesh)
{
    return has_slot(mesh) ? g_damages[mesh] : nullptr;
}

void dmg_register(int mesh, c_damage* model)
{
    if (!has_slot(mesh))
        fatal_error("%s(%d) - No damage slot for mesh %d.\n", SRC_FILE, __LINE__, mesh);
    delete g_damages[mesh];
    g_damages[mesh] = model;
    // A registered model also counts as looked up, so a later load does not search for a file.
    if (static_cast<std::size_t>(mesh) < g_looked_up.size()) g_looked_up[mesh] = 1;
}

void dmg_load_for_mesh(int mesh)
{
    if (!has_slot(mesh) || static_cast<std::size_t>(mesh) >= g_looked_up.size()) return;
    if (g_looked_up[mesh] || g_damages[mesh]) return;
    // Set before the name and the file are tried, so a mesh without a damage file is not searched
    // for again with each object that uses it.
    g_looked_up[mesh] = 1;
    c_mesh& m = _d3d_mesh_ptr[mesh];
    const char* name = m.m_name.get_text();
    if (!name || !*name) return;
    char path[256];
    damage_file_name(name, path, sizeof path);
    c_stage_file f(path);
    if (!f.is_open()) return;
    g_damages[mesh] = read_damage_file(f, m.vertex_count());
    log_printf("Damage model %s: %d levels for mesh %d.\n", path, g_damages[mesh]->m_levels, mesh);
}
