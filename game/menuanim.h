// The head-up display's sprite animations: the game's animation table over
// the image archive "rc.img", and the two HUD sets (8-bit and 16-bit screens)
// whose images are loaded and freed together.
#pragma once
#include "libraries/dxdraw/sprite.h"

constexpr int HUD_ANIM_COUNT = 45;
extern t_xvga_anim g_hud_anims[HUD_ANIM_COUNT + 1]; // ended by frame count -1
extern const int g_hud_set_8bit[];                  // animation numbers, ended by -1
extern const int g_hud_set_16bit[];

void init_anims(int alloc_type);
int menuanim_load_hud_set_8bit(); // 0, or 2000 when the images cannot be loaded
int menuanim_load_hud_set_16bit();
int menuanim_free_hud_set_8bit(); // 0
int menuanim_free_hud_set_16bit();
