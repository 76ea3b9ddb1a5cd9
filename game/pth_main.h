// Scripted paths.
#pragma once

constexpr int PATH_COUNT = 20;
constexpr int PATH_MAX_POINTS = 50;

struct t_path_point
{
    int m_unused = 0;
    float x = 0, y = 0, z = 0;
};

// One path of "etappe%d.pth"; the movers and the traffic read it directly.
struct t_path
{
    int m_activation_chunk = 0; // 0: never started by a chunk
    int m_end_chunk = 0;        // 0: none
    int m_type = 0;             // 0..12
    int m_lap = 0;              // 0: every lap
    int m_time = 0;             // ms of one pass
    int m_point_count = 0;
    t_path_point m_points[PATH_MAX_POINTS];
    int m_activation_count = 0; // starts since the last lap change
    int m_object = -1;          // the type's mover
};
extern t_path g_paths[PATH_COUNT];
extern int g_paths_available;
void pth_handle_activation();
void pth_handle_active();
void pth_exit_paths();
void pth_camera_activate(int path);
void init_3d_paths();
