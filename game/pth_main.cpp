// Placeholder until this module is built.
#include "game/pth_main.h"

t_path g_paths[PATH_COUNT];
int g_paths_available = 0;
void pth_handle_activation() {}
void pth_handle_active() {}
void pth_exit_paths() {}
void pth_camera_activate(int) {}
void init_3d_paths() {}
