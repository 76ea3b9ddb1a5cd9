// Placeholder until this module is built.
#include "libraries/dx3d/d3dlib.h"

void d3dlib_init(int, int, int, int) {}
void d3dlib_exit() {}
void d3dlib_clear_flags(int) {}
void d3dlib_restore_zbuffer() {}
void d3dlib_bind_default_texture() {}
void d3dlib_begin_scene() {}
void d3dlib_end_scene() {}
void d3dlib_set_game_projection(float, float, float) {}
