// The player state: damage, turbo, money and bonuses with clamped setters,
// the player's race clock, the start-of-race reset and the prize money.
#pragma once

extern int g_player_damage;           // 0..100
extern int g_player_turbo;            // 0..100
extern int g_player_money;            // 0..999999
extern int g_player_radar_bonus;      // 0..30
extern int g_player_checkpoint_money; // 0..999999
extern int g_player_track_time;       // ms, stored at the finish
extern int g_player_distance;         // chunks since the start

void clamp_int(int* value, int low, int high);
void reset_player_state();

int get_damage();
void set_damage(int n);
void add_damage(int n);
void reduce_damage(int n);

int get_turbo();
void set_turbo(int n);
void add_turbo(int n);
void reset_turbo();
void refill_turbo();

int get_money();
void set_money(int n);
void add_money(int n);

int get_radar_bonus();
void set_radar_bonus(int n);
int get_checkpoint_money();
void set_checkpoint_money(int n);

int get_prize_money();

void init_race_clock();
void start_race_clock();
void stop_race_clock();
