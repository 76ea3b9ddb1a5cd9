// Triangle meshes: indexed lists of unlit or pre-lit vertices read from the
// mesh file, with a bounding box, drawn with one indexed draw each.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/d3dtypes.h"
#include "libraries/dx3d/str.h"

#include <cstdint>
#include <vector>

// Unlit vertex: position, normal, texture coordinates (32 bytes, the layout
// the device reads).
struct D3DVERTEX
{
    float x, y, z;
    float nx, ny, nz;
    float tu, tv;
};
static_assert(sizeof(D3DVERTEX) == 32 && sizeof(D3DLVERTEX) == 32);

enum
{
    MESH_TYPE_NONE = 0,
    MESH_TYPE_VERTEX = 1,
    MESH_TYPE_LVERTEX = 2,
};

enum
{
    MESH_FILL_NORMAL = 0,
    MESH_FILL_WIREFRAME = 1,
    MESH_FILL_POINTS = 2,
};

struct t_bounding_box
{
    int m_valid = 0;
    D3DVECTOR m_corners[8] = {};
    float m_radius = 0.0f;
};

class c_mesh
{
  public:
    c_mesh();
    ~c_mesh();
    c_mesh(const c_mesh&) = delete;
    c_mesh& operator=(const c_mesh&) = delete;

    void check_initialised() const;
    void set_type(int type);
    void allocate(int vertex_count, int index_count);
    void release_arrays();

    D3DVERTEX& get_vertex(int index);
    D3DLVERTEX& get_lvertex(int index);
    void set_vertex(int index, const D3DVERTEX& v);
    void set_vertex(int index, const D3DLVERTEX& v);
    void set_index(int index, std::int16_t value);
    int vertex_count() const;

    void calc_bounding_box();
    void load(const char* file_name);
    void copy_from(const c_mesh& source, int source_slot);
    void map_uv_to_cell(float left, float top, float step_u, float step_v);

    int m_type;
    int m_alloc_type;
    int m_fill_override;
    t_bounding_box m_bbox;
    D3DVERTEX* m_vertices;
    int m_vertex_count;
    D3DLVERTEX* m_lvertices;
    int m_lvertex_count;
    std::int16_t* m_indices;
    int m_index_count;
    c_string m_name;
    int m_mapped_texture;
    // The texture coordinates as loaded, kept the first time the mesh is
    // mapped into an atlas cell, so that a second mapping starts from them.
    std::vector<float> m_original_uv;

  private:
    void set_uv(int i, float tu, float tv);
};

extern T_ARRAY<c_mesh> _d3d_mesh_ptr;

void mesh_init(int count);
int mesh_load(int type, const char* file_name);
int mesh_copy(int mesh_slot);
void mesh_draw_textured(int mesh_slot, int texture_slot);
void mesh_draw(int mesh_slot);
void mesh_map_uv_to_cell(int mesh_slot, int texture_slot);
