// Settings files: game.ini, varno.ini, INTEL.INI.
#pragma once

struct t_track_info
{
    int m_circuit = 1;
};
extern t_track_info g_track_info[30];
extern int g_track_count;
extern int g_visible_chunks, g_hardware_3d, g_tweak_mode, g_waitvbl, g_8bit_mode;
extern int g_gfx_disable_overlay, g_gfx_radar, g_gfx_overlay_detail;
extern int g_opponents, g_background, g_etappe, g_invulnerable, g_player_finished;
extern int g_difficulty, g_upgrade_turbo, g_player_race_position, g_copland;
extern int g_player_damage_mesh[8];
void reset_player_finished();
void load_gfx_options();
void ini_save_all();
