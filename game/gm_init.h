// The game start-up sequence: every game module brought up in one fixed,
// logged order, and the game's own pieces of it.
#pragma once
#include <string>

// The hardware device's triangle blend capability bits (alpha-blending check).
extern unsigned g_alpha_src_blend_caps, g_alpha_dst_blend_caps;
// Start values of the traffic limits; the track's traffic settings replace them.
extern int g_max_traffic_right, g_max_traffic_left;

void init_game();
void set_game_display();
void init_3d_library();
int check_alpha_blending(); // 1 when the hardware device can blend
void log_blend_caps();
void init_alpha_blending();
void load_anim_config();
void set_game_input();
void set_game_render_states();
void init_etappe_timer();
void init_color_key_bufferscreen();
void init_game_info();

// printf formatting (in the "C" locale) into an owned string; a text longer
// than 1023 characters is cut there.
std::string format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
