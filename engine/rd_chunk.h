// Road chunks: a slice of the road with its frame, its rails, the waypoints
// of its lanes, two trigger ids and the plane equations of its triangles.
// The triangles themselves live in the road's four buffers.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/d3dtypes.h"

#include <cstdint>

class c_stage_file;
class c_road;

// The four kinds of plane, one numbering for the buffers and the ground
// queries (rails are never ground).
enum t_plane_kind
{
    PLANE_LAND,
    PLANE_ROAD,
    PLANE_EXTRA,
    PLANE_RAIL,
    PLANE_KINDS
};
// The order in which a chunk's planes go into the buffers.
constexpr t_plane_kind k_plane_build_order[PLANE_KINDS] = {PLANE_ROAD, PLANE_LAND, PLANE_RAIL,
                                                           PLANE_EXTRA};
const char* plane_kind_name(t_plane_kind kind); // "land", "road", "extra", "rail"

// A chunk's triangles of one kind: the index range in that kind's buffer,
// and each triangle's plane (normal and distance).
struct t_chunk_planes
{
    std::int32_t* indices;
    D3DVECTOR* normals;
    float* distances;
};

// A quadrilateral of two triangles as the rmp file gives it.
class c_plane
{
  public:
    D3DLVERTEX m_vertices[4];
    std::int16_t m_indices[6] = {0, 0, 0, 0, 0, 0}; // two triangles of vertex numbers 0..3

    c_plane();
};

class c_chunk
{
  public:
    static constexpr int k_max_rails = 12;
    static constexpr int k_max_waypoints = 12;
    static constexpr int k_max_road_planes = 16;
    static constexpr int k_max_land_planes = 24;
    static constexpr int k_max_extra_planes = 12;
    static constexpr int k_max_rail_planes = 12;

    // First and end index of the chunk's triangles in each buffer's indices.
    std::int32_t m_road_indices[2] = {0, 0};
    std::int32_t m_land_indices[2] = {0, 0};
    std::int32_t m_rail_indices[2] = {0, 0};
    std::int32_t m_extra_indices[2] = {0, 0};
    std::int32_t m_loaded = 0;
    D3DVECTOR m_position;  // reference point on the road
    D3DVECTOR m_side;      // unit, horizontal, to the right of the driving direction
    D3DVECTOR m_up;        // unit normal of the base plane
    D3DVECTOR m_direction; // unit, towards the next chunk's point
    std::int32_t m_pitch = 0;
    std::int32_t m_heading = 0;
    D3DMATRIX m_matrix;        // tilt that aligns objects to the chunk
    float m_base_distance = 0; // base plane: m_up . p == this
    std::int32_t m_rail_count = 0;
    std::int32_t m_left_count = 0;
    std::int32_t m_right_count = 0;
    std::int32_t m_triggers[2] = {0, 0};
    std::int32_t m_rails[k_max_rails] = {};
    std::int32_t m_left_waypoints[k_max_waypoints] = {};  // lane 0 first
    std::int32_t m_right_waypoints[k_max_waypoints] = {}; // lane 0 first
    // Normal and distance (n . p == d) of each triangle, two per plane, in the
    // order the triangles were added.
    D3DVECTOR m_road_normals[2 * k_max_road_planes];
    float m_road_distances[2 * k_max_road_planes] = {};
    D3DVECTOR m_land_normals[2 * k_max_land_planes];
    float m_land_distances[2 * k_max_land_planes] = {};
    D3DVECTOR m_rail_normals[2 * k_max_rail_planes];
    float m_rail_distances[2 * k_max_rail_planes] = {};
    D3DVECTOR m_extra_normals[2 * k_max_extra_planes];
    float m_extra_distances[2 * k_max_extra_planes] = {};

    c_chunk();

    // Reads the chunk's pmp record; ids are checked against g_rails and g_driver_map.
    void load(c_stage_file& pmp);
    // Reads the chunk's four plane groups from the rmp file and adds them to
    // the road's buffers.
    void load_planes(c_stage_file& rmp, int colour_mode, c_road& road);
    void calc_frame(const D3DVECTOR& previous, const D3DVECTOR& next);
    void calc_matrix();

    // Height of the base plane at (x, z).
    float get_ground_height(float x, float z) const;
    // The first land, then road, then extra triangle under (x, z) that is flat
    // enough to stand on: its first index in the kind's buffer, its kind
    // (a t_plane_kind) and its number in the chunk; all -1 when none.
    void find_plane(float x, float y, float z, int& index_offset, int& kind, int& triangle) const;
    // Height on that triangle; another kind (a rail, -1) gives the base plane's height.
    float get_plane_height(float x, float y, float z, int kind, int triangle) const;
    // 0x00RRGGBB of the triangle's third vertex; 0xffffff for another kind.
    std::uint32_t get_plane_colour(int kind, int index_offset) const;

    t_chunk_planes planes(t_plane_kind kind);
    t_chunk_planes planes(t_plane_kind kind) const
    {
        return const_cast<c_chunk*>(this)->planes(kind);
    }

  private:
    void add_planes(t_plane_kind kind, const int* slots, int count, c_road& road);
};

extern T_ARRAY<c_chunk> g_chunks;
// Scratch space for the planes of one chunk at a time.
extern T_ARRAY<c_plane> g_planes;
constexpr int k_scratch_planes = 152;

// The cell of the software accumulator texture that a texture lives in: its
// top-left corner and the cell size, in texture coordinates.
struct t_texture_cell
{
    float u, v, step_u, step_v;
};
t_texture_cell rd_texture_cell(int texture);
