// Scripted paths: the stage's path file, the table of paths, the ten running
// slots of the movers, the activation by road chunk and lap, and the dispatch
// to the thirteen path types (pth_types). The spline is in pth_spline, the
// file reader in pth_file.
#pragma once

constexpr int PATH_COUNT = 20;
constexpr int PATH_MAX_POINTS = 50;
constexpr int PATH_ACTIVE_SLOTS = 10;
constexpr int PATH_TYPE_COUNT = 13;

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

// The running state of one mover, copied whole into a slot when it starts.
struct t_path_state
{
    int m_running = 0;
    int m_step_count = 0;
    int m_step = 0;
    float m_tension = 0.5f;
    int m_object = -1; // main object; for the fly-by the player car's 3D object
    int m_camera = -1; // engine camera moved by the fly-by
    int m_path = -1;
    int m_respawn = 0;
    int m_loop = 0; // 1: the last point joins the first
};

struct t_active_path
{
    int m_in_use = 0;
    t_path_state m_state;
    // 1: the step count was taken before the frame timer had measured a
    // frame; it is taken again once it has.
    int m_provisional = 0;
};
extern t_active_path g_active_paths[PATH_ACTIVE_SLOTS];

// The five functions of a path type; any may be absent.
struct t_path_type
{
    void (*m_init)(int path);
    int (*m_activate)(int path);          // non-zero: started
    int (*m_update)(t_path_state& state); // non-zero: finished
    void (*m_end)(t_path_state& state);
    void (*m_exit)(int path);
};
extern const t_path_type g_path_types[PATH_TYPE_COUNT];

// Once by init_game: reads the file, frees the slots, creates the movers.
void init_3d_paths();
// At shut-down: each type deletes its mover.
void pth_exit_paths();
// Every frame, in this order.
void pth_handle_activation();
void pth_handle_active();

// The slot the mover runs in, -1 when all ten are taken (it is not started).
int pth_start_active_path(const t_path_state& state);
void pth_end_active_path(int slot);
int pth_update_path(t_path_state& state);
// The index itself; fatal unless it names a path that was read.
int pth_check_path_index(int index);
// Cuts the step count down to a whole number of steps per spline segment.
void pth_round_step_count(t_path_state& state);
