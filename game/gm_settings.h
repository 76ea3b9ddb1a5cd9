// Settings files: game.ini, varno.ini and INTEL.INI. Everything that makes
// this race this race is read at start-up (ini_load_all) and the results are
// written back at the end (ini_save_all).
#pragma once

constexpr int MAX_TRACKS = 30;
constexpr int TRACK_NAME_SIZE = 14;  // stage base name and picture names, terminator included
constexpr int TRACK_TITLE_SIZE = 30; // display name, terminator included
constexpr int MAX_MUSICS = 30;
constexpr int MUSIC_NAME_SIZE = 14;
constexpr int WAIT_SCREEN_NAME_SIZE = 13;
constexpr int MAX_TIME_CHECKS = 9;
constexpr int NO_RECORD = 0xFFFFFFF; // lap or race record not set
constexpr int DAMAGE_REGIONS = 8;

// Picture names of a track, in argument order.
enum
{
    TRACK_PCX_ROAD,  // texture set 1
    TRACK_PCX_LAND,  // texture set 2
    TRACK_PCX_EXTRA, // texture set 3
    TRACK_PCX_RAIL,  // texture set 4
    TRACK_PCX_SKY_LO,
    TRACK_PCX_SKY_HI,
    TRACK_PCX_COUNT
};

struct t_track_info
{
    int m_circuit = 1; // 1 closed circuit, 0 point-to-point
    char m_name[TRACK_NAME_SIZE] = {};
    char m_pcx[TRACK_PCX_COUNT][TRACK_NAME_SIZE] = {};
    char m_title[TRACK_TITLE_SIZE] = {};
    unsigned char m_byte_value = 0;
    short m_ambient[3] = {}; // red, green, blue offsets
    int m_track_time = 0;    // seconds: the lap clock limit
};

struct t_music_info
{
    int m_count = 0;
    char m_names[MAX_MUSICS][MUSIC_NAME_SIZE] = {};
    int m_index = 0; // the tune to play
};

struct t_intel_general
{
    float m_stop_speed = 0, m_chase_time_easy = 0, m_chase_time_hard = 0;
    int m_give_up_dist = 0, m_cops_per_player_easy = 0, m_cops_per_player_hard = 0;
    int m_cops_per_racer = 0;
};

struct t_violation_limits // m/s
{
    float m_max_speed60 = 0, m_max_speed80 = 0, m_max_speed120 = 0, m_no_max_speed = 0;
};

// game.ini [Options]
extern int g_police, g_traffic_on, g_bonus_countdown, g_invulnerable, g_opponents;
// game.ini [league], [ETAPPE]
extern int g_league, g_etappe, g_direction, g_british;
// The side the cars keep to: right (1) when the stage is driven in its own
// direction on a right-hand-traffic track or against it on a British one,
// else left (0).
int track_driving_side();
// game.ini [OPTIONS]
extern int g_background, g_resize_texture, g_start_chunk, g_visible_chunks, g_texture_copy;
extern int g_collision_off, g_difficulty, g_fog, g_waitvbl, g_filter, g_nr_laps;
extern int g_stuur_model, g_dif_mod;
extern int g_3dsound, g_benzine_prijs, g_demo, g_ai_model, g_traffic_ai_model; // kept, no effect
// varno.ini [helpdesk]
extern int g_tweak_mode;
// game.ini [GFX OPTIONS]
extern int g_gfx_clouds, g_gfx_finish_flag, g_gfx_skidmarks, g_gfx_fade_skmarks;
extern int g_gfx_particles, g_gfx_part_rain, g_gfx_disable_overlay, g_gfx_overlay_detail;
extern int g_gfx_gamma, g_gfx_alpha_blending, g_gfx_radar, g_gfx_object_lights;
// game.ini [PLAYER]
extern int g_player_car, g_copland, g_player_race_position, g_player_finished;
extern int g_upgrade_motor, g_upgrade_tyres, g_upgrade_turbo, g_upgrade_abs;
extern int g_upgrade_gearbox, g_upgrade_injection;
extern int g_player_damage_mesh[DAMAGE_REGIONS];
extern float g_player_damage_value[DAMAGE_REGIONS];
// The display, from the skeleton's screen mode.
extern int g_screen_res, g_8bit_mode, g_hardware_3d;
// The checkpoint count-down: ms per money unit and the duration in ms.
extern int g_checkpoint_speed, g_checkpoint_duration;

extern t_track_info g_track_info[MAX_TRACKS];
extern int g_track_count;
extern t_music_info g_music_info;
extern char g_wait_screen_names[MAX_TRACKS][WAIT_SCREEN_NAME_SIZE];
// Best times of this track and league, ms.
extern int g_lap_record, g_race_record;
extern int g_best_split_times[MAX_TIME_CHECKS];
// Splits held in g_best_split_times: set by the loader and by whoever copies a
// new lap record's splits in; it is the count written back at the end.
extern int g_best_split_count;
extern t_intel_general g_intel_general;
extern t_violation_limits g_violation_limits;

void reset_player_finished();
void load_gfx_options();
void ini_load_all();
void load_track_info();
void load_player_info();
void load_etappe_info();
void load_music_info();
void load_racer_info();
void load_best_times();
void load_wait_screen_names();
void load_intel_info();
void set_game_background_onoff();
void set_resize_texture_onoff();
void set_starting_chunk();
void set_visible_chunks();
void set_3dsound_onoff();
void set_benzine_prijs();

void ini_save_all();
void write_player_info();
void write_racer_info();
void write_best_times();
