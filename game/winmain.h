// Program entry, main loop and game states: one run is one race.
#pragma once

// Race flags.
extern int g_game_running;     // the main loop runs while non-zero
extern int g_game_state;       // written only by set_game_state
extern int g_pause_request;    // 0 none, 1 pause, 2 quit question
extern int g_frame_count;      // race frames handled
extern int g_event_overlay;    // 1 while a finish, arrest or game-over sequence owns the screen
extern int g_player_input_on;  // 1 while the player's controls are read
extern int g_player_car_free;  // 0 holds the player's car still
extern int g_game_over_reason; // -1 until set, 0 wrecked, 2 third arrest
extern long g_timing_start_clock;
extern int g_timing_frames;
extern int g_screenshot_count;
extern float g_fov_factor;
extern int g_debug_camera_target;

// Game states.
constexpr int GS_RACING = 0;
constexpr int GS_RACE_START = 1;
constexpr int GS_OVERLAY_OFF = 2;
constexpr int GS_FINISH = 3;
constexpr int GS_RACE_OVER = 4;
constexpr int GS_GAME_OVER = 6;
constexpr int GS_ARRESTED = 8;

int WinMain(void* instance, void* prev_instance, char* command_line, int show_command);
void init_main(void* instance, int show_command);
void exit_main();
void exit_game();
void release_anim_config();
int my_handle_win_msg();
void save_level_screenshot();
void start_game();
void set_game_state(int state);
void apply_damage_levels();
void check_player_damage();
void handle_game();
void render_game();
void check_game_keys();
void update_game_screen();
int first_visible_chunk(int lead);
void adapt_visible_chunks();
void handle_pause_menu();
void start_framecount_timing();
void handle_framecount_timing();
void exit_framecount_timing();
