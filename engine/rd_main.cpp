/*
 * Builds the road of a stage from its files. Control runs from load through the rails and the
 * driver map to the chunks, where two files are read in step, one record of each per chunk. The
 * chunks go into the global g_chunks, while c_road keeps their order and the buffers shared by the
 * whole track. calc_frames can run only when every reference point is known, since a frame depends
 * on both neighbours. The objects come last and are handed to a creator callback together with
 * their chunk number.
 */
#include "engine/rd_main.h"

#include "engine/rd_drmap.h"
#include "engine/rd_file.h"
#include "engine/rd_rail.h"
#include "engine/rceng_main.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

c_road g_road;

namespace
{
constexpr int k_min_chunks = 3; // a frame needs a previous and a next point
constexpr int k_object_name = 32;
// Two integers, six floats, 32 bytes of name and one integer: 8 + 24 + 32 + 4 = 68. It must follow
// the reads in load_objects.
constexpr int k_object_record = 68;
} // namespace

void t_road_buffer::alloc(int planes, int indices_per_plane)
{
    // The chunk count is the file's; past the vertex limit the load ends
    // anyway, so room beyond it would only be memory a damaged count asked for.
    planes = std::min(planes, k_max_vertices / 4);
    // The cut leaves at most 32768 / 4 = 8192 planes, so vertex numbers end at 32767, the largest
    // a signed 16-bit index can hold. Both tables are sized from the cut number.
    m_vertices.assign(static_cast<std::size_t>(planes) * 4, D3DLVERTEX{});
    m_indices.assign(static_cast<std::size_t>(planes) * indices_per_plane, 0);
    m_vertex_count = 0;
    m_index_count = 0;
}

t_road_buffer& c_road::buffer(t_plane_kind kind)
{
    switch (kind)
    {
    case PLANE_ROAD:
        return m_road_buffer;
    case PLANE_LAND:
        return m_land_buffer;
    case PLANE_RAIL:
        return m_rail_buffer;
    default:
        return m_extra_buffer;
    }
}

int c_road::texture(t_plane_kind kind) const
{
    switch (kind)
    {
    case PLANE_ROAD:
        return m_road_texture;
    case PLANE_LAND:
        return m_land_texture;
    case PLANE_RAIL:
        return m_rail_texture;
    default:
        return m_extra_texture;
    }
}

void c_road::load(const char* base_name)
{
    char cmp[256], dmp[256], pmp[256], rmp[256], omp[256];
    std::snprintf(cmp, sizeof cmp, "%s.%s", base_name, "cmp");
    std::snprintf(dmp, sizeof dmp, "%s.%s", base_name, "dmp");
    std::snprintf(pmp, sizeof pmp, "%s.%s", base_name, "pmp");
    std::snprintf(rmp, sizeof rmp, "%s.%s", base_name, "rmp");
    std::snprintf(omp, sizeof omp, "%s.%s", base_name, "omp");
    load_rails(cmp);
    rceng_loading_step();
    load_driver_map(dmp);
    rceng_loading_step();
    load_chunks(pmp, rmp);
    rceng_loading_step();
    load_objects(omp);
}

void c_road::load_chunks(const char* pmp_path, const char* rmp_path)
{
    if (m_road_texture == -1 || m_land_texture == -1 || m_rail_texture == -1)
        fatal_error("%s(%d) - Textures not set. Cannot load road.\n", SRC_FILE, __LINE__);
    c_stage_file pmp(pmp_path);
    if (!pmp.is_open())
        fatal_error("%s(%d) - File open failed for file %s.\n", SRC_FILE, __LINE__, pmp_path);
    c_stage_file rmp(rmp_path);
    if (!rmp.is_open())
        fatal_error("%s(%d) - %s::%s() - File open failed for file %s.\n", SRC_FILE, __LINE__,
                    "c_road", "load_chunks", rmp_path);
    const int colour_mode = rmp.read_int32();
    if (colour_mode < 0) rmp.read_int32(); // a word that only these files carry; not used
    const int draw_count = rmp.read_int32();
    const int data_count = pmp.read_int32();
    if (draw_count != data_count)
        fatal_error(
            "%s(%d) -\nData-chunk count does not match draw-chunk count %d (draw) !=%d (data).\n",
            SRC_FILE, __LINE__, draw_count, data_count);
    const int n = data_count;
    if (n < k_min_chunks)
        fatal_error("%s(%d) - A road needs at least %d chunks, %s has %d.\n", SRC_FILE, __LINE__,
                    k_min_chunks, pmp_path, n);

    // The smallest records: a chunk without rails, waypoints or planes.
    pmp.expect_records(n, 8 * 4);
    // For 100 chunks the pmp must still hold 3200 bytes and the rmp 1600; only then are tables
    // sized from n.
    rmp.expect_records(n, 4 * 4);
    log_printf("m_chunks alloc %d\n", n);
    m_chunks.alloc(n);
    m_road_buffer.alloc(c_chunk::k_max_road_planes * n, 6);
    m_land_buffer.alloc(c_chunk::k_max_land_planes * n, 6);
    // Twelve indices make room for four triangles on a plane's four vertices, where the other
    // kinds have two.
    m_rail_buffer.alloc(c_chunk::k_max_rail_planes * n, 12);
    m_extra_buffer.alloc(c_chunk::k_max_extra_planes * n, 6);
    g_chunks.alloc(n);
    g_planes.alloc(k_scratch_planes);
    for (int i = 0; i < n; ++i)
    {
        const int slot = g_chunks.get_new();
        log_printf("loading chunk: %d\n", slot);
        g_chunks[slot].load(pmp);
        g_chunks[slot].load_planes(rmp, colour_mode, *this);
        // Later code reaches a chunk through m_chunks, so a track index and a g_chunks slot must
        // not be mixed up.
        m_chunks[m_chunks.get_new()] = slot;
    }
    rceng_loading_step();
    calc_frames();
    rceng_loading_step();
}

void c_road::calc_frames()
{
    const int n = m_chunks.m_size;
    auto chunk = [this](int i) -> c_chunk& { return g_chunks[m_chunks[i]]; };
    // Equal x and z of neighbouring points leave a chunk without direction or side.
    for (int i = 0; i < n; ++i)
    {
        // Chunk i is compared with the next point, then the previous with the next, the two points
        // calc_frame gets. Adding n before the remainder keeps the index from going negative: for
        // i = 0 and n = 5 the previous is 4.
        const int pairs[2][2] = {{i, (i + 1) % n}, {(i + n - 1) % n, (i + 1) % n}};
        for (const auto& p : pairs)
        {
            const D3DVECTOR& a = chunk(p[0]).m_position;
            const D3DVECTOR& b = chunk(p[1]).m_position;
            if (a.x == b.x && a.z == b.z)
                fatal_error("%s(%d) - Chunks %d and %d lie on the same x and z.\n", SRC_FILE,
                            __LINE__, p[0], p[1]);
        }
    }
    for (int i = 0; i < n - 1; ++i)
    {
        const int previous = i == 0 ? n - 1 : i - 1;
        chunk(i).calc_frame(chunk(previous).m_position, chunk(i + 1).m_position);
        chunk(i).calc_matrix();
    }
    c_chunk& last = chunk(n - 1);
    const c_chunk& before = chunk(n - 2);
    last.calc_frame(before.m_position, chunk(0).m_position);
    last.calc_matrix();
    // Copied after calc_matrix, which has thus run on the chunk's own frame with chunk 0 as its
    // next point. m_base_distance must go with m_up: get_ground_height solves one plane from the
    // two.
    last.m_side = before.m_side;
    last.m_up = before.m_up;
    last.m_direction = before.m_direction;
    last.m_base_distance = before.m_base_distance;
}

void c_road::load_objects(const char* omp_path)
{
    c_stage_file omp(omp_path);
    if (!omp.is_open())
        fatal_error("%s(%d) - File open failed for file %s.\n", SRC_FILE, __LINE__, omp_path);
    const int count = omp.read_int32();
    omp.expect_records(count, k_object_record);
    for (int i = 0; i < count; ++i)
    {
        const int chunk = omp.read_int32();
        const int type = omp.read_int32();
        float position[3], rotation[3];
        for (float& f : position)
            f = omp.read_float();
        for (float& f : rotation)
            f = omp.read_float();
        // One more byte than the field, so a name that fills it is still terminated.
        char name[k_object_name + 1] = {};
        omp.read_bytes(reinterpret_cast<unsigned char*>(name), k_object_name);
        const int sound_type = omp.read_int32();
        // The creator derives the object-definition file from this path and may rewrite it.
        char path[256];
        // Copied anew for each object, so one creator's rewrite does not reach the next.
        std::snprintf(path, sizeof path, "%s", omp_path);
        // Without a creator the record is still read but makes no object. Rotation goes before
        // position here, the reverse of the file's order.
        if (const t_track_object_creator create = rceng_get_track_object_creator())
            create(type, name, path, rotation[0], rotation[1], rotation[2], position[0],
                   position[1], position[2], sound_type, chunk, m_draw_mode);
        log_printf("Currently loaded objects: %d of %d\n", i + 1, count);
    }
}
