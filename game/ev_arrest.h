// The arrest and game-over sequences: an arrest (game state 8) shows the
// police car from behind with the arrest message and lets the race go on after
// 4 s; the third arrest and a wrecked car (game state 6) circle the camera
// around the player's car, slide two texts in and end the race on a key. Also
// the police speech of arrests and of a chase given up.
#pragma once
#include "platform/surface/surface.h"

extern int g_times_caught; // arrests of the player in this race

struct t_speech_sample
{
    char name[64];
    int source;
};

// One of the two sliding game-over texts.
struct t_slide_text
{
    int m_initialised = 0;
    int m_active = 0;
    int m_direction = 0; // 0 slide in, 1 slide out
    plat::Surface* m_surface = nullptr;
    plat::Surface* m_target = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_y = 0;
    int m_frames = 0;
    int m_frame = 0;
    char m_text[20] = {};
};

// Start-up: the static sources of the five speech groups.
void register_speech_samples();
void find_speech_group(t_speech_sample* group, int count);

// Game action 11 (arrest) and 12 (game over).
void arrest_start();
int arrest_poll();
void arrest_end();
void game_over_start();
int game_over_poll();
void game_over_end();

// The police speech of an arrest and of a chase given up: the started sound
// source, -1 when none plays.
int ev_cops_play_arrest();
int ev_cops_play_quit_chase(int object);
void ev_cops_radio_arrest();
void show_arrest_message();
void set_arrest_camera();
void set_game_over_camera();
void game_over_wreck_smoke();

void slide_text_init(t_slide_text& record, const char* text, int font, int y, float seconds,
                     int active);
void slide_text_start(t_slide_text& record);
// 1 when the slide is complete.
int slide_text_update(t_slide_text& record);
void slide_text_free(t_slide_text& record);
