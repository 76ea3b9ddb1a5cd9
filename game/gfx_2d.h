// The 2D display layer and its fonts.
#pragma once

void draw_2d_display();
void exit_2d_graphics();
