// The 256-entry palette of the 8-bit modes. In deeper modes every palette
// operation does nothing and returns 0.
#pragma once
#include "platform/surface/surface.h"

extern plat::Palette* xvga_palette;
extern plat::PaletteEntry xvga_palette_entries[256];

// Palette entry flags as the 3D device reads them.
constexpr int D3DPAL_FREE = 0x00;
constexpr int D3DPAL_READONLY = 0x40;
constexpr int D3DPAL_RESERVED = 0x80;

int init_xvga_palette();
int attach_palette_to_focus(int focus);
int set_palette_entries(const plat::PaletteEntry* table, int base, int count);
int get_palette_entries(plat::PaletteEntry* buffer, int base, int count);
int set_palette_flags(plat::PaletteEntry* table, int base, int count, int flag, int apply);
// At library exit, so that a later start makes the palette for its own mode.
void release_xvga_palette();
