// The radar's painted road and its markers, read from the pixels of the
// radar texture, with the hardware renderer's own texture and the software
// renderer's cell of texture 0.
#include "game/gfx_radar.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dxdraw/surface.h"
#include "tests/game/effects_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A palette colour as a pixel of that surface's format.
std::uint32_t colour_of(plat::Surface* s, int index)
{
    set_masks_pixel_format(s->format());
    const std::uint32_t pixel = convert_color(static_cast<std::uint32_t>(index), 8);
    get_xvga_pixel_format();
    return pixel;
}

std::uint32_t pixel_of(plat::Surface* s, int x, int y)
{
    int pitch = 0;
    auto* bits = static_cast<unsigned char*>(lock_surface(s, &pitch));
    const int bytes = static_cast<int>((s->format().bit_count + 7) / 8);
    std::uint32_t p = 0;
    std::memcpy(&p, bits + y * pitch + x * bytes, static_cast<size_t>(bytes));
    unlock_surface(s, bits);
    return p;
}

// The texture pixel of the road's middle chunk: the road runs up the
// texture through it.
void middle_dot(const CRadar& radar, int& x, int& y)
{
    float tx = 0, tz = 0;
    const D3DVECTOR& p = g_chunks[g_road.m_chunks[20]].m_position;
    radar.world_to_texture(p.x, p.z, tx, tz);
    x = static_cast<int>(tx), y = static_cast<int>(tz);
}

using Radar = Effects;

// The dots of the straight road merge into a line four pixels wide in
// colour 13, edged by two black pixels on each side, on the background 254.
TEST_F(Radar, TheHighResolutionRoadIsALineOfColourThirteenWithABlackEdge)
{
    CRadar radar;
    radar.init_radar(1, 0);
    plat::Surface* s = _d3d_texture_ptr[radar.m_paint_texture].m_system_surface;
    const std::uint32_t road = colour_of(s, 13), black = colour_of(s, 0),
                        background = colour_of(s, 254);
    ASSERT_NE(road, black);
    ASSERT_NE(black, background);
    int x = 0, y = 0;
    middle_dot(radar, x, y);
    // Columns x - 5 .. x + 4 across the line: -4..3 black square, -2..1 road.
    const std::uint32_t across[10] = {background, black, black, road,  road,
                                      road,       road,  black, black, background};
    for (int dx = -5; dx <= 4; ++dx)
        EXPECT_EQ(pixel_of(s, x + dx, y), across[dx + 5]) << "column " << dx;
    // The line's far end (the last chunk, up the texture) is edged too.
    float tx = 0, tz = 0;
    const D3DVECTOR& last = g_chunks[g_road.m_chunks[k_chunks - 1]].m_position;
    radar.world_to_texture(last.x, last.z, tx, tz);
    const int top = static_cast<int>(tz);
    EXPECT_EQ(pixel_of(s, x, top - 2), road);
    EXPECT_EQ(pixel_of(s, x, top - 3), black);
    EXPECT_EQ(pixel_of(s, x, top - 4), black);
    if (top - 5 >= 0)
    {
        EXPECT_EQ(pixel_of(s, x, top - 5), background);
    }
}

class SoftwareRadar : public Effects
{
  protected:
    SoftwareRadar() { m_software = true; }
};

// With the software renderer the road is painted into the radar's cell of
// texture 0 as 10 x 10 squares, and the markers' texture coordinates are
// moved into their own pictures' cells. (The markers' meshes are mapped
// once in the program's life: this is the process's only low-resolution
// radar.)
TEST_F(SoftwareRadar, TheLowResolutionRoadIsTenPixelsWideAndTheMarkersUseTheirCells)
{
    g_opponents = 0;
    CRadar radar;
    radar.init_radar(0, 0);
    ASSERT_EQ(radar.m_paint_texture, 0);
    EXPECT_GT(radar.m_cell_x + radar.m_cell_y, 0) << "the radar is a cell inside texture 0";
    plat::Surface* s = _d3d_texture_ptr[0].m_system_surface;
    const std::uint32_t road = colour_of(s, 13);
    int x = 0, y = 0;
    middle_dot(radar, x, y);
    EXPECT_GE(x - 6, radar.m_cell_x);
    for (int dx = -6; dx <= 5; ++dx)
    {
        const bool on = dx >= -5 && dx <= 4;
        EXPECT_EQ(pixel_of(s, x + dx, y) == road, on) << "column " << dx;
    }

    ASSERT_EQ(radar.m_markers.count(), 1);
    const CRadarItem& marker = radar.m_markers[0];
    const float* cell = _d3d_texture_ptr[marker.m_texture].m_cell;
    ASSERT_LT(cell[CELL_LEFT], cell[CELL_RIGHT]);
    float low_u = 2, high_u = -1;
    for (const plat::RasterTLVertex& v : marker.m_vertices)
    {
        EXPECT_GE(v.tu, cell[CELL_LEFT] - 1e-5f);
        EXPECT_LE(v.tu, cell[CELL_RIGHT] + 1e-5f);
        EXPECT_GE(v.tv, cell[CELL_TOP] - 1e-5f);
        EXPECT_LE(v.tv, cell[CELL_BOTTOM] + 1e-5f);
        low_u = v.tu < low_u ? v.tu : low_u;
        high_u = v.tu > high_u ? v.tu : high_u;
    }
    EXPECT_GT(high_u, low_u) << "the marker shows a picture, not one texel";
}
} // namespace
