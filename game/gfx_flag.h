// The chequered finish flag that waves in front of the camera at the finish:
// a cloth of 10 bands of 17 x 2 lit vertices, 100 units ahead.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

constexpr int FLAG_BANDS = 10;
constexpr int FLAG_COLUMNS = 17;
constexpr int FLAG_BAND_VERTICES = 2 * FLAG_COLUMNS;

void init_finish_flag();
void exit_finish_flag();
void set_finish_flag_visible(int visible);
void draw_finish_flag();

struct t_finish_flag
{
    D3DLVERTEX m_bands[FLAG_BANDS][FLAG_BAND_VERTICES];
    D3DMATRIX m_matrix;
    int m_period = 1; // frames of one wave
    int m_phase = 0;
    int m_visible = 0;
    int m_texture = -1;
};
extern t_finish_flag g_finish_flag;
// One frame of waving: the matrix from the active camera, the cloth's depth
// and shade from the wave, the phase one further.
void wave_finish_flag();
