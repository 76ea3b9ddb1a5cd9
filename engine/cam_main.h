// The engine cameras.
#pragma once

class c_camera
{
  public:
    void disable_dampening() {}
    void update() {}
    void set_target_lock(int object3d, float x, float y, float z);
    void set_position(float x, float y, float z);
    float m_position[3] = {0, 0, 0};
    float m_target[3] = {0, 0, 1};
};
constexpr int MAX_CAMERAS = 16;
extern c_camera cameras[MAX_CAMERAS];
