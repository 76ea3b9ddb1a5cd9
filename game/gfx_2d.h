// The 2D display layer and its fonts.
#pragma once

void draw_2d_display();
void exit_2d_graphics();
// 0, or the HUD set's load failure (2000).
int init_2d_graphics();
void init_ascii_fonts();
