// Start-up and shut-down of the 3D library on top of the display: the
// tables, the z-buffer of the render focus, the device, the texture formats,
// lights, materials and the full-screen viewport.
#pragma once
#include "platform/surface/surface.h"

#include <cstdint>

extern plat::Surface* d3dlib_zbuffer;
extern int d3dlib_zbuffer_present;

void d3dlib_force_software_device(int flag);
int d3dlib_init(int focus, int lights, int materials, int table_entries);
void d3dlib_exit();
int d3dlib_create_zbuffer(int focus, int depth, int width, int height);
void d3dlib_release_zbuffer();
plat::HRESULT d3dlib_restore_zbuffer();
void d3dlib_clear();
void d3dlib_clear_flags(std::uint32_t flags);

// The frame's device steps, as the game's frame takes them: the scene calls
// (a failure is fatal with the device's text), texture 0 bound through the
// default material (the software renderer's accumulator), and the
// projection transform.
void d3dlib_begin_scene();
void d3dlib_end_scene();
void d3dlib_bind_default_texture();
void d3dlib_set_game_projection(float near_plane, float far_plane, float fov);
