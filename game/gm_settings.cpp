// Placeholder until this module is built.
#include "game/gm_settings.h"

t_track_info g_track_info[30];
int g_track_count = 1;
int g_visible_chunks = 40, g_hardware_3d = 1, g_tweak_mode = 0, g_waitvbl = 0, g_8bit_mode = 0;
int g_gfx_disable_overlay = 0, g_gfx_radar = 0, g_gfx_overlay_detail = 0;
int g_opponents = 0, g_background = 1, g_etappe = 0, g_invulnerable = 0, g_player_finished = 0;
int g_difficulty = 0, g_upgrade_turbo = 0, g_player_race_position = 0, g_copland = 0;
int g_player_damage_mesh[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
void reset_player_finished() {}
void load_gfx_options() {}
void ini_save_all() {}
