// One non-indexed draw of the effects' own vertices (lit or transformed),
// with the effects' fatal text when the device refuses it.
#pragma once
#include "libraries/dx3d/d3dtypes.h"
#include "libraries/dxdraw/msg.h"
#include "platform/raster/raster.h"

#include <cstdint>

// The texts of a refused draw: most effects' and the radar's.
constexpr const char* GFX_DRAW_ERROR = "%s (%d) DramPrimitive error\n";
constexpr const char* GFX_RADAR_DRAW_ERROR = "%s(%d) DramPrimitive error\n";

void gfx_draw_primitive(std::uint32_t primitive, std::uint32_t vertex_type, const void* vertices,
                        int count, const char* error_format, const char* file, int line);

#define GFX_DRAW_LIT(primitive, vertices, count)                                                   \
    gfx_draw_primitive((primitive), plat::VT_LVERTEX, (vertices), (count), GFX_DRAW_ERROR,         \
                       SRC_FILE, __LINE__)

// The texture index of the effects texture "S_SFX.PCX" in the animation
// system (fatal when no animation names it).
int gfx_effects_texture();
