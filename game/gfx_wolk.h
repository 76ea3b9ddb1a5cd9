// Smoke and dust puffs: a pool of 70 camera-facing quads that grow, drift,
// slow down and fade over about 4 seconds, drawn far ones first.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

constexpr int CLOUD_PUFFS = 70;
constexpr int CLOUD_VERTICES = 6;

struct t_cloud
{
    D3DMATRIX m_matrix; // the camera's rows, the puff's position as translation
    D3DLVERTEX m_vertices[CLOUD_VERTICES];
    D3DVECTOR m_velocity; // world units per frame
    int m_lifetime = 0;   // frames
    int m_age = 0;
    float m_size[2] = {7.0f, 7.0f};
    int m_active = 0;
};

extern t_cloud g_clouds[CLOUD_PUFFS];

void init_clouds();
// Two puffs at (x, y, z) drifting along (dx, dz) (dy is not used).
void add_cloud(float x, float y, float z, float dx, float dy, float dz);
void draw_clouds();
