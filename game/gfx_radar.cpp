/*
 * Paints the road into a texture once, then draws that texture with the car markers on top.
 * init_radar must run first: it picks the texture and the screen rectangle, finds the square box
 * round the road, paints the chunks and builds the markers. world_to_texture is the one mapping
 * behind both road dots and markers, so they line up; it depends on the box, the texture size and
 * the centre set up before. m_hires decides between a texture of its own and a cell inside texture
 * 0.
 */
#include "game/gfx_radar.h"
#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "game/ai_fsm.h"
#include "game/ai_race.h"
#include "game/anm_main.h"
#include "game/gfx_prim.h"
#include "game/plr_car.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"

#include <cstring>

CRadar g_radar;

namespace
{
// The alpha of 0x80 is 128: with the inverted blend factors in draw_radar the map gets 127/255 of
// the weight and the screen behind it 128/255.
constexpr std::uint32_t k_colour = 0x80FFFFFFu;
constexpr std::uint32_t k_specular = 0xFF000000u;
constexpr int k_margin = 10; // pixels: 5 on each side
constexpr int k_road_colour = 13, k_edge_colour = 0, k_background_colour = 254;

plat::RasterTLVertex tl_vertex(float x, float y, float tu, float tv)
{
    return {x, y, 0.0f, 1.0f, k_colour, k_specular, tu, tv};
}

void set_quad(plat::RasterTLVertex* q, float l, float t, float r, float b, const float* uv)
{
    q[0] = tl_vertex(l, t, uv[0], uv[1]);
    q[1] = tl_vertex(r, t, uv[2], uv[1]);
    q[2] = tl_vertex(r, b, uv[2], uv[3]);
    q[3] = tl_vertex(l, b, uv[0], uv[3]);
}

// A locked surface and the pixels of its own format.
struct t_canvas
{
    unsigned char* bits = nullptr;
    int pitch = 0, width = 0, height = 0, bytes = 1;

    void put(int x, int y, std::uint32_t pixel) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::memcpy(bits + y * pitch + x * bytes, &pixel, static_cast<size_t>(bytes));
    }
    // Unlike put, this does no range check; call inside first.
    std::uint32_t get(int x, int y) const
    {
        std::uint32_t p = 0;
        std::memcpy(&p, bits + y * pitch + x * bytes, static_cast<size_t>(bytes));
        return p;
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A palette colour as a pixel of the surface's own format (the radar paints
// into texture memory, which need not be the screen's format).
std::uint32_t surface_colour(plat::Surface* s, int index)
{
    // convert_color works with the masks currently set, so they are switched to this surface for
    // one conversion and then set back to the screen's.
    set_masks_pixel_format(s->format());
    const std::uint32_t pixel = convert_color(static_cast<std::uint32_t>(index), 8);
    get_xvga_pixel_format();
    return pixel;
}

// Both ends count, so -4 to 3 paints 8 x 8 pixels. Pixels that already have the colour `unless`
// points to are left alone.
void square_dot(const t_canvas& c, int x, int y, int from, int to, std::uint32_t pixel,
                const std::uint32_t* unless)
{
    for (int dy = from; dy <= to; ++dy)
        for (int dx = from; dx <= to; ++dx)
            if (c.inside(x + dx, y + dy) && (!unless || c.get(x + dx, y + dy) != *unless))
                c.put(x + dx, y + dy, pixel);
}
} // namespace

void CRadar::set_up_screen(int hires)
{
    const float h = static_cast<float>(xvga_yres);
    const c_texture& main = _d3d_texture_ptr[0];
    if (hires)
    {
        m_radar_texture = g_anim_system.find_texture_index("hiradar.pcx");
        m_paint_texture = m_radar_texture;
        m_rect = {30.0f, h - 110.0f, 110.0f, h - 30.0f, 1};
        const c_texture& t = _d3d_texture_ptr[m_radar_texture];
        m_texture_width = t.m_width;
        m_texture_height = t.m_height;
        m_cell_x = m_cell_y = 0;
    }
    else
    {
        m_radar_texture = g_anim_system.find_texture_index("loradar.pcx");
        // The low resolution radar is a cell of texture 0, so painting and drawing go there, and
        // m_cell_x and m_cell_y shift the positions. A cell starting at 0.25 of a texture 256 wide
        // starts at pixel 64.
        m_paint_texture = 0;
        m_rect = {15.0f, h - 55.0f, 55.0f, h - 15.0f, 1};
        const float* cell = _d3d_texture_ptr[m_radar_texture].m_cell;
        m_texture_width = static_cast<int>((cell[CELL_RIGHT] - cell[CELL_LEFT]) * main.m_width);
        m_texture_height = static_cast<int>((cell[CELL_BOTTOM] - cell[CELL_TOP]) * main.m_height);
        m_cell_x = static_cast<int>(cell[CELL_LEFT] * main.m_width);
        m_cell_y = static_cast<int>(cell[CELL_TOP] * main.m_height);
    }
    // A texture of any shape: the square road box fits its shorter side.
    if (m_texture_width <= k_margin || m_texture_height <= k_margin)
        fatal_error("%s (%d) Radar texture too small (%d x %d)", SRC_FILE, __LINE__,
                    m_texture_width, m_texture_height);
    m_texture_centre[0] = static_cast<float>(m_texture_width / 2 + m_cell_x);
    m_texture_centre[1] = 0.0f;
    m_texture_centre[2] = static_cast<float>(m_texture_height / 2 + m_cell_y);
}

// The order matters: the texture size and m_hires are needed for painting, and the box that
// build_texture finds is needed to place the markers.
void CRadar::init_radar(int hires, int show_opponents)
{
    set_up_screen(hires);
    m_hires = hires;
    m_show_opponents = show_opponents;
    build_texture();
    add_markers();
    m_initialised = 1;
}

void CRadar::find_road_box()
{
    // The limits start inside out, so the first chunk replaces all four.
    t_radar_box b{1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f, 0};
    for (int i = 0; i < g_road.m_chunks.m_size; ++i)
    {
        if (!g_road.m_chunks.m_used[i]) continue;
        const D3DVECTOR& p = g_chunks[g_road.m_chunks[i]].m_position;
        b.m_min_x = p.x < b.m_min_x ? p.x : b.m_min_x;
        b.m_max_x = p.x > b.m_max_x ? p.x : b.m_max_x;
        b.m_min_z = p.z < b.m_min_z ? p.z : b.m_min_z;
        b.m_max_z = p.z > b.m_max_z ? p.z : b.m_max_z;
        b.m_valid = 1;
    }
    if (b.m_valid)
    {
        // The shorter axis grows equally on both sides, because world_to_texture takes one scale
        // from the x extent. With x from 0 to 100 and z from 0 to 300, x becomes -100 to 200 and
        // its centre stays at 50.
        const float ex = b.m_max_x - b.m_min_x, ez = b.m_max_z - b.m_min_z;
        if (ez >= ex)
        {
            const float w = static_cast<float>(static_cast<int>((ez - ex) * 0.5f));
            b.m_min_x -= w, b.m_max_x += w;
        }
        else
        {
            const float w = static_cast<float>(static_cast<int>((ex - ez) * 0.5f));
            b.m_min_z -= w, b.m_max_z += w;
        }
    }
    m_box = b;
    m_road_centre[0] = (b.m_min_x + b.m_max_x) * 0.5f;
    m_road_centre[1] = 0.0f;
    m_road_centre[2] = (b.m_min_z + b.m_max_z) * 0.5f;
}

void CRadar::world_to_texture(float x, float z, float& tx, float& tz) const
{
    const int side = m_texture_width < m_texture_height ? m_texture_width : m_texture_height;
    float extent = m_box.m_max_x - m_box.m_min_x;
    // A road of one point would have no scale: one world unit then spans it.
    if (extent < 1.0f) extent = 1.0f;
    // g is world units per texture pixel, the same for both axes; set_up_screen has made sure that
    // side exceeds k_margin. An extent of 3000 on a side of 40 gives 100, so a point 1000 right of
    // the centre lands 10 pixels right. The road then covers pixels 5 to 35, and low resolution
    // dots reach from 0 to 39.
    const float g = extent / static_cast<float>(side - k_margin);
    tx = (x - m_road_centre[0]) / g + m_texture_centre[0];
    // Texture rows grow downwards, so a larger z lies higher on the map.
    tz = -(z - m_road_centre[2]) / g + m_texture_centre[2];
}

void CRadar::paint_road()
{
    plat::Surface* s = _d3d_texture_ptr[m_paint_texture].m_system_surface;
    const std::uint32_t road = surface_colour(s, k_road_colour);
    const std::uint32_t edge = surface_colour(s, k_edge_colour);
    // Only the high resolution texture is cleared; texture 0 also holds other images, such as the
    // markers'.
    if (m_hires) fill_surface(s, surface_colour(s, k_background_colour));
    if (!m_box.m_valid) fatal_error("%s (%d) Road bounding box not initted!", SRC_FILE, __LINE__);
    t_canvas c;
    c.bits = static_cast<unsigned char*>(lock_surface(s, &c.pitch));
    c.width = s->width();
    c.height = s->height();
    // Rounded up, so a 15 bit format takes 2 bytes.
    c.bytes = static_cast<int>((s->format().bit_count + 7) / 8);
    if (c.bytes < 1) c.bytes = 1;
    for (int i = 0; i < g_road.m_chunks.m_size; ++i)
    {
        if (!g_road.m_chunks.m_used[i]) continue;
        const D3DVECTOR& p = g_chunks[g_road.m_chunks[i]].m_position;
        float tx = 0, tz = 0;
        world_to_texture(p.x, p.z, tx, tz);
        const int x = static_cast<int>(tx), y = static_cast<int>(tz);
        if (m_hires)
        {
            // The edge spares road pixels, so a chunk's border does not cut through the road of a
            // neighbour painted before it.
            square_dot(c, x, y, -4, 3, edge, &road);
            square_dot(c, x, y, -2, 1, road, nullptr);
        }
        else
            square_dot(c, x, y, -5, 4, road, nullptr);
    }
    unlock_surface(s, c.bits);
}

void CRadar::build_texture()
{
    const float* cell = _d3d_texture_ptr[m_radar_texture].m_cell;
    const float uv[4] = {cell[CELL_LEFT], cell[CELL_TOP], cell[CELL_RIGHT], cell[CELL_BOTTOM]};
    set_quad(m_quad, m_rect.m_left, m_rect.m_top, m_rect.m_right, m_rect.m_bottom, uv);
    find_road_box();
    paint_road();
    // The road went into the system surface, so the texture is reloaded once the painting is done.
    text_reload_texture(m_paint_texture);
}

void CRadar::marker_centre(float x, float z, int& sx, int& sy) const
{
    float tx = 0, tz = 0;
    world_to_texture(x, z, tx, tz);
    // gx and gy are texture pixels per screen pixel: 160 texture pixels over a rectangle 80 wide
    // give 2, so pixel 50 of the cell is 25 right of the rectangle's left edge.
    const float gx = static_cast<float>(m_texture_width) / (m_rect.m_right - m_rect.m_left);
    const float gy = static_cast<float>(m_texture_height) / (m_rect.m_bottom - m_rect.m_top);
    sx = static_cast<int>(m_rect.m_left) + static_cast<int>((tx - m_cell_x) / gx);
    sy = static_cast<int>(m_rect.m_top) + static_cast<int>((tz - m_cell_y) / gy);
}

// A marker sits on the chunk its car is in, so it moves in whole chunks.
void CRadar::place_marker(CRadarItem& item, int object)
{
    // Without a car or a chunk in range the marker stays where it was; a new one keeps all its
    // corners at 0,0 and covers nothing.
    if (object < 0) return;
    const int chunk = main_objects[object].m_chunk;
    if (chunk < 0 || chunk >= g_road.m_chunks.m_size) return;
    const D3DVECTOR& p = g_chunks[g_road.m_chunks[chunk]].m_position;
    int x = 0, y = 0;
    marker_centre(p.x, p.z, x, y);
    // Halves are whole pixels: a width of 8 spans 4 on either side, a width of 5 only 2.
    const int hw = item.m_width / 2, hh = item.m_height / 2;
    const float l = static_cast<float>(x - hw), r = static_cast<float>(x + hw);
    const float t = static_cast<float>(y - hh), b = static_cast<float>(y + hh);
    const float xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i)
        item.m_vertices[i].sx = xs[i], item.m_vertices[i].sy = ys[i];
}

void CRadar::add_marker(int frame, int object)
{
    // Remapping changes the shared mesh itself, so it is done once for each frame number;
    // opponents share frame 1, and a repeat would map already mapped coordinates again.
    static int mapped[2] = {0, 0};
    const int anim = g_anim_system.find_anim_name_index("RadarItems");
    const frame3d_t& f = frame3d_ptr[anim_frame_slot(anim, frame)];
    c_mesh& mesh = _d3d_mesh_ptr[f.mesh];
    if (mesh.vertex_count() != NR_RADAR_ITEM_VERTICES)
        fatal_error("%s (%d) Number of vertices of radar item object != NR_RADAR_ITEM_VERTICES",
                    SRC_FILE, __LINE__);
    if (!m_hires && !mapped[frame & 1])
    {
        mesh_map_uv_to_cell(f.mesh, f.texture);
        mapped[frame & 1] = 1;
    }
    CRadarItem item;
    item.m_width = item.m_height = m_hires ? 8 : 5;
    item.m_texture = f.texture;
    for (int i = 0; i < NR_RADAR_ITEM_VERTICES; ++i)
    {
        const D3DLVERTEX& v = mesh.get_lvertex(i);
        item.m_vertices[i] = tl_vertex(0, 0, v.tu, v.tv);
    }
    place_marker(item, object);
    m_markers.add(item);
}

// Opponents come first and the player last, so the player's marker is drawn on top. move_markers
// relies on the same order and the same opponent setting.
void CRadar::add_markers()
{
    if (m_show_opponents)
        for (int row = 0; row < RACER_COUNT; ++row)
            add_marker(1, ai_row_object(row));
    add_marker(0, g_player_object);
}

void CRadar::move_markers()
{
    int i = 0;
    if (m_show_opponents)
        for (int row = 0; row < RACER_COUNT; ++row)
            place_marker(m_markers[i++], ai_row_object(row));
    place_marker(m_markers[i], g_player_object);
}

void CRadar::draw_radar()
{
    if (!m_initialised) return;
    d3d_device.set_texture(m_paint_texture);
    d3d_device.set_alpha_blending(m_hires ? 1 : 0);
    d3d_device.set_render_state(plat::RS_SRCBLEND, plat::BLEND_INVSRCALPHA);
    d3d_device.set_render_state(plat::RS_DESTBLEND, plat::BLEND_SRCALPHA);
    gfx_draw_primitive(plat::PT_TRIANGLEFAN, plat::VT_TLVERTEX, m_quad, 4, GFX_RADAR_DRAW_ERROR,
                       SRC_FILE, __LINE__);
    move_markers();
    d3d_device.set_alpha_blending(0);
    for (int i = 0; i < m_markers.count(); ++i)
    {
        d3d_device.set_texture(m_hires ? m_markers[i].m_texture : 0);
        gfx_draw_primitive(plat::PT_TRIANGLEFAN, plat::VT_TLVERTEX, m_markers[i].m_vertices,
                           NR_RADAR_ITEM_VERTICES, GFX_RADAR_DRAW_ERROR, SRC_FILE, __LINE__);
    }
}
