// Game actions: 13 slots of start, poll and end functions, polled once a
// frame in slot order; and the sequences that open and close the race.
#pragma once
#include "platform/surface/surface.h"

constexpr int GAME_ACTION_COUNT = 13;

// Action ids.
constexpr int GA_SPEED_CAMERA_FLASH = 0;
constexpr int GA_COUNT_DOWN = 1;
constexpr int GA_RACE_START = 2;
constexpr int GA_FINISH = 4;
constexpr int GA_CAMERA_HOLD = 9;
constexpr int GA_ARREST = 11;
constexpr int GA_GAME_OVER = 12;

using ga_start_fn = void (*)();
using ga_poll_fn = int (*)(); // non-zero = finished
using ga_end_fn = void (*)();

struct t_game_action
{
    ga_start_fn m_start;
    ga_poll_fn m_poll;
    ga_end_fn m_end;
    int m_free;
};

extern t_game_action g_game_actions[GAME_ACTION_COUNT];
extern int g_finish_timestamp; // tick of the first finish poll, -1 before
extern int g_finish_flag_shown;
extern plat::PaletteEntry g_flash_saved_palette[256];
extern int g_flash_frames;

void init_game_actions();
void exit_game_actions();
void start_game_action(int id, ga_start_fn start, ga_poll_fn poll, ga_end_fn end);
void handle_game_actions();
void end_game_action(int id);
int check_game_action_index(const char* file, int line, int id);
int game_action_busy(int id);

void start_race_sequence();
int race_start_poll();
int find_start_flyby_path();

// The sequences' functions, for the callers that start them.
void countdown_start();
int countdown_poll();
void countdown_end();
void finish_start();
int finish_poll();
void finish_end();
void flash_start();
int flash_poll();
void flash_end();
