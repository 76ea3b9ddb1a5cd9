// Library start-up, z-buffer, viewports and the frame.
#pragma once

void d3dlib_init(int focus, int lights, int materials, int sincos_entries);
void d3dlib_exit();
void d3dlib_clear_flags(int flags);
void d3dlib_restore_zbuffer();
void d3dlib_bind_default_texture();
void d3dlib_begin_scene();
void d3dlib_end_scene();
void d3dlib_set_game_projection(float near_plane, float far_plane, float fov);
