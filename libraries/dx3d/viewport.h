// Viewports: the full-screen viewport of the render focus, its clears and
// its background material.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/material.h"
#include "platform/raster/raster.h"
#include "platform/surface/results.h"

#include <cstdint>

using D3DVIEWPORT2 = plat::RasterViewport;

constexpr std::uint32_t D3DCLEAR_TARGET = plat::CLEAR_TARGET;
constexpr std::uint32_t D3DCLEAR_ZBUFFER = plat::CLEAR_ZBUFFER;

class viewport_t
{
  public:
    viewport_t();

    void clear(std::uint32_t flags);
    plat::HRESULT set_background(D3DMATERIALHANDLE handle);
    // Makes this the device's viewport (rectangle, clip window, background).
    plat::HRESULT make_current();

    D3DVIEWPORT2 m_data;
    D3DMATERIALHANDLE m_background; // 0 none
    int m_created;
    float m_aspect;
};

extern T_ARRAY<viewport_t*>* _d3d_viewport_ptr;
extern int current_viewport;

void viewport_init(int count);
void viewport_exit();
int viewport_add();
void viewport_set_current(int slot);
// The viewport in a slot; a missing table or slot is fatal.
viewport_t* viewport_get(int slot);
// A material's data changed: a background that shows it takes the new colour.
void viewport_material_changed(D3DMATERIALHANDLE handle);
