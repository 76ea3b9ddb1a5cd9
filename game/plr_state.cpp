/*
 * Keeps the player's damage, turbo, money and bonuses in plain globals whose setters store a value
 * and then clamp it. The add, reduce and refill functions go through those setters, so the ranges
 * hold as long as other code does not write the globals directly. The race clock is one game
 * timer, set up by the reset and read into the track time when stopped.
 */
#include "game/plr_state.h"
#include "engine/obj_main.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/plr_car.h"
#include "game/winmain.h"
#include "libraries/dxdraw/msg.h"

int g_player_damage = 0;
int g_player_turbo = 0;
int g_player_money = 0;
int g_player_radar_bonus = 0;
int g_player_checkpoint_money = 0;
int g_player_track_time = 0;
int g_player_distance = 0;

namespace
{
constexpr int k_race_clock = 3;
constexpr int k_race_clock_limit = 0xFFFFFFF;
// Indexed by the zero-based finishing position; only the first three places earn a prize here.
constexpr int k_prize_table[7] = {55000, 35000, 15000, 0, 0, 0, 0};
} // namespace

void clamp_int(int* value, int low, int high)
{
    if (*value < low) *value = low;
    if (*value > high) *value = high;
}

void reset_player_state()
{
    reset_turbo();
    init_race_clock();
    g_player_distance = 0;
    // The starting position must not fire a road trigger.
    if (g_player_object >= 0)
        main_objects[g_player_object].m_previous_chunk = main_objects[g_player_object].m_chunk;
}

int get_damage()
{
    return g_player_damage;
}
void set_damage(int n)
{
    g_player_damage = n;
    clamp_int(&g_player_damage, 0, 100);
}
void add_damage(int n)
{
    // Damage counts only in game state 0 and without invulnerability; set_damage and reduce_damage
    // skip this test.
    if (g_game_state != 0 || g_invulnerable != 0) return;
    set_damage(g_player_damage + n);
}
void reduce_damage(int n)
{
    set_damage(g_player_damage - n);
}

int get_turbo()
{
    return g_player_turbo;
}
void set_turbo(int n)
{
    g_player_turbo = n;
    clamp_int(&g_player_turbo, 0, 100);
}
void add_turbo(int n)
{
    set_turbo(g_player_turbo + n);
}
void reset_turbo()
{
    // Without the upgrade this empties the turbo, while refill_turbo leaves it as it is.
    set_turbo(g_upgrade_turbo ? 100 : 0);
}
void refill_turbo()
{
    if (g_upgrade_turbo) set_turbo(100);
}

int get_money()
{
    return g_player_money;
}
void set_money(int n)
{
    g_player_money = n;
    clamp_int(&g_player_money, 0, 999999);
}
void add_money(int n)
{
    // A negative n takes money away but stops at 0: with 300 left, -500 leaves 0, not a debt.
    set_money(g_player_money + n);
}

int get_radar_bonus()
{
    return g_player_radar_bonus;
}
void set_radar_bonus(int n)
{
    g_player_radar_bonus = n;
    clamp_int(&g_player_radar_bonus, 0, 30);
}
int get_checkpoint_money()
{
    return g_player_checkpoint_money;
}
void set_checkpoint_money(int n)
{
    g_player_checkpoint_money = n;
    clamp_int(&g_player_checkpoint_money, 0, 999999);
}

int get_prize_money()
{
    const int pos = g_player_race_position;
    if (pos < 0 || pos > 6)
        fatal_error("%s (%d) Illegal index player position! \n Index was: %d", SRC_FILE, __LINE__,
                    pos);
    // Seventh place on difficulty 0 gets a flat 5000, returned before the last-track factor can
    // apply.
    if (pos == 6 && g_difficulty == 0) return 5000;
    int prize = k_prize_table[pos];
    // The last track pays four times the table, so a win there gives 220000.
    if (g_etappe == g_track_count - 1) prize *= 4;
    return prize;
}

void init_race_clock()
{
    gm_init_timer(k_race_clock, k_race_clock_limit, 0);
}
void start_race_clock()
{
    gm_start_timer(k_race_clock);
}
void stop_race_clock()
{
    // The stored time stays until the next stop; reset_player_state does not clear it.
    g_player_track_time = gm_get_timer(k_race_clock);
    gm_pause_timer(k_race_clock);
}
