// The one 3D device of the program and the cache of the render and light
// states set through it: the setters compare with the cache and talk to the
// device only when the value changes, so the drawing loops may call them for
// every object.
#pragma once
#include "libraries/dx3d/d3devdsc.h"
#include "libraries/dx3d/d3dtypes.h"
#include "libraries/dx3d/d3dutils.h"
#include "platform/raster/raster.h"
#include "platform/surface/results.h"

#include <cstdint>
#include <memory>

using HRESULT = plat::HRESULT;
using plat::failed;

constexpr int D3D_DEVICE_HARDWARE = 1;
constexpr int D3D_DEVICE_RGB = 3;
constexpr int D3D_DEVICE_RAMP = 4;

// The text of a result code: the 3D device's own, else the display's.
const char* d3d_error_text(HRESULT result);

class c_d3d_device
{
  public:
    c_d3d_device();
    ~c_d3d_device();
    c_d3d_device(const c_d3d_device&) = delete;
    c_d3d_device& operator=(const c_d3d_device&) = delete;

    int create_best(int focus);
    int create_type(int focus, int type);
    HRESULT create_device(const GUID& guid);
    void get_caps();
    void apply_state();
    void release();
    void check_initialised() const;
    // Points the device at the render focus again (a flip swaps the memory
    // of the back screen) and begins the scene.
    HRESULT begin_scene();
    HRESULT end_scene();
    // Attaches the z-buffer (or none) of the focus surface to the device.
    void update_target();
    // Hands the screen palette to the device.
    void send_palette();

    // Transforms: always stored and sent.
    void set_world_transform(const D3DMATRIX& m);
    void set_view_transform(const D3DMATRIX& m);
    void set_projection_transform(const D3DMATRIX& m);

    void set_texture(int slot)
    {
        check_initialised();
        if (m_texture != slot) send_texture(slot);
    }
    void set_zenable(int on)
    {
        if (m_zenable != on) send_state(m_zenable, on, plat::RS_ZENABLE, "*ZBUFFER*", "render");
    }
    void set_texture_blend(int mode)
    {
        if (m_texture_blend != mode)
            send_state(m_texture_blend, mode, plat::RS_TEXTUREMAPBLEND, "*BLENDING*", "render");
    }
    void set_filtering(int on)
    {
        if (m_filtering != (on ? 2 : 0)) send_filtering(on);
    }
    void set_shade_mode(int mode)
    {
        if (m_shade_mode != mode)
            send_state(m_shade_mode, mode, plat::RS_SHADEMODE, "*SHADE MODE*", "light");
    }
    void set_fill_mode(int mode)
    {
        check_initialised();
        if (m_fill_mode != mode)
            send_state(m_fill_mode, mode, plat::RS_FILLMODE, "*FILL MODE*", "light");
    }
    void set_alpha_blending(int on)
    {
        if (m_alpha_blending != on)
        {
            check_initialised();
            m_alpha_blending = on;
            m_device->set_render_state(plat::RS_ALPHABLENDENABLE, static_cast<std::uint32_t>(on));
        }
    }
    void set_material(int slot)
    {
        check_initialised();
        if (m_material != slot) send_material(slot);
    }
    void set_fog(int on);
    void set_fog_color(std::uint32_t rgb);
    void set_fog_start(float start);
    void set_fog_end(float end);

    // States outside the cache (blend factors, z write, z function, z bias).
    HRESULT set_render_state(std::uint32_t state, std::uint32_t value);

    plat::RasterDevice* device() const { return m_device.get(); }

    c_d3d_device_desc m_desc;
    D3DMATRIX m_projection;
    D3DMATRIX m_view;
    D3DMATRIX m_world;
    GUID m_guid;
    int m_render_focus;
    int m_initialised;
    int m_type;
    int m_fog_enable;
    std::uint32_t m_fog_color;
    int m_fog_mode;
    float m_fog_density;
    float m_fog_start;
    float m_fog_end;
    int m_texture;
    int m_texture_perspective;
    int m_zenable;
    int m_color_key_enable;
    int m_texture_blend;
    int m_material;
    int m_filtering;
    int m_shade_mode;
    int m_fill_mode;
    int m_alpha_blending;

  private:
    int create_as(int focus, int type);
    void send_texture(int slot);
    void send_filtering(int on);
    void send_material(int slot);
    void send_state(int& cache, int value, std::uint32_t state, const char* what, const char* kind);
    void send_transform(std::uint32_t which, const D3DMATRIX& m);
    void send_fog_block();
    void recolour_fog_material();

    std::unique_ptr<plat::RasterDevice> m_device;
};

extern c_d3d_device d3d_device;
