/*
 * Brings the 3D library up and down in a fixed order and supplies the frame's device steps.
 * d3dlib_init goes from the maths tables and the Direct3D interface to the z-buffer, the device,
 * palette and texture formats, then lights, materials and a first viewport; its closing clear
 * needs that viewport. d3dlib_exit frees the tables first and the device and its interface last.
 * The z-buffer pointer, its present flag and its focus are set together on creation, and the
 * clear, release and restore calls consult them. Failed set-up and scene calls go to fatal_error
 * with the Direct3D text.
 */
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dutils.h"
#include "libraries/dx3d/light.h"
#include "libraries/dx3d/material.h"
#include "libraries/dx3d/text.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/txformat.h"
#include "libraries/dx3d/viewport.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/surface.h"

plat::Surface* d3dlib_zbuffer = nullptr;
int d3dlib_zbuffer_present = 0;

namespace
{
int g_force_software = 0;
int g_zbuffer_focus = 0; // the focus surface the z-buffer is attached to
constexpr const char* k_build_date = "Jul 21 1999";
constexpr int k_viewports = 10;
constexpr int k_zbuffer_depth = 16;
} // namespace

// Takes effect at the next d3dlib_init, which reads the flag when it picks the device; a device
// already made stays as it is.
void d3dlib_force_software_device(int flag)
{
    g_force_software = flag;
}

// Expects no z-buffer to be present: the globals are overwritten at the end, so an earlier buffer
// is released first with d3dlib_release_zbuffer.
int d3dlib_create_zbuffer(int focus, int depth, int width, int height)
{
    plat::SurfaceDesc desc;
    desc.flags =
        plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH | plat::DDSD_ZBUFFERBITDEPTH;
    desc.width = width;
    desc.height = height;
    desc.zbuffer_bit_depth = depth;
    desc.caps = plat::DDSCAPS_ZBUFFER;
    // The buffer screen lives in system memory, and so must its z-buffer.
    if (focus == FOCUS_BUFFER_SCREEN) desc.caps |= plat::DDSCAPS_SYSTEMMEMORY;
    if (focus < FOCUS_SCREEN || focus > FOCUS_BUFFER_SCREEN)
        fatal_error(" %s(%d) : Illegal focus for z-buffer\n", SRC_FILE, __LINE__);
    plat::Surface* z = nullptr;
    // A missing display is turned into an error code, so that one check reports both that and a
    // failed creation.
    plat::HRESULT hr = xvga_dd ? xvga_dd->create_surface(desc, &z) : plat::DDERR_INVALIDOBJECT;
    if (failed(hr))
        fatal_error(" %s(%d) : D3DError Z-buffer creation : %s\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
    // Indexed by focus, so the names must stay in the order of the focus constants.
    static const char* const targets[] = {"screen", "backscreen", "bufferscreen"};
    plat::Surface* surface = focus_surface(focus);
    hr = surface ? surface->add_attached_surface(z) : plat::DDERR_INVALIDOBJECT;
    if (failed(hr))
        fatal_error(" %s(%d) : D3DError Z-buffer attachment to %s: %s\n", SRC_FILE, __LINE__,
                    targets[focus], d3d_error_text(hr));
    d3dlib_zbuffer = z;
    d3dlib_zbuffer_present = 1;
    // Release has to detach the buffer from this same surface, whatever the focus is by then.
    g_zbuffer_focus = focus;
    return 1;
}

// Does nothing when no z-buffer is present, so a second call is harmless. The buffer is detached
// before its reference is dropped; if the focus surface no longer exists, only the release is left
// to do.
void d3dlib_release_zbuffer()
{
    if (!d3dlib_zbuffer_present) return;
    if (plat::Surface* surface = focus_surface(g_zbuffer_focus))
        surface->delete_attached_surface(0, d3dlib_zbuffer);
    d3dlib_zbuffer->release();
    d3dlib_zbuffer = nullptr;
    d3dlib_zbuffer_present = 0;
}

// DD_OK also stands for "nothing to restore". A restored DirectDraw surface has its memory back
// but not its contents, so the depths need a clear before use.
plat::HRESULT d3dlib_restore_zbuffer()
{
    if (!d3dlib_zbuffer_present || d3dlib_zbuffer->is_lost() == plat::DD_OK) return plat::DD_OK;
    return d3dlib_zbuffer->restore();
}

void d3dlib_clear()
{
    std::uint32_t flags = D3DCLEAR_TARGET;
    // Both conditions are needed: the depth clear is asked for only when there is a buffer and the
    // device is using it.
    if (d3dlib_zbuffer_present && d3d_device.m_zenable) flags |= D3DCLEAR_ZBUFFER;
    viewport_get(current_viewport)->clear(flags);
}

// With an active z-buffer the depth clear is added to the caller's flags: D3DCLEAR_TARGET gives
// the same call as d3dlib_clear, and 0 clears the depths alone.
void d3dlib_clear_flags(std::uint32_t flags)
{
    if (d3dlib_zbuffer_present && d3d_device.m_zenable)
        viewport_get(current_viewport)->clear(flags | D3DCLEAR_ZBUFFER);
    else
        viewport_get(current_viewport)->clear(0);
}

// The display must be open first: its size, palette and bit depth are all read here. table_entries
// must be a power of two.
int d3dlib_init(int focus, int lights, int materials, int table_entries)
{
    log_printf("init 3d library: version %s\n", k_build_date);
    math3d_init(table_entries);
    if (!xvga_dd)
        fatal_error(" %s(%d) : D3DError : %s\n", SRC_FILE, __LINE__,
                    d3d_error_text(plat::DDERR_INVALIDOBJECT));
    // An interface installed beforehand is kept.
    if (!d3dlib_direct3d) d3du_set_direct3d(std::make_unique<c_direct3d>());
    log_printf("init z-buffer\n");
    // The z-buffer must hang on the render surface before a device is made for that surface.
    d3dlib_create_zbuffer(focus, k_zbuffer_depth, xvga_xres, xvga_yres);
    log_printf("z-buffer initialized : %d\n", d3dlib_zbuffer_present);
    log_printf("init d3d device\n");
    const int created = g_force_software ? d3d_device.create_type(focus, D3D_DEVICE_RGB)
                                         : d3d_device.create_best(focus);
    // Everything after this step talks to the device.
    if (!created)
        fatal_error(" %s(%d) : D3DError creating the 3D device : %s\n", SRC_FILE, __LINE__,
                    d3d_error_text(static_cast<plat::HRESULT>(0x88760000u + 705)));
    log_printf("setting palette\n");
    set_palette_entries(xvga_palette_entries, 0, 256);
    d3d_device.send_palette();
    log_printf("enum texture formats\n");
    g_txformats.enumerate();
    // A 16-bit display gets the RGB textures, an 8-bit one the ramp format. The selection comes
    // after the enumeration that fills the list.
    g_txformats.select(xvga_bpp > 8 ? TXF_16BPP_RGB : TXF_8BPP_RAMP);
    log_printf("init lights\n");
    light_init(lights);
    log_printf("init materials\n");
    // Also selects the default material on the device, so the device must exist by now.
    material_init(materials);
    log_printf("init viewport\n");
    viewport_init(k_viewports);
    log_printf("add a viewport\n");
    // d3dlib_clear works on the current viewport, so one is added and made current before the
    // first clear.
    viewport_set_current(viewport_add());
    log_printf("init viewport ok\n");
    log_printf("clear z-buffer\n");
    d3dlib_clear();
    log_printf("clear z-buffer ok\n");
    return 1;
}

void d3dlib_exit()
{
    log_printf("releasing lights\n");
    light_exit();
    log_printf("releasing materials\n");
    material_exit();
    log_printf("releasing viewport\n");
    viewport_exit();
    log_printf("releasing zbuffer\n");
    d3dlib_release_zbuffer();
    // The textures hold handles of this device and surfaces of the display:
    // they go with them, not with the static tables at program exit.
    _d3d_texture_ptr.delete_array();
    log_printf("releasing d3d device\n");
    d3d_device.release();
    log_printf("releasing d3dlib done\n");
    // Last, because the device released above came from this interface.
    d3du_set_direct3d(nullptr);
}

void d3dlib_begin_scene()
{
    const plat::HRESULT hr = d3d_device.begin_scene();
    if (failed(hr))
        fatal_error(" %s(%d) : D3DError Begin Scene : %s\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

void d3dlib_end_scene()
{
    const plat::HRESULT hr = d3d_device.end_scene();
    if (failed(hr))
        fatal_error(" %s(%d) : D3DError End Scene : %s\n", SRC_FILE, __LINE__, d3d_error_text(hr));
}

// Valid between d3dlib_init and d3dlib_exit only: outside them default_material is -1 and indexes
// no material.
void d3dlib_bind_default_texture()
{
    material_ptr[default_material]->bind_texture(0, _d3d_texture_ptr[0].m_handle);
    d3d_device.set_texture(0);
}

// fov is the full opening angle in radians. The matrix is a local that lives until the call
// returns.
void d3dlib_set_game_projection(float near_plane, float far_plane, float fov)
{
    D3DMATRIX projection;
    d3d_device.set_projection_transform(matrix_projection(projection, near_plane, far_plane, fov));
}
