// Drawing the road: a range of consecutive chunks is one indexed draw per
// buffer, because the chunks' triangles lie in the buffers in chunk order.
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/material.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/msg.h"

namespace
{
// In draw mode 1 each buffer has its own texture; the rail and extra
// textures reach the device through the current material. A kind without a
// loaded texture (a test road) is drawn in its vertex colours.
void use_texture(const c_road& road, t_plane_kind kind)
{
    const int t = road.texture(kind);
    if (t < 0 || t >= _d3d_texture_ptr.m_size || !_d3d_texture_ptr.get_used(t)) return;
    if (d3d_device.m_texture == t) return;
    if (kind == PLANE_RAIL || kind == PLANE_EXTRA)
    {
        const int m = d3d_device.m_material >= 0 ? d3d_device.m_material : default_material;
        material_ptr[m]->bind_texture(t, _d3d_texture_ptr[t].m_handle);
    }
    d3d_device.set_texture(t);
}
} // namespace

void c_road::draw(int first_chunk, int chunk_count)
{
    m_drawn_triangles = 0;
    m_drawn_vertices = 0;
    int from[2] = {0, 0}, to[2] = {0, 0};
    const int ranges =
        1 + calc_start_and_end_chunk(first_chunk, chunk_count, from[0], to[0], from[1], to[1]);
    for (int r = 0; r < ranges; ++r)
    {
        const c_chunk& a = g_chunks[m_chunks[from[r]]];
        const c_chunk& b = g_chunks[m_chunks[to[r]]];
        D3DMATRIX identity;
        d3d_device.set_world_transform(matrix_identity(identity));
        for (t_plane_kind kind : {PLANE_ROAD, PLANE_LAND, PLANE_RAIL, PLANE_EXTRA})
        {
            const int start = a.planes(kind).indices[0];
            const int count = b.planes(kind).indices[1] - start;
            m_drawn_triangles += count / 3;
            m_drawn_vertices += count;
            if (count <= 0) continue;
            if (m_draw_mode == 1) use_texture(*this, kind);
            if (kind == PLANE_LAND) log_printf("start %d, end %d\n", from[r], to[r]);
            const t_road_buffer& buf = buffer(kind);
            const HRESULT hr = d3d_device.device()->draw_indexed_primitive(
                plat::PT_TRIANGLELIST, plat::VT_LVERTEX, buf.m_vertices.data(),
                static_cast<std::uint32_t>(buf.m_vertex_count),
                reinterpret_cast<const std::uint16_t*>(buf.m_indices.data()) + start,
                static_cast<std::uint32_t>(count),
                kind == PLANE_EXTRA ? plat::DP_WAIT : plat::DP_DONOTUPDATEEXTENTS);
            if (failed(hr))
                fatal_error(" %s(%d) : D3DError DrawPrimitive : %s\n", SRC_FILE, __LINE__,
                            d3d_error_text(hr));
        }
    }
}
