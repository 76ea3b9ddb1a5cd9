// The game cameras: ten slots over the engine cameras. The active slot's
// camera is moved and made the view once a frame.
#include "game/cm_main.h"

#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/rd_main.h"
#include "game/car_light.h"
#include "game/gfx_sky.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/plr_car.h"
#include "game/winmain.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/keys.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int g_camera_slots[2 * CAM_SLOTS] = {};
int g_active_camera_slot = 0;
int g_active_camera_chunk = 0;
int g_player_camera_mode = -1;
int g_camera_object = -1;
float g_camera_steps[4] = {0.5f, 0.1f, 0.5f, 0.1f};
int g_camera_hold_held = 0;
int g_camera_hold_release = 0;

namespace
{
constexpr float k_dampening = 0.245f;
constexpr int k_line = 200;

int g_saved_mode = 1; // the mode the rear view returns to

// The free camera: at the offset, or at the attach object's position plus
// the offset while attached.
int g_free_attached = 1;
int g_free_attach_object = 0;
D3DVECTOR g_free_offset;
int g_free_u_pressed = 0; // U went down and is not yet released

// The road view used while the player camera has no 3D object to follow.
constexpr float k_road_height = 25.0f; // above the start chunk's point
constexpr float k_road_back = 40.0f;   // behind it, against the road's direction
constexpr float k_road_ahead = 60.0f;  // the point looked at, ahead of it

c_camera& slot_camera(int slot)
{
    return cameras[g_camera_slots[slot]];
}

bool road_loaded()
{
    return g_road.m_chunks.m_state == 1 && g_road.m_chunks.m_size > 0;
}

// The 3D object of a main object, -1 when there is none.
int object3d_of(int object)
{
    if (object < 0 || main_objects.m_state != 1 || object >= main_objects.m_size ||
        !main_objects.m_used[object])
        return -1;
    const int o = main_objects[object].m_object3d;
    if (o < 0 || _d3d_objects.m_state != 1 || o >= _d3d_objects.m_size || !_d3d_objects.m_used[o])
        return -1;
    return o;
}

D3DVECTOR object3d_position(int o)
{
    return o >= 0 ? _d3d_objects[o].m_position : D3DVECTOR{};
}

int start_chunk()
{
    return g_start_chunk >= 0 && g_start_chunk < g_road.m_chunks.m_size ? g_start_chunk : 0;
}

// The chunk of the followed object; without one the start chunk.
int camera_object_chunk()
{
    if (object3d_of(g_camera_object) >= 0) return main_objects[g_camera_object].m_chunk;
    return road_loaded() ? start_chunk() : 0;
}

// Fallback while there are no cars: without a car to follow, the player
// camera stands behind and above the start chunk and looks along the road,
// so that the road can be seen.
void place_road_view(c_camera& cam)
{
    cam.release_position_lock();
    cam.release_target_lock();
    cam.disable_dampening();
    cam.m_use_orientation_up = 0;
    if (road_loaded())
    {
        const c_chunk& c = g_chunks[g_road.m_chunks[start_chunk()]];
        const D3DVECTOR p = c.m_position, d = c.m_direction;
        cam.set_position(p.x - d.x * k_road_back, p.y + k_road_height, p.z - d.z * k_road_back);
        cam.set_target_lock(-1, p.x + d.x * k_road_ahead, p.y, p.z + d.z * k_road_ahead);
    }
    cam.update();
}

// Behind the followed object, looking at it.
void lock_on_object(c_camera& cam, int o)
{
    const D3DVECTOR p = object3d_position(o);
    cam.set_position(p.x, p.y + 15.0f, p.z);
    cam.set_position_lock(o, 0.0f, 20.0f, -150.0f);
    cam.set_target_lock(o, 0.0f, 10.0f, 0.0f);
}

void set_body_drawn(int drawn)
{
    if (object3d_of(g_camera_object) >= 0) main_objects[g_camera_object].m_draw = drawn;
}

// ---- "game.ini" [CAMS] ----

void read_cams_line(const char* key, char* line)
{
    set_ini_filename("game.ini");
    line[0] = 0;
    read_ini_string_setting("CAMS", key, line, k_line);
    if (line[0] == 0)
        fatal_error(" %s(%d) : No (valid) ini settings for Cameras ", SRC_FILE, __LINE__);
}

[[noreturn]] void wrong_count(int line)
{
    fatal_error("%s(%d) : Not the right number of args for cameras", SRC_FILE, line);
}

// A row holds exactly `n` numbers, split at its commas: extra fields are as
// wrong as missing ones, and so is a field that is no number.
void read_cams_floats(const char* line, int n, float* out, int src_line)
{
    if (get_ini_arguments_online(line, ",") != n) wrong_count(src_line);
    for (int i = 0; i < n; ++i)
        if (!read_float_arg(i, &out[i])) wrong_count(src_line);
}

float read_cams_step(int step)
{
    char key[2] = {static_cast<char>('0' + step), 0}, line[k_line];
    read_cams_line(key, line);
    float v = 0;
    read_cams_floats(line, 1, &v, __LINE__);
    return v;
}

D3DVECTOR read_cams_offset()
{
    char line[k_line];
    read_cams_line("4", line);
    float f[3];
    read_cams_floats(line, 3, f, __LINE__);
    return {f[0], f[1], f[2]};
}

void write_cams_offset(const D3DVECTOR& v)
{
    char line[k_line];
    std::snprintf(line, sizeof line, "%f,%f,%f", v.x, v.y, v.z);
    set_ini_filename("game.ini");
    write_ini_string_setting("CAMS", "4", line);
}

// Rows 1 to 4 of a matrix, the fourth row being the position.
D3DMATRIX read_cams_free_camera()
{
    D3DMATRIX m;
    matrix_zero(m);
    for (int r = 0; r < 4; ++r)
    {
        char key[2] = {static_cast<char>('5' + r), 0}, line[k_line];
        read_cams_line(key, line);
        read_cams_floats(line, 4, m.m[r], __LINE__);
    }
    return m;
}

// The orientation's three rows and the camera's position as the fourth,
// so that reading it back puts the camera where it was.
void write_cams_free_camera(const c_camera& cam)
{
    D3DMATRIX m = cam.m_orientation;
    m._41 = cam.m_position.x, m._42 = cam.m_position.y, m._43 = cam.m_position.z, m._44 = 1.0f;
    set_ini_filename("game.ini");
    for (int r = 0; r < 4; ++r)
    {
        char key[2] = {static_cast<char>('5' + r), 0}, line[k_line];
        std::snprintf(line, sizeof line, "%f,%f,%f,%f", m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
        write_ini_string_setting("CAMS", key, line);
    }
}

// ---- keys ----

bool down(int key)
{
    return key_is_down(key) != 0;
}

void mode_keys()
{
    if (down('1')) set_player_camera_mode(1);
    if (down('2')) set_player_camera_mode(3);
    if (down('4')) set_player_camera_mode(0);
    if (down('3'))
    {
        if (g_player_camera_mode != 5)
        {
            g_saved_mode = g_player_camera_mode;
            set_player_camera_mode(5);
        }
    }
    else if (g_player_camera_mode == 5)
        set_player_camera_mode(g_saved_mode);
}

void developer_mode_keys()
{
    const int keys[][2] = {{'5', 4}, {'7', 6}, {'8', 7}, {'9', 8}, {'0', 9}};
    for (const auto& k : keys)
        if (down(k[0])) set_player_camera_mode(k[1]);
}

// (x, 0, z) turned about the vertical axis by a table angle.
D3DVECTOR turn_about_y(const D3DVECTOR& v, int angle)
{
    const float c = table_cos(angle), s = table_sin(angle);
    return D3DVECTOR{c * v.x - s * v.z, 0.0f, s * v.x + c * v.z};
}

// Editing the position-lock offset of the active camera with the mouse and keys.
void edit_offset(c_camera& cam)
{
    // Cameras placed by hand (start, finish, ...) have no offset to edit.
    if (!cam.m_position_lock) return;
    const t_mouse_vector m = get_mouse_input()->get_delta();
    const D3DVECTOR old = cam.get_position_lock_offset();
    D3DVECTOR v = turn_about_y(old, static_cast<int>(m.x));
    v.y = old.y + m.y * 0.5f;
    const float step = g_camera_steps[0], zoom = g_camera_steps[1];
    if (down('I')) v = {v.x * (1 + zoom), v.y * (1 + zoom), v.z * (1 + zoom)};
    if (down('K')) v = {v.x * (1 - zoom), v.y * (1 - zoom), v.z * (1 - zoom)};
    if (down('J')) v.x -= step;
    if (down('L')) v.x += step;
    if (down('A')) v.y += step;
    if (down('Z')) v.y -= step;
    if (down('R')) v = read_cams_offset();
    if (down('T')) write_cams_offset(v);
    cam.set_position_lock_offset(v.x, v.y, v.z);
}

// ---- the free camera ----

bool free_attach_valid()
{
    return g_free_attach_object >= 0 && _d3d_objects.m_state == 1 &&
           g_free_attach_object < _d3d_objects.m_size && _d3d_objects.m_used[g_free_attach_object];
}

D3DVECTOR free_attach_position()
{
    return free_attach_valid() ? _d3d_objects[g_free_attach_object].m_position : D3DVECTOR{};
}

// The offset that keeps the camera at `p`, attached or not.
D3DVECTOR free_offset_for(const D3DVECTOR& p)
{
    if (!g_free_attached) return p;
    const D3DVECTOR a = free_attach_position();
    return D3DVECTOR{p.x - a.x, p.y - a.y, p.z - a.z};
}

void add_scaled(D3DVECTOR& v, const float* row, float s)
{
    v.x += row[0] * s, v.y += row[1] * s, v.z += row[2] * s;
}

void turn_free_camera(c_camera& cam, D3DMATRIX& o, int ax, int ay, int az)
{
    D3DMATRIX r;
    if (ax) matrix_multiply(o, o, matrix_rotate_x_table(r, ax));
    if (ay) matrix_multiply(o, o, matrix_rotate_y_table(r, ay));
    if (az) matrix_multiply(o, o, matrix_rotate_z_table(r, az));
    cam.set_orientation(&o._11);
}

void move_free_camera(const D3DMATRIX& o)
{
    const float v = g_camera_steps[2];
    if (down('I')) add_scaled(g_free_offset, o.m[2], v);
    if (down('K')) add_scaled(g_free_offset, o.m[2], -v);
    if (down('J')) add_scaled(g_free_offset, o.m[0], -v);
    if (down('L')) add_scaled(g_free_offset, o.m[0], v);
    if (down('A')) add_scaled(g_free_offset, o.m[1], v);
    if (down('Z')) add_scaled(g_free_offset, o.m[1], -v);
}

void handle_free_camera(c_camera& cam)
{
    // U toggles once it is released again; the frames go on meanwhile.
    if (down('U'))
        g_free_u_pressed = 1;
    else if (g_free_u_pressed)
    {
        g_free_u_pressed = 0;
        g_free_attached = !g_free_attached;
        g_free_offset = free_offset_for(cam.m_position);
    }
    D3DMATRIX o = cam.m_orientation;
    move_free_camera(o);
    namespace vk = plat::vk;
    const int w = static_cast<int>(g_camera_steps[3]);
    const int ax = (down(vk::PRIOR) ? w : 0) - (down(vk::NEXT) ? w : 0);
    const int ay = (down(vk::HOME) ? w : 0) - (down(vk::END) ? w : 0);
    const int az = (down(vk::INSERT) ? w : 0) - (down(vk::DEL) ? w : 0);
    if (ax || ay || az) turn_free_camera(cam, o, ax, ay, az);
    const t_mouse_vector m = get_mouse_input()->get_delta();
    if (m.x != 0.0f || m.y != 0.0f)
        turn_free_camera(cam, o, static_cast<int>(m.y), static_cast<int>(-m.x), 0);
    const D3DVECTOR a = g_free_attached ? free_attach_position() : D3DVECTOR{};
    cam.set_position(a.x + g_free_offset.x, a.y + g_free_offset.y, a.z + g_free_offset.z);
    if (down('R'))
    {
        D3DMATRIX f = read_cams_free_camera();
        const D3DVECTOR p{f._41, f._42, f._43};
        g_free_offset = free_offset_for(p);
        cam.set_orientation(&f._11);
        cam.set_position(p.x, p.y, p.z);
    }
    if (down('T')) write_cams_free_camera(cam);
}

// Mode 9: the free camera takes over the active view.
void copy_view_to_free_camera()
{
    const c_camera& active = slot_camera(g_active_camera_slot);
    D3DMATRIX o = active.m_orientation;
    const D3DVECTOR p = active.m_position;
    if (active.m_position_lock_object > 0) g_free_attach_object = active.m_position_lock_object;
    // The offset is the copied position against the attach object, not the
    // zero offset of a fresh free camera: a zero offset would put the camera
    // onto its attach object in the next frame, and the copied view would jump.
    // Here the next frame shows the same view.
    g_free_offset = free_offset_for(p);
    c_camera& cam = slot_camera(CAM_FREE);
    cam.release_position_lock();
    cam.release_target_lock();
    cam.set_orientation(&o._11);
    cam.set_position(p.x, p.y, p.z);
    cam.m_use_orientation_up = 1;
    cam.update();
    change_active_camera(CAM_FREE);
}

// ---- the frame ----

void update_active_chunk(const c_camera& cam)
{
    if (!road_loaded()) return;
    int& slot_chunk = g_camera_slots[CAM_SLOTS + g_active_camera_slot];
    if (slot_chunk < 0 || slot_chunk >= g_road.m_chunks.m_size) slot_chunk = 0;
    slot_chunk =
        g_road.find_chunk(slot_chunk, cam.m_position.x, cam.m_position.y, cam.m_position.z);
    g_active_camera_chunk = slot_chunk;
}

// The view of the camera's own frame (rows right, up, forward): the inverse
// of a rotation and a translation.
void view_from_orientation(D3DMATRIX& view, const c_camera& cam)
{
    matrix_identity(view);
    const D3DMATRIX& o = cam.m_orientation;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            view.m[c][r] = o.m[r][c];
        view.m[3][r] = -(o.m[r][0] * cam.m_position.x + o.m[r][1] * cam.m_position.y +
                         o.m[r][2] * cam.m_position.z);
    }
}

void set_view(const c_camera& cam)
{
    if (!d3d_device.m_initialised) return;
    // Kept between frames: a view along the up vector keeps the last orientation.
    static D3DMATRIX view = []
    {
        D3DMATRIX m;
        matrix_identity(m);
        return m;
    }();
    const D3DVECTOR d = vector_subtract(cam.m_target, cam.m_position);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        view_from_orientation(view, cam); // the camera kept its orientation
    else
        d3du_view_matrix(view, cam.m_position, cam.m_target, cam.m_up, 0.0f);
    d3d_device.set_view_transform(view);
}

void set_sky_heading(const c_camera& cam)
{
    if (!cos_table) return;
    set_moving_sky_heading(camera_sky_heading(cam.m_position, cam.m_target));
}
} // namespace

// The camera's heading in table units, 0 looking along +z, laid onto -1..1
// along the turn: a steady turn scrolls the sky steadily, and a full turn
// scrolls it once. (The cosine of the heading would give looking left and
// right of a direction the same scroll, and slide the sky back and forth.)
float camera_sky_heading(const D3DVECTOR& position, const D3DVECTOR& target)
{
    const float dx = target.x - position.x, dz = target.z - position.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    int angle = 0; // straight up or down: no heading
    if (h > 0.0f)
    {
        const float a = std::atan2(dz / h, dx / h) - k_math_pi / 2.0f;
        angle = static_cast<int>(a * table_entries_float / (2.0f * k_math_pi)) & table_mask;
    }
    return static_cast<float>(angle) / (table_entries_float / 2.0f) - 1.0f;
}

void init_player_camera(int slot)
{
    g_camera_slots[slot] = add_camera();
    c_camera& cam = slot_camera(slot);
    g_camera_object = g_player_object;
    const int o = object3d_of(g_camera_object);
    if (o < 0)
        place_road_view(cam);
    else
    {
        lock_on_object(cam, o);
        cam.update();
        cam.enable_dampening(k_dampening);
        cam.m_use_orientation_up = 0;
    }
    g_player_camera_mode = 1;
    set_player_camera_mode(1);
}

void init_start_camera(int slot)
{
    g_camera_slots[slot] = add_camera();
}
void init_tankstation_camera(int slot)
{
    g_camera_slots[slot] = add_camera();
}
void init_any_camera(int slot)
{
    g_camera_slots[slot] = add_camera();
}

void init_topview_camera(int slot)
{
    if (slot < 0 || slot >= CAM_SLOTS)
        fatal_error("(init_topview_camera) illegal camera index(%d) max. (%d)\n", slot,
                    CAM_SLOTS - 1);
    g_camera_slots[slot] = add_camera();
    c_camera& cam = slot_camera(slot);
    const int o = object3d_of(g_player_object);
    const D3DVECTOR p = object3d_position(o);
    cam.set_position(p.x, p.y + 15.0f, p.z);
    cam.set_position_lock(o, 100.0f, 15.0f, 0.0f);
    cam.set_target_lock(o, 0.0f, 15.0f, 0.0f);
}

void init_temp_camera(int slot)
{
    if (slot < 0 || slot >= CAM_SLOTS)
        fatal_error("(init_temp_camera) illegal camera index(%d) max. (%d)\n", slot, CAM_SLOTS - 1);
    g_camera_slots[slot] = add_camera();
    c_camera& cam = slot_camera(slot);
    const int o = object3d_of(0);
    cam.set_position_lock(o, 0.0f, 30.0f, -90.0f);
    cam.set_target_lock(o, 0.0f, 0.0f, 0.0f);
}

void init_ai_cockpit_camera(int slot)
{
    if (slot < 0 || slot >= CAM_SLOTS)
        fatal_error("(init_ai_cockpit_camera) illegal camera index(%d) max. (%d)\n", slot,
                    CAM_SLOTS - 1);
    g_camera_slots[slot] = add_camera();
    slot_camera(slot).set_position_lock(object3d_of(0), 0.0f, 13.5f, 0.0f);
}

void init_game_cameras()
{
    if (g_tweak_mode)
        for (int i = 0; i < 4; ++i)
            g_camera_steps[i] = read_cams_step(i);
    for (int i = 0; i < CAM_SLOTS; ++i)
        g_camera_slots[i] = 0, g_camera_slots[CAM_SLOTS + i] = 1;
    g_saved_mode = 1;
    g_free_attached = 1, g_free_attach_object = 0, g_free_offset = {}, g_free_u_pressed = 0;
    g_camera_hold_held = 0, g_camera_hold_release = 0;
    log_printf("Calling 'init_cameras'\n");
    init_cameras(CAM_SLOTS);
    // Cameras are taken in this order: slots 0, 1, 8, 9, 3, 4, 6, 7, 5 hold cameras 0 to 8.
    log_printf("Calling 'init_player_camera'\n");
    init_player_camera(CAM_PLAYER);
    log_printf("Calling 'init_start_camera'\n");
    init_start_camera(CAM_START);
    log_printf("Calling 'init_temp_camera'\n");
    init_temp_camera(CAM_TEMP);
    log_printf("Calling 'init_ai_cockpit_camera'\n");
    init_ai_cockpit_camera(CAM_AI_COCKPIT);
    log_printf("Calling 'init_topview_camera'\n");
    init_topview_camera(CAM_TOPVIEW);
    log_printf("Calling 'init_tankstation_camera'\n");
    init_tankstation_camera(CAM_TANKSTATION);
    log_printf("Calling 'init_any_camera'\n");
    init_any_camera(CAM_ANY);
    init_any_camera(CAM_FREE);
    log_printf("Calling 'add_camera'\n");
    g_camera_slots[CAM_FINISH] = add_camera();
    log_printf("Calling 'change_active_camera'\n");
    change_active_camera(CAM_PLAYER);
    log_printf("Exiting 'init_game_cameras'\n");
}

void change_active_camera(int slot)
{
    if (slot < 0 || slot >= CAM_SLOTS)
        fatal_error("(change_active_camera) illegal camera index(%d) max. (%d)\n", slot,
                    CAM_SLOTS - 1);
    if (slot == CAM_UNUSED)
    {
        g_active_camera_slot = CAM_PLAYER;
        return;
    }
    g_active_camera_slot = slot;
    const int chunk = camera_object_chunk();
    g_camera_slots[CAM_SLOTS + slot] = chunk;
    g_active_camera_chunk = chunk;
    if (slot == CAM_FINISH && cameras.m_state == 1) slot_camera(slot).m_use_orientation_up = 0;
}

void set_player_camera_mode(int mode)
{
    g_player_camera_mode = mode;
    if (mode == 9)
    {
        copy_view_to_free_camera();
        return;
    }
    if (mode < 0 || mode > 10) return;
    struct t_mode
    {
        float x, y, z;
        int target; // 1 locked on the object, 0 released
        int roll, body;
        int dampening; // 1 on, 0 off, -1 unchanged
    };
    static const t_mode modes[11] = {{0, 25, -100, 1, 0, 1, 1},  {0, 25, -60, 1, 0, 1, 1},
                                     {0, 38, -55, 1, 0, 1, 1},   {0, 15.5f, -1, 0, 1, 0, 0},
                                     {25, 15, -50, 0, 0, 1, 0},  {0, 23, 55, 1, 0, 1, -1},
                                     {-30, 15, 60, 1, 0, 1, -1}, {25, 15, -50, 1, 0, 1, -1},
                                     {-20, 9, -30, 1, 0, 1, -1}, {},
                                     {0, 45, -55, 1, 0, 1, 1}};
    const int o = object3d_of(g_camera_object);
    // Without an object to follow the player camera keeps its road view.
    if (o >= 0 && cameras.m_state == 1)
    {
        const t_mode& m = modes[mode];
        c_camera& cam = slot_camera(CAM_PLAYER);
        if (mode == 1)
            cam.set_position_lock(o, m.x, m.y, m.z);
        else
            cam.set_position_lock_offset(m.x, m.y, m.z);
        if (m.target)
            cam.set_target_lock(o, 0.0f, 10.0f, 0.0f);
        else
            cam.release_target_lock();
        cam.m_use_orientation_up = m.roll;
        set_body_drawn(m.body);
        if (m.dampening == 1) cam.enable_dampening(k_dampening);
        if (m.dampening == 0) cam.disable_dampening();
    }
    change_active_camera(CAM_PLAYER);
}

int get_player_camera_mode()
{
    return g_player_camera_mode;
}

void set_camera_object(int object)
{
    g_camera_object = object;
    if (cameras.m_state != 1) return;
    c_camera& cam = slot_camera(CAM_PLAYER);
    cam.release_position_lock();
    cam.release_target_lock();
    const int o = object3d_of(object);
    if (o < 0)
        place_road_view(cam);
    else
        lock_on_object(cam, o);
    const int chunk = camera_object_chunk();
    g_camera_slots[CAM_SLOTS + CAM_PLAYER] = chunk;
    g_active_camera_chunk = chunk;
    set_player_camera_mode(g_player_camera_mode);
}

void handle_game_cameras()
{
    if (cameras.m_state != 1) return;
    const bool racing = g_game_state == 0;
    if (racing) mode_keys();
    if (racing && g_tweak_mode) developer_mode_keys();
    c_camera& cam = slot_camera(g_active_camera_slot);
    const bool free = g_camera_slots[g_active_camera_slot] == g_camera_slots[CAM_FREE];
    if (racing && g_tweak_mode && !free) edit_offset(cam);
    if (free) handle_free_camera(cam);
    update_active_chunk(cam);
    cam.update();
    set_view(cam);
    set_sky_heading(cam);
}

void hold_action_start()
{
    g_camera_hold_held = 1, g_camera_hold_release = 0;
}
int hold_action_poll()
{
    return g_camera_hold_release;
}
void hold_action_end()
{
    g_camera_hold_held = 0;
}
