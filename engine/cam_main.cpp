// Placeholder until this module is built.
#include "engine/cam_main.h"

c_camera cameras[MAX_CAMERAS];

void c_camera::set_target_lock(int, float x, float y, float z)
{
    m_target[0] = x;
    m_target[1] = y;
    m_target[2] = z + 1.0f;
}

void c_camera::set_position(float x, float y, float z)
{
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
}
