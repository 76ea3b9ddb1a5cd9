// The game's bitmap fonts: 17 font records in two sets, one for the 8-bit
// screens and one for the others. Callers name a font by its number in the
// current set.
#pragma once
#include "libraries/dxdraw/font.h"

constexpr int FONT_COUNT = 17;
constexpr int FONT_SET_COUNT = 2;
extern t_ascii_set g_font_table[FONT_SET_COUNT][FONT_COUNT];
extern int g_font_set; // 0 on the 8-bit screens, else 1

int check_font_index(int n);     // n, fatal outside 0..16
int check_font_set_index(int s); // s, fatal outside 0..1
// Font n of the current set.
t_ascii_set* get_font(int n);
void init_ascii_fonts();
