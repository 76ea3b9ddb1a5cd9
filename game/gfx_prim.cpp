/*
 * Draws the effects' vertices through the shared device, stopping with the caller's own error
 * text, file and line when a draw fails, and finds their common texture.
 */
#include "game/gfx_prim.h"
#include "game/anm_main.h"
#include "libraries/dx3d/d3dev.h"

void gfx_draw_primitive(std::uint32_t primitive, std::uint32_t vertex_type, const void* vertices,
                        int count, const char* error_format, const char* file, int line)
{
    const HRESULT hr = d3d_device.device()->draw_primitive(
        primitive, vertex_type, vertices, static_cast<std::uint32_t>(count), plat::DP_WAIT);
    if (failed(hr)) fatal_error(error_format, file, line);
}

int gfx_effects_texture()
{
    return g_anim_system.find_texture_index("S_SFX.PCX");
}
