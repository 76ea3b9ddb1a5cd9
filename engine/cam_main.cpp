/*
 * Moves a camera by its active modes and then rebuilds its axes from where it stands and what it
 * looks at. The steps in update() run in a fixed order, and a later one may replace what an
 * earlier one gave: follow, position lock, target, damping, and the basis last. The lock setters
 * only record a mode and an offset, which take effect at the next update(). Objects are held as
 * indices into _d3d_objects and looked up again on each use.
 */
#include "engine/cam_main.h"

#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <cmath>
#include <cstdint>

T_ARRAY<c_camera> cameras("cameras", "c_camera");

namespace
{
// Exact comparison: a very short but non-zero vector still counts as a direction.
bool is_zero(const D3DVECTOR& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The pointer as the log shows it: the low 32 bits.
unsigned this_text(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

// A point given in a 3D object's frame, in the world.
D3DVECTOR object_point(int object3d, const D3DVECTOR& offset)
{
    const c_3dobject& o = _d3d_objects[object3d];
    return vector_add(o.m_position, vector_rotate(offset, o.m_world));
}
} // namespace

c_camera::c_camera()
{
    matrix_identity(m_orientation);
    m_follow_positions.alloc(k_trail);
    m_follow_orientations.alloc(k_trail);
    // Claims all five entries now, because update_follow() addresses them by index and never asks
    // for new ones.
    for (int i = 0; i < k_trail; ++i)
    {
        m_follow_positions.get_new();
        m_follow_orientations.get_new();
    }
}

void c_camera::mode_error(int line, const char* what) const
{
    fatal_error("%s(%d) : %s\n\tMode flags:\n\t\tm_dampening      %d\n\t\tm_position_lock  %d\n"
                "\t\tm_target_lock    %d\n\t\tm_follow         %d\n",
                SRC_FILE, line, what, m_dampening, m_position_lock, m_target_lock, m_follow);
}

void c_camera::set_position(float x, float y, float z)
{
    // Follow and the position lock both write m_position in update(), so a value set here would be
    // lost. A target lock does not, so it is allowed.
    if (m_position_lock || m_follow)
        mode_error(__LINE__, "Cannot set position in current camera mode.");
    m_position = {x, y, z};
}

void c_camera::set_orientation(const float m[16])
{
    if (m_position_lock || m_target_lock || m_follow)
        mode_error(__LINE__, "Cannot set orientation in current camera mode.");
    // Row by row: m[6] goes to row 1, column 2. Rows 0 to 2 are right, up and forward.
    for (int i = 0; i < 16; ++i)
        m_orientation.m[i / 4][i % 4] = m[i];
}

void c_camera::enable_dampening(float factor)
{
    m_dampening_factor = factor;
    // Damping starts from where the camera is now, so switching it on causes no jump towards a
    // stale position.
    m_damped_position = m_position;
    m_damped_target = m_target;
    m_dampening = 1;
    log_printf("CAMERA: This-pointer = %08X, Dampening enabled, factor = %f.\n", this_text(this),
               factor);
}

void c_camera::disable_dampening()
{
    m_dampening = 0;
    m_dampening_factor = 1.0f;
}

void c_camera::set_position_lock(int object3d, float x, float y, float z)
{
    m_position_lock_object = object3d;
    // With an object the offset is in that object's frame; with object3d -1 it is itself the world
    // position.
    m_position_lock_offset = {x, y, z};
    m_position_lock = 1;
}

D3DVECTOR c_camera::get_position_lock_offset() const
{
    if (!m_position_lock)
        mode_error(__LINE__, "Cannot get position lock offset in current camera mode.");
    return m_position_lock_offset;
}

void c_camera::set_position_lock_offset(float x, float y, float z)
{
    if (!m_position_lock)
        mode_error(__LINE__, "Cannot set position lock offset in current camera mode.");
    m_position_lock_offset = {x, y, z};
}

void c_camera::release_position_lock()
{
    m_position_lock = 0;
    m_position_lock_object = -1;
    m_position_lock_offset = {};
}

void c_camera::set_target_lock(int object3d, float x, float y, float z)
{
    m_target_lock_object = object3d;
    m_target_lock_offset = {x, y, z};
    m_target_lock = 1;
}

D3DVECTOR c_camera::get_target_lock_offset() const
{
    if (!m_target_lock)
        mode_error(__LINE__, "Cannot get target lock offset in current camera mode.");
    return m_target_lock_offset;
}

void c_camera::release_target_lock()
{
    m_target_lock = 0;
    m_target_lock_object = -1;
    m_target_lock_offset = {};
}

// The camera shows the object's state of five updates ago.
void c_camera::update_follow()
{
    log_printf("FOLLOW-MODE is ON.\n");
    if (m_trail_object != m_follow_object)
    {
        // m_follow_index need not be reset: the five entries become equal, so reading may start at
        // any of them.
        const c_3dobject& o = _d3d_objects[m_follow_object];
        for (int k = 0; k < k_trail; ++k)
        {
            m_follow_positions[k] = o.m_position;
            m_follow_orientations[k] = o.m_world;
        }
        m_trail_object = m_follow_object;
    }
    // The trail is a ring: the oldest entry is read first, then overwritten with the object's
    // present state. A state stored in slot 2 is read again when the index returns to 2, five
    // updates later. Swapping the read and the write would remove the delay.
    const int i = m_follow_index;
    m_position = m_follow_positions[i];
    m_orientation = m_follow_orientations[i];
    const c_3dobject& o = _d3d_objects[m_follow_object];
    m_follow_positions[i] = o.m_position;
    m_follow_orientations[i] = o.m_world;
    m_follow_index = i + 1 < k_trail ? i + 1 : 0;
    // The offset is turned by the delayed orientation, not the present one, so it matches the
    // delayed position.
    m_position = vector_add(m_position, vector_rotate(m_follow_offset, m_orientation));
}

void c_camera::update_dampening()
{
    log_printf("DAMPENING is ON.\n");
    // The factor of the remaining way per update, whatever the frame time.
    const D3DVECTOR way = vector_subtract(m_position, m_damped_position);
    // With a factor of 0.25 and 8 units to go, this update moves 2 and leaves 6, the next moves
    // 1.5. A factor of 1 removes the lag. The result replaces m_position, so the goal has to be
    // supplied anew before each update, as follow and the position lock do.
    m_damped_position.x += way.x * m_dampening_factor;
    m_damped_position.y += way.y * m_dampening_factor;
    m_damped_position.z += way.z * m_dampening_factor;
    m_position = m_damped_position;
    m_damped_target = m_target;
    if (m_position_lock && m_position_lock_object != -1 && m_keep_lock_distance == 1)
    {
        const c_3dobject& o = _d3d_objects[m_position_lock_object];
        D3DMATRIX back;
        // The transpose undoes a pure rotation, which takes the damped position into the object's
        // frame. There only z is replaced: with a lock offset z of -10, a local (1, 2, -13)
        // becomes (1, 2, -10). The camera lags sideways and vertically but keeps its distance.
        matrix_transpose(back, o.m_world);
        D3DVECTOR local = vector_rotate(vector_subtract(m_damped_position, o.m_position), back);
        local.z = m_position_lock_offset.z;
        m_damped_position = vector_add(o.m_position, vector_rotate(local, o.m_world));
        m_position = m_damped_position;
        log_printf("DONE!!!\n");
    }
}

void c_camera::update()
{
    log_printf("CAMERA: This = %08X. Function: 'update'.\n", this_text(this));
    // Kept because follow and the position lock overwrite the orientation before it is known
    // whether a new basis can be built.
    const D3DMATRIX before = m_orientation;
    if (m_follow)
        update_follow();
    else
        m_trail_object = -1; // following again later starts a fresh trail
    if (m_position_lock)
    {
        log_printf("POSITION LOCK is ON.\n");
        if (m_position_lock_object == -1)
            m_position = m_position_lock_offset;
        else
        {
            m_orientation = _d3d_objects[m_position_lock_object].m_world;
            m_position = object_point(m_position_lock_object, m_position_lock_offset);
        }
    }
    // The default target lies one forward row ahead, so without a target lock the camera keeps its
    // direction.
    m_target = vector_add(m_position, matrix_get_row2(m_orientation));
    if (m_target_lock)
    {
        log_printf("TARGET LOCK is ON.\n");
        m_target = m_target_lock_object == -1
                       ? m_target_lock_offset
                       : object_point(m_target_lock_object, m_target_lock_offset);
    }
    // Must follow the target calculation: the position lags while the target stays undamped, so
    // the camera turns towards the target as it catches up.
    if (m_dampening) update_dampening();
    m_up = m_use_orientation_up == 1 ? matrix_get_row1(m_orientation) : D3DVECTOR{0.0f, 1.0f, 0.0f};
    const D3DVECTOR f = vector_normalise(vector_subtract(m_target, m_position));
    // Right is up x forward, and up is then rebuilt as forward x right, which makes the three
    // perpendicular even when m_up was not. Up (0, 1, 0) and forward (0, 0, 1) give right (1, 0,
    // 0).
    const D3DVECTOR r = vector_normalise(vector_cross(vector_normalise(m_up), f));
    if (is_zero(f) || is_zero(r))
    {
        // A target on the camera itself, or a view along the up vector, has no
        // basis: the camera keeps looking the way it did.
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                m_orientation.m[k][c] = before.m[k][c];
        return;
    }
    const D3DVECTOR u = vector_normalise(vector_cross(f, r));
    matrix_set_row0(m_orientation, r.x, r.y, r.z);
    matrix_set_row1(m_orientation, u.x, u.y, u.z);
    matrix_set_row2(m_orientation, f.x, f.y, f.z);
}

void init_cameras(int count)
{
    log_printf("Initing T_ARRAY for cameras.\n");
    cameras.alloc(count);
    log_printf("CAMERA: %d cameras inited.\n", count);
}

int add_camera()
{
    const int i = cameras.get_new();
    log_printf("Camera %d added. This-pointer = %08X.\n", i, this_text(&cameras[i]));
    return i;
}
