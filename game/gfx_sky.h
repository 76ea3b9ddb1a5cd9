// The sky: with the hardware renderer a dome that travels with the camera
// (and, in about half of the races, fog); with the software renderer a sky
// picture scrolled behind the 3D scene by the camera's heading.
#pragma once
#include "platform/surface/surface.h"

// The sky dome (hardware renderer only).
void init_bkg();
void update_bkg();

// The moving sky (software renderer with game.ini BACKGROUND 0 only).
void init_moving_sky();
void exit_moving_sky();
void draw_moving_sky();
// heading -1..1: a full turn of the camera scrolls the sky once.
void set_moving_sky_heading(float heading);

// The moving sky's state, for the tests.
struct t_moving_sky
{
    plat::Surface* m_surface = nullptr;
    int m_width = 0, m_height = 0;
    int m_scroll = 0;
    float m_scroll_float = 0.0f;
    int m_view_width = 0;
    int m_band_height = 0;
    plat::Rect m_source[2] = {};
    plat::Rect m_destination[2] = {};
    int m_two_parts = 0;
    int m_initialised = 0;
};
extern t_moving_sky g_moving_sky;
// The sky dome's 3D object, -1 before it exists.
extern int g_sky_object;
