// The radar: a small map of the whole track in a corner of the screen. At
// start-up the road is painted, one dot per chunk, into a radar texture
// scaled so that the whole track fits; every frame the texture is drawn as a
// half-transparent screen quad and one marker per car moves to the chunk
// its car is in.
#pragma once
#include "platform/raster/raster.h"

#include <vector>

constexpr int NR_RADAR_ITEM_VERTICES = 4;

// One marker: a screen quad (left-top, right-top, right-bottom, left-bottom)
// textured with a frame of "RadarItems".
struct CRadarItem
{
    plat::RasterTLVertex m_vertices[NR_RADAR_ITEM_VERTICES];
    int m_width = 0, m_height = 0;
    int m_texture = -1;
};

class CRadarItemList
{
  public:
    virtual ~CRadarItemList() = default;
    virtual int count() const { return static_cast<int>(m_items.size()); }
    virtual void clear() { m_items.clear(); }
    virtual CRadarItem& last() { return m_items.back(); }
    virtual CRadarItem& first() { return m_items.front(); }
    CRadarItem& operator[](int i) { return m_items[static_cast<size_t>(i)]; }
    void add(const CRadarItem& item) { m_items.push_back(item); }

  private:
    std::vector<CRadarItem> m_items;
};

struct t_radar_rect
{
    float m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int m_valid = 0;
};

struct t_radar_box
{
    float m_min_x = 0, m_min_z = 0, m_max_x = 0, m_max_z = 0;
    int m_valid = 0;
};

class CRadar
{
  public:
    // Start-up step with g_hardware_3d and g_opponents.
    void init_radar(int hires, int show_opponents);
    // Every frame inside the 3D scene; nothing before init_radar.
    void draw_radar();

    // World position to texture pixels (x, z; y unused).
    void world_to_texture(float x, float z, float& tx, float& tz) const;
    // The screen centre of a marker for a world position.
    void marker_centre(float x, float z, int& sx, int& sy) const;

    int m_radar_texture = -1;
    int m_paint_texture = -1;
    plat::RasterTLVertex m_quad[4] = {};
    t_radar_rect m_rect;
    t_radar_box m_box;
    float m_texture_centre[3] = {};
    float m_road_centre[3] = {};
    CRadarItemList m_markers;
    int m_texture_width = 0, m_texture_height = 0;
    int m_cell_x = 0, m_cell_y = 0;
    int m_hires = 0;
    int m_initialised = 0;
    int m_show_opponents = 0;

  private:
    void set_up_screen(int hires);
    void build_texture();
    void find_road_box();
    void paint_road();
    void add_markers();
    void add_marker(int frame, int object);
    void place_marker(CRadarItem& item, int object);
    void move_markers();
};
extern CRadar g_radar;
