// The physics tuning screens of tweak mode: the player's force model
// ("PHYS%d.DAT", g_phys_params) and the computer cars' motion model
// ("CARS%d.DAT", g_drive_params) are tuned on screen while a race runs and
// written back by their saving items. Each screen is a modal loop inside the
// player car's handler: the race stands still while it is open.
#pragma once
#include "game/car_table.h"

// The racer record the racer screens edit (0..19, shown as 1..20) and the
// physics record F12 copies into (0..10); both kept for the whole run.
extern int g_twk_racer;
extern int g_twk_copy_target;

// Called at the end of plr_drive_car: Ctrl+Space+C opens the physics
// screen, then Ctrl+Space+R the racer screen (tweak mode only).
void twk_check_keys();

void twk_physics_menu();
void twk_racer_menu();

// Cursor selection over items 0..count-1; -1 on Escape.
int twk_menu_select(int count);
// Editor of one value: numpad plus and minus step it, R sets it to 0; a
// value the race cannot take under `rule` is refused with a message.
void twk_edit_value(float& value, float step_up, float step_down, const char* title,
                    const char* label, const t_table_rule& rule);
void twk_wait_key_release(int key);
void twk_clear_screen();

// Writes the whole table `bytes` to "<name_format with g_league>" through a
// temporary file renamed over the old one. A file that cannot be opened is
// fatal; a failed write keeps the old file and is shown on screen. True when
// written.
bool twk_save_table(const char* name_format, const void* data, unsigned long bytes);
// The racers' drive table (CARS<league>.DAT) as the race loaded it, with the
// screens' edits.
bool twk_save_racer_table();
