// The road of a stage: the chunk order, the four vertex and index buffers
// that hold all road geometry, and the loading of the stage files.
#pragma once
#include "engine/rd_chunk.h"
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/d3dtypes.h"

#include <cstdint>
#include <vector>

// All triangles of one plane kind for the whole track, in chunk order, so
// that a range of chunks is one indexed draw.
struct t_road_buffer
{
    std::vector<D3DLVERTEX> m_vertices;
    std::vector<std::int16_t> m_indices;
    std::int32_t m_vertex_count = 0;
    std::int32_t m_index_count = 0;

    // Vertex numbers are 16-bit: no buffer holds more vertices than this.
    static constexpr int k_max_vertices = 32768;
    // Room for `planes` planes of four vertices, at most k_max_vertices of them.
    void alloc(int planes, int indices_per_plane);
};

class c_road
{
  public:
    T_ARRAY<int> m_chunks{"m_chunks", "int"}; // entry i: the g_chunks slot of chunk i
    std::int32_t m_road_texture = -1;
    std::int32_t m_land_texture = -1;
    std::int32_t m_rail_texture = -1;
    std::int32_t m_extra_texture = -1;
    t_road_buffer m_rail_buffer;
    t_road_buffer m_road_buffer;
    t_road_buffer m_land_buffer;
    t_road_buffer m_extra_buffer;
    // 1: each buffer is drawn with its own texture; 0: every texture is a
    // cell of the software accumulator and texture coordinates are remapped.
    std::int32_t m_draw_mode = 0;
    std::int32_t m_drawn_triangles = 0;
    std::int32_t m_drawn_vertices = 0;

    // Loads the stage "base.cmp", ".dmp", ".pmp" with ".rmp", ".omp" in that order.
    void load(const char* base_name);
    void load_chunks(const char* pmp_path, const char* rmp_path);
    void load_objects(const char* omp_path);

    // The frames of all chunks from their reference points. The last chunk
    // takes the side, up and direction of the one before it.
    void calc_frames();

    // The chunk that the position lies in, searched from chunk `start`.
    int find_chunk(int start, float x, float y, float z);

    // Draws `chunk_count` chunks from `first_chunk` (wrapping).
    void draw(int first_chunk, int chunk_count);

    t_road_buffer& buffer(t_plane_kind kind);
    int texture(t_plane_kind kind) const;
};

extern c_road g_road;
