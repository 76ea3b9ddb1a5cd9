// The library mouse: the cursor position and buttons.
#pragma once

extern int mouse_anim; // number of the software cursor's animation; -1 none

void set_mouse_type(int type); // 1 the system cursor, 2 the animated software cursor
int get_mouse_type();
void init_mouse();
void mouse_off();
void hide_mouse();
void get_mouse_pos(int* x, int* y, int* buttons); // buttons: bit 0 left, bit 1 right
void handle_mouse(); // idle-time update, called from handle_one_win_msg
