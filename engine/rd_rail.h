// Crash rails: straight segments the physics step collides objects with.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/d3dtypes.h"

class c_rail
{
  public:
    D3DVECTOR m_start;   // start point
    D3DVECTOR m_extent;  // from the start to the end point
    float m_heading = 0; // sine-table units of the ground direction
    D3DMATRIX m_matrix;  // identity when constructed
    float m_length = 0;  // ground length

    c_rail();
    // Sets start and extent and derives heading and length from them.
    void set(const D3DVECTOR& start, const D3DVECTOR& extent);
};

extern T_ARRAY<c_rail> g_rails;

// Reads the cmp file into g_rails.
void load_rails(const char* path);
