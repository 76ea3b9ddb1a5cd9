// 3D objects: a mesh with a texture, or a frame of a named animation, placed
// by a world matrix built from position, rotation (table units) and scale.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/math3d.h"

#include <cstdint>

enum
{
    OBJ3D_MESH = 1,
    OBJ3D_ANIM = 2,
};

enum
{
    OBJ3D_MATRIX_AUTO = 1,  // rebuilt at every draw
    OBJ3D_MATRIX_OWNER = 2, // the owner sets the world matrix itself
};

using obj3d_callback = int (*)(int object);

class c_3dobject
{
  public:
    c_3dobject();

    int m_type;
    int m_anim;
    int m_frame;
    int m_owner;
    D3DMATRIX m_world;
    D3DVECTOR m_position;
    float m_rotation[3];
    float m_scale[3];
    std::uint8_t m_visible;
    int m_state;
    int m_texture;
    int m_mesh;
    obj3d_callback m_callback;
    int m_matrix_mode;
    // 0 opaque; 1 blended, 2 additive (the engine picks the blend factors):
    // alpha blending is on for any mode but 0.
    int m_blend_mode;
};

extern T_ARRAY<c_3dobject> _d3d_objects;

void obj3d_set_rotation_order(int order);
void obj3d_init(int count);
void obj3d_exit();
int obj3d_add_mesh_object(float x, float y, float z, float rx, float ry, float rz, int mesh,
                          int texture, obj3d_callback callback);
int obj3d_add_anim_object(float x, float y, float z, float rx, float ry, float rz, int anim,
                          int frame, obj3d_callback callback);
void obj3d_delete(int slot);
void obj3d_calc_matrix(int object);
void obj3d_draw(int object);
// The mesh and texture an object draws: its own, or its animation frame's.
int obj3d_mesh(int object);
int obj3d_texture(int object);
