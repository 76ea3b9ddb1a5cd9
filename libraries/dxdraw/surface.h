// Surface primitives of the library: showing the back screen, locks, fills,
// surface creation, lost-surface restore and the text of a result code.
#pragma once
#include "platform/surface/surface.h"

#include <cstdint>

void update_screen();
const char* dd_error_name(plat::HRESULT result);
void restore_surface(plat::Surface* surface);
// Lock with wait; fatal when refused.
void* lock_surface(plat::Surface* surface, int* pitch);
void* lock_surface_memory(plat::Surface* surface);
void unlock_surface(plat::Surface* surface, void* memory);
// Null when that focus is not lockable.
void* lock_focus(int focus);
void unlock_focus(int focus, void* memory);
int focus_lockable(int focus);
// The focus surface, or null for a focus other than 0, 1, 2.
plat::Surface* focus_surface(int focus);

plat::Surface* make_mem_surface(int width, int height);
// The source colour key of the system's transparency, the key pixel, on a
// surface; a failure is fatal.
void set_key_pixel_color_key(plat::Surface* surface);
// A memory surface with the key pixel as its colour key, checked to take the
// pictures converted for the screen.
plat::Surface* make_keyed_mem_surface(int width, int height);
plat::Surface* make_caps_surface(int width, int height, std::uint32_t caps);
plat::Surface* make_format_surface(int width, int height, std::uint32_t caps,
                                   const plat::PixelFormat& format);

void fill_surface(plat::Surface* surface, std::uint32_t pixel);
// Right and bottom exclusive; a focus other than 0, 1, 2 does nothing.
void fill_focus_rect(int focus, int left, int top, int right, int bottom, std::uint32_t pixel);
void clear_focus(int focus, std::uint32_t pixel);
void show_buffer_screen();
// WaitForVerticalBlank with the block-end flag: every flip already waits for
// the vertical blank, so there is nothing more to wait for.
void wait_for_vertical_blank_end();
