// Scripted paths.
#pragma once

struct t_path
{
    int m_type = 0;
};
extern t_path g_paths[20];
extern int g_paths_available;
void pth_handle_activation();
void pth_handle_active();
void pth_exit_paths();
void pth_camera_activate(int path);
void init_3d_paths();
