// The engine cameras: a position, an orientation (rows right, up, forward),
// a target and four modes that decide how update() moves the camera each
// frame: following an object's trail, locking the position or the target to
// an object or a fixed point, and damping the position.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/d3dtypes.h"

#include <cstdint>

class c_camera
{
  public:
    static constexpr int k_trail = 5;

    D3DVECTOR m_position;
    D3DMATRIX m_orientation;
    D3DVECTOR m_target;
    D3DVECTOR m_up;
    std::int32_t m_dampening = 0;
    std::int32_t m_position_lock = 0;
    std::int32_t m_target_lock = 0;
    std::int32_t m_follow = 0; // written by the game directly
    std::int32_t m_use_orientation_up = 1;
    // Under dampening and an object position lock, the damped position keeps
    // the lock offset's distance along the object's forward axis.
    std::int32_t m_keep_lock_distance = 1;
    float m_dampening_factor = 1.0f;
    D3DVECTOR m_damped_position;
    D3DVECTOR m_damped_target{0.0f, 0.0f, 1.0f};
    std::int32_t m_position_lock_object = -1; // 3D object, -1 a fixed point
    D3DVECTOR m_position_lock_offset;
    std::int32_t m_target_lock_object = -1;
    D3DVECTOR m_target_lock_offset;
    std::int32_t m_follow_object = -1; // these three are written by the game directly
    D3DVECTOR m_follow_offset;
    std::int32_t m_follow_index = 0;
    T_ARRAY<D3DVECTOR> m_follow_positions{"Follow positions", "D3DVECTOR"};
    T_ARRAY<D3DMATRIX> m_follow_orientations{"Follow orientations", "D3DMATRIX"};

    c_camera();

    void set_position(float x, float y, float z);
    void set_orientation(const float m[16]);
    void enable_dampening(float factor);
    void disable_dampening();
    void set_position_lock(int object3d, float x, float y, float z);
    D3DVECTOR get_position_lock_offset() const;
    void set_position_lock_offset(float x, float y, float z);
    void release_position_lock();
    void set_target_lock(int object3d, float x, float y, float z);
    D3DVECTOR get_target_lock_offset() const;
    void release_target_lock();
    // One frame of movement by the modes, then the orientation is rebuilt
    // to look from the position at the target.
    void update();

  private:
    // The object whose states fill the trail: a newly followed object fills
    // all five entries with its state, so the first updates show it too.
    std::int32_t m_trail_object = -1;

    [[noreturn]] void mode_error(int line, const char* what) const;
    void update_follow();
    void update_dampening();
};

extern T_ARRAY<c_camera> cameras;

// (Re)allocates `cameras` with `count` records.
void init_cameras(int count);
// Takes the next free camera; returns its index.
int add_camera();
