// Taking the 3D library down in a test so that the next test of the program
// starts a device as a fresh program would.
#pragma once
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"

// A new device gets only the transforms, four render states and the fog
// block from the device object's caches; the other caches must read what a
// new device has, or a setter that sees its value cached skips the device
// (an earlier test's alpha blending would stay on in the cache alone).
inline void stop_3d_device()
{
    // The fog switch is re-applied to the next device: off, so that it is
    // not turned on again before its material exists.
    if (d3d_device.m_fog_enable) d3d_device.set_fog(0);
    d3dlib_exit();
    d3d_device.m_texture = -1;
    d3d_device.m_material = -1;
    d3d_device.m_filtering = 0;
    d3d_device.m_shade_mode = 2;
    d3d_device.m_fill_mode = 3;
    d3d_device.m_alpha_blending = 0;
}
