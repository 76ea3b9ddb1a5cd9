// The damage registry: one damage model per mesh, by mesh index. A model
// holds, per level and for each of 8 body regions, the vertices that move
// and by how much; rceng_apply_damage writes them into an object's own copy.
#pragma once
#include "libraries/dx3d/array.hpp"

#include <cstdint>
#include <vector>

constexpr int DMG_REGIONS = 8;

struct t_damage_change
{
    std::int32_t m_vertex;
    float m_dx, m_dy, m_dz;
};

class c_damage_changes
{
  public:
    std::vector<t_damage_change> m_changes;
    int get_change_count() const { return static_cast<int>(m_changes.size()); }
    const t_damage_change& get_change(int i) const
    {
        return m_changes[static_cast<std::size_t>(i)];
    }
};

class c_damage
{
  public:
    explicit c_damage(int levels);
    virtual ~c_damage() = default;
    c_damage_changes* get_changes(int level, int region);

    std::int32_t m_levels;
    std::vector<c_damage_changes> m_regions; // level * DMG_REGIONS + region
};

extern T_ARRAY<c_damage*> g_damages;

void init_damages(int count);
void free_damages();
// The model of a mesh, nullptr when none.
c_damage* dmg_get_model(int mesh);
// Registers a model for the mesh (the registry takes it over).
void dmg_register(int mesh, c_damage* model);
// Reads the damage file beside the mesh's file ("BODY.X" -> "BODY.DMG"),
// once per mesh; without one the mesh has no model.
void dmg_load_for_mesh(int mesh);
