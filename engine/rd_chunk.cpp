/*
 * Turns the slices of a stage's road into geometry that can be drawn and queried. c_chunk::load
 * takes a record from the pmp file and checks its ids against the rail table and the drive map, so
 * both must be sized first. load_planes parks the chunk's quadrilaterals in the scratch array
 * g_planes; add_planes then appends them to the road's buffers and derives a plane equation for
 * each triangle. calc_frame builds the chunk's axes from the neighbouring points, and calc_matrix
 * needs the direction it leaves. rd_texture_cell tells add_planes where a texture sits in the
 * accumulator.
 */
#include "engine/rd_chunk.h"

#include "engine/rd_drmap.h"
#include "engine/rd_file.h"
#include "engine/rd_main.h"
#include "engine/rd_rail.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <cmath>

T_ARRAY<c_chunk> g_chunks("g_chunks", "c_chunk");
T_ARRAY<c_plane> g_planes("g_planes", "c_plane");

namespace
{
constexpr int k_max_vertices = t_road_buffer::k_max_vertices;

// Reads a count and refuses what does not fit the record.
int read_count(c_stage_file& file, int max, const char* overflow_format)
{
    const int count = file.read_int32();
    if (count < 0)
        fatal_error("%s(%d) - Negative count (%d) in %s.\n", SRC_FILE, __LINE__, count,
                    file.path());
    // A count equal to max still fits. The waypoint formats print only file and line, and the two
    // further arguments are ignored.
    if (count > max) fatal_error(overflow_format, SRC_FILE, __LINE__, count, max);
    return count;
}

void read_ids(c_stage_file& file, std::int32_t* ids, int count, int table_size, const char* what)
{
    for (int i = 0; i < count; ++i)
    {
        ids[i] = file.read_int32();
        if (ids[i] < 0 || ids[i] >= table_size)
            fatal_error("%s(%d) - Chunk %s id %d outside [0..%d] in %s.\n", SRC_FILE, __LINE__,
                        what, ids[i], table_size, file.path());
    }
}

void read_plane(c_stage_file& rmp, int colour_mode, c_plane& plane)
{
    // Interleaved per vertex: position, texture coordinates, then the colour.
    for (D3DLVERTEX& v : plane.m_vertices)
    {
        v.x = rmp.read_float();
        v.y = rmp.read_float();
        v.z = rmp.read_float();
        v.tu = rmp.read_float();
        v.tv = rmp.read_float();
        v.color = 0xffffff;
        // Only colour mode -1 has four colour bytes per vertex, which makes a plane 120 bytes
        // instead of 104, so a wrong mode would shift the reads that follow. The bytes are red,
        // green, blue and an ignored fourth: 255, 128, 0 gives 0xff8000.
        if (colour_mode == -1)
        {
            unsigned char rgb[4];
            rmp.read_bytes(rgb, 4);
            v.color =
                static_cast<D3DCOLOR>(rgb[0]) << 16 | static_cast<D3DCOLOR>(rgb[1]) << 8 | rgb[2];
        }
    }
    for (std::int16_t& index : plane.m_indices)
    {
        const int n = rmp.read_int32();
        // add_planes adds this number to the plane's first vertex, so a value past 3 would reach
        // beyond the plane's own four.
        if (n < 0 || n > 3)
            fatal_error("%s(%d) - Plane vertex number %d outside 0..3 in %s.\n", SRC_FILE, __LINE__,
                        n, rmp.path());
        index = static_cast<std::int16_t>(n);
    }
}

} // namespace

const char* plane_kind_name(t_plane_kind kind)
{
    static const char* const names[PLANE_KINDS] = {"land", "road", "extra", "rail"};
    return kind >= 0 && kind < PLANE_KINDS ? names[kind] : "unknown";
}

t_chunk_planes c_chunk::planes(t_plane_kind kind)
{
    switch (kind)
    {
    case PLANE_ROAD:
        return {m_road_indices, m_road_normals, m_road_distances};
    case PLANE_LAND:
        return {m_land_indices, m_land_normals, m_land_distances};
    case PLANE_RAIL:
        return {m_rail_indices, m_rail_normals, m_rail_distances};
    default:
        return {m_extra_indices, m_extra_normals, m_extra_distances};
    }
}

c_plane::c_plane()
{
    for (D3DLVERTEX& v : m_vertices)
        v.color = 0xffffff;
}

c_chunk::c_chunk()
{
    matrix_identity(m_matrix);
}

void c_chunk::load(c_stage_file& pmp)
{
    m_position.x = pmp.read_float();
    m_position.y = pmp.read_float();
    m_position.z = pmp.read_float();
    for (std::int32_t& t : m_triggers)
    {
        // The id indexes a trigger handler table of RCENG_MAX_HANDLERS (256) entries.
        t = pmp.read_int32();
        if (t < 0 || t > 255)
            fatal_error("%s(%d) - Trigger id %d outside 0..255 in %s.\n", SRC_FILE, __LINE__, t,
                        pmp.path());
    }
    m_rail_count = read_count(pmp, k_max_rails, "%s(%d) - chunk rail overflow (%d of max %d)\n");
    read_ids(pmp, m_rails, m_rail_count, g_rails.m_size, "rail");
    m_left_count = read_count(pmp, k_max_waypoints, "%s(%d) - chunk waypoint left overflow\n");
    read_ids(pmp, m_left_waypoints, m_left_count, g_driver_map.m_size, "waypoint");
    m_right_count = read_count(pmp, k_max_waypoints, "%s(%d) - chunk waypoint right overflow\n");
    read_ids(pmp, m_right_waypoints, m_right_count, g_driver_map.m_size, "waypoint");
    m_loaded = 1;
}

void c_chunk::load_planes(c_stage_file& rmp, int colour_mode, c_road& road)
{
    struct t_group
    {
        t_plane_kind kind;
        int max;
        const char* overflow;
    };
    // The file order; the buffers are built in the kind order.
    static const t_group groups[] = {
        {PLANE_ROAD, k_max_road_planes, "%s(%d) - Too many road-planes (%d) of max (%d).\n"},
        {PLANE_LAND, k_max_land_planes, "%s(%d) - Too many land-planes (%d) of max (%d).\n"},
        {PLANE_EXTRA, k_max_extra_planes, "%s(%d) - Too many extra-planes (%d) of max (%d).\n"},
        {PLANE_RAIL, k_max_rail_planes, "%s(%d) - Too many rail-planes (%d) of max (%d).\n"},
    };
    // The land limit is the largest of the four, so a row of this size holds the slots of any
    // kind.
    int slots[PLANE_KINDS][k_max_land_planes];
    int counts[PLANE_KINDS] = {};
    for (const t_group& g : groups)
    {
        counts[g.kind] = read_count(rmp, g.max, g.overflow);
        for (int i = 0; i < counts[g.kind]; ++i)
        {
            slots[g.kind][i] = g_planes.get_new();
            read_plane(rmp, colour_mode, g_planes[slots[g.kind][i]]);
        }
    }
    // Building waits until all four groups are read, because the file stores extra before rail and
    // the build order has rail before extra.
    for (t_plane_kind kind : k_plane_build_order)
        add_planes(kind, slots[kind], counts[kind], road);
    // The slots go back for the next chunk to use; one chunk can hold up to 16 + 24 + 12 + 12 = 64
    // of them.
    for (int kind = 0; kind < PLANE_KINDS; ++kind)
        for (int i = 0; i < counts[kind]; ++i)
            g_planes.free(slots[kind][i]);
}

// Appends behind what earlier chunks left in the buffer. c_road::draw covers several chunks with
// one range, from the first chunk's start to the last chunk's end, so chunks must be added in road
// order.
void c_chunk::add_planes(t_plane_kind kind, const int* slots, int count, c_road& road)
{
    t_road_buffer& b = road.buffer(kind);
    const t_chunk_planes t = planes(kind);
    const t_texture_cell cell =
        road.m_draw_mode == 0 ? rd_texture_cell(road.texture(kind)) : t_texture_cell{};
    t.indices[0] = b.m_index_count;
    int triangle = 0;
    for (int p = 0; p < count; ++p)
    {
        const c_plane& plane = g_planes[slots[p]];
        if (b.m_vertex_count + 4 > k_max_vertices)
            fatal_error("%s(%d) - Too many vertices in the %s buffer (more than %d).\n", SRC_FILE,
                        __LINE__, plane_kind_name(kind), k_max_vertices);
        const int first = b.m_vertex_count;
        for (D3DLVERTEX v : plane.m_vertices)
        {
            if (road.m_draw_mode == 0)
            {
                // Mode 0 draws from the shared accumulator, so the texture's own coordinates are
                // scaled into its cell: tu 0.4 with a step of 0.25 and a cell starting at 0.5
                // becomes 0.6. The absolute value keeps negative coordinates from landing before
                // the cell.
                v.tu = std::fabs(v.tu) * cell.step_u + cell.u;
                v.tv = std::fabs(v.tv) * cell.step_v + cell.v;
            }
            b.m_vertices[b.m_vertex_count++] = v;
        }
        for (int tri = 0; tri < 2; ++tri)
        {
            D3DVECTOR corner[3];
            for (int k = 0; k < 3; ++k)
            {
                const int n = first + plane.m_indices[3 * tri + k];
                b.m_indices[b.m_index_count++] = static_cast<std::int16_t>(n);
                corner[k] = {b.m_vertices[n].x, b.m_vertices[n].y, b.m_vertices[n].z};
            }
            // The corner order decides which way the normal points. Any corner would give the same
            // distance, as all three lie on the plane. Triangle tri of plane p lands in entry 2 *
            // p + tri, so the second triangle of plane 3 is number 7.
            const D3DVECTOR normal = vector_normalise(vector_cross(
                vector_subtract(corner[1], corner[0]), vector_subtract(corner[2], corner[0])));
            t.normals[triangle] = normal;
            t.distances[triangle] = vector_dot(normal, corner[0]);
            ++triangle;
        }
    }
    // One past the last index, so a kind without planes gets an empty range with start equal to
    // end.
    t.indices[1] = b.m_index_count;
    if (kind == PLANE_LAND)
    {
        log_printf("Start:%d\n", t.indices[0]);
        log_printf("End:%d\n", t.indices[1]);
    }
}

// The side vector comes from the line between both neighbours, the direction only from this point
// to the next, so m_position must be loaded. In a bend the two are not at right angles, hence the
// normalised cross product. A level road along +z gives side +x and up +y.
void c_chunk::calc_frame(const D3DVECTOR& previous, const D3DVECTOR& next)
{
    m_side = vector_normalise({next.z - previous.z, 0.0f, previous.x - next.x});
    m_direction = vector_normalise(vector_subtract(next, m_position));
    m_up = vector_normalise(vector_cross(m_direction, m_side));
    m_base_distance = vector_dot(m_up, m_position);
}

void c_chunk::calc_matrix()
{
    const float x = m_direction.x, y = m_direction.y, z = m_direction.z;
    const float l = std::sqrt(x * x + z * z);
    // Angles are stored in table entries, a full turn being table_entries_float. Heading 0 is +z;
    // a road along +x gives minus a quarter turn.
    m_heading = static_cast<std::int32_t>((std::atan2(z / l, x / l) - k_math_pi / 2) *
                                          table_entries_float / k_math_two_pi);
    const float pitch = std::atan2(y, l);
    m_pitch = static_cast<std::int32_t>(pitch * table_entries_float / k_math_two_pi);
    const float f = std::atan2(x / l, z / l);
    D3DMATRIX turn, tilt, back;
    // Turning by the heading, tilting and turning back leaves only the slope: objects keep their
    // own heading, and a level chunk gives the identity.
    matrix_rotate_y(turn, f);
    matrix_rotate_x(tilt, pitch);
    matrix_rotate_y(back, -f);
    // turn x tilt x back (matrix_multiply(a, b) is b x a).
    matrix_multiply(m_matrix, tilt, turn);
    matrix_multiply(m_matrix, back, m_matrix);
}

namespace
{
// The texel centres of the cell's first and last column (or row): the cell
// was stretched into whole texels, and a coordinate on its edge would show
// the neighbouring cell's texels as a seam along the road.
void inset(float& start, float& step, int size)
{
    if (size <= 0) return;
    // With size 256, start 0.25 and step 0.25 the cell spans texels 64 to 127. Start becomes 64.5
    // / 256 and step 63 / 256, so coordinate 1 lands on 127.5, the centre of the last texel. Cells
    // narrower than two texels stay as they are.
    const int first = static_cast<int>(static_cast<float>(size) * start);
    const int end = std::min(static_cast<int>(static_cast<float>(size) * (start + step)), size);
    if (end - first < 2) return;
    start = (static_cast<float>(first) + 0.5f) / static_cast<float>(size);
    step = static_cast<float>(end - first - 1) / static_cast<float>(size);
}
} // namespace

t_texture_cell rd_texture_cell(int texture)
{
    // The cell size follows the partition the game set before the textures
    // were loaded; a texture that is not in the accumulator takes its first cell.
    t_texture_cell cell{0.0f, 0.0f, accumulator_step_u, accumulator_step_v};
    if (texture < 0 || texture >= _d3d_texture_ptr.m_size || !_d3d_texture_ptr.get_used(texture))
        return cell;
    const c_texture& t = _d3d_texture_ptr[texture];
    if (!t.m_software) return cell;
    cell.u = t.m_cell[CELL_LEFT];
    cell.v = t.m_cell[CELL_TOP];
    // Texture 0 stands for the accumulator here, and its size in texels sets the inset. Without it
    // the cell keeps its full edges.
    if (_d3d_texture_ptr.get_used(0))
    {
        inset(cell.u, cell.step_u, _d3d_texture_ptr[0].m_width);
        inset(cell.v, cell.step_v, _d3d_texture_ptr[0].m_height);
    }
    return cell;
}
