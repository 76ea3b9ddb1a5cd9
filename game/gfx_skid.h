// Skid marks behind the player's car: a pool of 20 marks, each two triangle
// strips (the rear wheels' tracks) of up to 98 vertices, that fade out over
// about 20 seconds.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

constexpr int SKID_MARKS = 20;
constexpr int SKID_VERTICES = 100;
constexpr int SKID_START_LEVEL = 4; // the tyre squeal level a skid begins at

struct t_skidmark
{
    int m_count = 0; // vertices of each strip
    D3DLVERTEX m_strip_a[SKID_VERTICES];
    D3DLVERTEX m_strip_b[SKID_VERTICES];
    int m_active = 0;
    int m_lifetime = 0; // frames
    int m_age = 0;
};

extern t_skidmark g_skidmarks[SKID_MARKS];
extern int g_skid_previous_level;
extern int g_skid_current_mark; // -1 none

void init_skidmarks();
// Every frame with the player's car and its tyre squeal level 0..10.
void handle_skidmarks(int object, int level);
void draw_skidmarks();
void exit_skidmarks();
