/*
 * Fills the game's settings globals from ini files and writes race results back after the race.
 * ini_load_all runs the loaders in a fixed order, because later ones use what earlier ones stored:
 * the track count bounds the chosen etappe, and etappe and league together name the best-time
 * keys. The ini library works on one current file, chosen with set_ini_filename, and on one last
 * split line, so helpers that set no file depend on their caller. Bad counts, ranges or lengths
 * end in fatal_error, while a failed write is only logged. ini_save_all stores most results only
 * when g_player_finished is set.
 */
#include "game/gm_settings.h"
#include "game/ai_cops.h"
#include "game/ai_race.h"
#include "game/car_data.h"
#include "game/gm_init.h"
#include "game/plr_state.h"
#include "game/tr_main.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

int g_police = 0, g_traffic_on = 0, g_bonus_countdown = 0, g_invulnerable = 0, g_opponents = 0;
int g_league = 0, g_etappe = 0, g_direction = 0, g_british = 0;
int g_background = 1, g_resize_texture = 0, g_start_chunk = 0, g_visible_chunks = 40;
int g_texture_copy = 0, g_collision_off = 0, g_difficulty = 0, g_fog = 0, g_waitvbl = 0;
int g_filter = 0, g_nr_laps = 1, g_stuur_model = 0, g_dif_mod = 0;
int g_3dsound = 0, g_benzine_prijs = 0, g_demo = 0, g_ai_model = 0, g_traffic_ai_model = 0;
int g_tweak_mode = 0;
int g_gfx_clouds = 0, g_gfx_finish_flag = 0, g_gfx_skidmarks = 0, g_gfx_fade_skmarks = 0;
int g_gfx_particles = 0, g_gfx_part_rain = 0, g_gfx_disable_overlay = 0, g_gfx_overlay_detail = 0;
int g_gfx_gamma = 0, g_gfx_alpha_blending = 0, g_gfx_radar = 0, g_gfx_object_lights = 0;
int g_player_car = 0, g_copland = 0, g_player_race_position = 0, g_player_finished = 0;
int g_upgrade_motor = 0, g_upgrade_tyres = 0, g_upgrade_turbo = 0, g_upgrade_abs = 0;
int g_upgrade_gearbox = 0, g_upgrade_injection = 0;
// These values hold only until load_player_damage overwrites all eight regions; write_player_info
// later stores them as one comma-separated line.
int g_player_damage_mesh[DAMAGE_REGIONS] = {-1, -1, -1, -1, -1, -1, -1, -1};
float g_player_damage_value[DAMAGE_REGIONS] = {};
int g_screen_res = 1, g_8bit_mode = 0, g_hardware_3d = 1;
// write_player_info divides duration by speed to get the checkpoint money, so the start values
// give 5000 / 50 = 100.
int g_checkpoint_speed = 50, g_checkpoint_duration = 5000;

// Only the first g_track_count entries are filled; load_etappe_info keeps g_etappe below that
// count, so it can index this table directly.
t_track_info g_track_info[MAX_TRACKS];
int g_track_count = 1;
t_music_info g_music_info;
char g_wait_screen_names[MAX_TRACKS][WAIT_SCREEN_NAME_SIZE] = {};
int g_lap_record = NO_RECORD, g_race_record = NO_RECORD;
// Only the first g_best_split_count entries belong to the current track and league.
int g_best_split_times[MAX_TIME_CHECKS] = {};
int g_best_split_count = 0;
t_intel_general g_intel_general;
t_violation_limits g_violation_limits;

// Each of the two settings flips the side. Direction 0 with british 0 gives 1, direction 0 with
// british 1 gives 0, and a non-zero direction swaps both results. It is meaningful only after
// load_developer_options, which reads g_british late in the loading order.
int track_driving_side()
{
    return (g_direction == 0) != (g_british == 1) ? 1 : 0;
}

namespace
{
constexpr int k_line_size = 200; // list values: at most 199 characters
constexpr int k_max_car = 10;
constexpr int k_max_position = 6;
constexpr int k_min_visible_chunks = 10;
constexpr int k_max_laps = 999;

// Reads from whichever file set_ini_filename chose last, so the caller must have selected the
// right one.
int read_int(const char* section, const char* key)
{
    return read_ini_value_setting(section, key);
}

// The single-key readers of game.ini [OPTIONS] log their own name first.
int read_logged_option(const char* reader, const char* key)
{
    log_printf("%s\n", reader);
    set_ini_filename("game.ini");
    return read_int("OPTIONS", key);
}

void read_line(const char* section, const char* key, char* line)
{
    read_ini_string_setting(section, key, line, k_line_size);
}

// A failed write is logged and then passed over, so one bad key does not stop the rest of a save.
void put_int(const char* section, const char* key, int value)
{
    if (!write_ini_value_setting(section, key, value))
        log_printf("Could not write [%s] %s\n", section, key);
}

void put_text(const char* section, const char* key, const std::string& text)
{
    if (!write_ini_string_setting(section, key, text.c_str()))
        log_printf("Could not write [%s] %s\n", section, key);
}

// Argument `index` of the last split line, upper-cased, with `suffix`, into a
// field of `size` bytes; a value that does not fit is refused.
bool take_upper(int index, const char* suffix, char* field, int size)
{
    char arg[k_line_size];
    get_ini_argument_string(index, arg, sizeof arg);
    // The >= keeps one byte for the terminator. With ".pcx" as suffix the value may have at most
    // size - 5 characters, which is the maximum that load_track reports for picture names.
    if (std::strlen(arg) + std::strlen(suffix) >= static_cast<std::size_t>(size)) return false;
    // toupper is undefined for negative values other than EOF, so characters above 127 must pass
    // through unsigned char.
    for (char* p = arg; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    std::snprintf(field, size, "%s%s", arg, suffix);
    return true;
}

// Reads one [MAPS] line into g_track_info[i]. The caller must have selected varno.ini and checked
// that i is inside the table.
void load_track(int i)
{
    char key[16], line[k_line_size];
    std::snprintf(key, sizeof key, "%d", i);
    read_line("MAPS", key, line);
    if (!line[0])
        fatal_error("(load_track_info) %s(%d) : No valid ini settings for track %d", SRC_FILE,
                    __LINE__, i);
    // This call also splits the line; the argument getters below read from that split, so no other
    // line may be split before the last of them. Fourteen arguments match the indexes 0 to 13 used
    // here.
    if (get_ini_arguments_online(line) != 14)
        fatal_error("(load_track_info) %s(%d) : Invalid number of arguments for track %d", SRC_FILE,
                    __LINE__, i);
    t_track_info& t = g_track_info[i];
    t.m_circuit = get_ini_argument_value(0);
    if (!take_upper(1, "", t.m_name, TRACK_NAME_SIZE))
        fatal_error("(load_track_info) %s(%d) : Stage name too long for track %d (max. %d)",
                    SRC_FILE, __LINE__, i, TRACK_NAME_SIZE - 1);
    // The pictures start at argument 2 and the title is argument 8, so indexes 2 to 7 are theirs.
    // Changing TRACK_PCX_COUNT means moving every later index and the count of 14.
    for (int p = 0; p < TRACK_PCX_COUNT; ++p)
        if (!take_upper(2 + p, ".pcx", t.m_pcx[p], TRACK_NAME_SIZE))
            fatal_error("(load_track_info) %s(%d) : Picture name %d too long for track %d (max. "
                        "%d)",
                        SRC_FILE, __LINE__, p + 1, i, TRACK_NAME_SIZE - 5);
    if (!take_upper(8, "", t.m_title, TRACK_TITLE_SIZE))
        fatal_error("(load_track_info) %s(%d) : Display name too long for track %d (max. %d)",
                    SRC_FILE, __LINE__, i, TRACK_TITLE_SIZE - 1);
    t.m_byte_value = static_cast<unsigned char>(get_ini_argument_value(9));
    t.m_track_time = get_ini_argument_value(10);
    for (int c = 0; c < 3; ++c)
        t.m_ambient[c] = static_cast<short>(get_ini_argument_value(11 + c));
}

// Argument `index` of the last split line as a damage value. The values are
// written with "%f" and mostly lie below 1, so reading only the integer part
// would bring every region back at 0 and the next hit would undo a saved dent.
float argument_float(int index)
{
    char arg[k_line_size];
    get_ini_argument_string(index, arg, sizeof arg);
    const char* p = arg;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+') ++p;
    float v = 0;
    // from_chars ignores the locale, so the decimal sign is a point on every system: "0.060000"
    // gives 0.06. Text that is no number, or one out of range for a float, gives 0. It does accept
    // "nan" and "inf", which is why callers still run damage_value_ok on the result.
    const auto r = std::from_chars(p, arg + std::strlen(arg), v);
    return r.ec == std::errc{} ? v : 0.0f;
}

// A damage value the race can add to and turn into a mesh-damage level:
// from none up to far beyond the worst dent (each hit adds at most 0.06).
// NaN, infinities and huge values would overflow that level's conversion.
constexpr float k_max_damage_value = 1.0e6f;

bool damage_value_ok(float v)
{
    // A comparison with NaN is false, so NaN fails the first test without a check of its own;
    // infinity fails the second.
    return v >= 0 && v <= k_max_damage_value;
}

// A line of exactly eight values, or the fatal texts of the caller.
void split_eight(const char* line, const char* empty_text, const char* count_text, int who)
{
    // The player's texts have no place for `who`, so it is passed as 0 and goes unused there; the
    // racer texts print it as the racer number. The reported line number is the one in this
    // helper, so the function name inside the text tells which loader failed.
    if (!line[0]) fatal_error(empty_text, SRC_FILE, __LINE__, who);
    if (get_ini_arguments_online(line) != DAMAGE_REGIONS)
        fatal_error(count_text, SRC_FILE, __LINE__, who);
}

// Expects game.ini to be selected already by load_player_info. Both arrays are read in region
// order, the same order in which write_player_info stores them.
void load_player_damage()
{
    char line[k_line_size];
    const char* empty = "(load_player_info) %s(%d) : No valid ini settings for damage";
    const char* count = "(load_player_info) %s(%d) : Invalid number of arguments for player damage";
    read_line("PLAYER", "DAMAGE_MESH", line);
    log_printf("Buffer read: %s.\n", line);
    split_eight(line, empty, count, 0);
    for (int r = 0; r < DAMAGE_REGIONS; ++r)
    {
        g_player_damage_mesh[r] = get_ini_argument_value(r);
        log_printf("Region %d: value %d.\n", r, g_player_damage_mesh[r]);
    }
    // The mesh line must be fully consumed before this point, because splitting the next line
    // replaces its arguments.
    read_line("PLAYER", "DAMAGE_VALUE", line);
    log_printf("Buffer read: %s.\n", line);
    split_eight(line, empty, count, 0);
    for (int r = 0; r < DAMAGE_REGIONS; ++r)
    {
        g_player_damage_value[r] = argument_float(r);
        // The check comes before the race can use the value, so a damaged or hand-edited file
        // stops the game here and not later in the mesh-level conversion.
        if (!damage_value_ok(g_player_damage_value[r]))
            fatal_error("(load_player_info) %s(%d) : Invalid DAMAGE_VALUE %g for region %d "
                        "(allowed 0 to %g)",
                        SRC_FILE, __LINE__, static_cast<double>(g_player_damage_value[r]), r,
                        static_cast<double>(k_max_damage_value));
        log_printf("Region %d: value %f.\n", r, g_player_damage_value[r]);
    }
}

// Reads three lines per racer: "<i>" with three whole numbers, "DAM<i>" with eight whole numbers
// and "VAL<i>" with eight damage values. Racer 1 uses the keys 1, DAM1 and VAL1. write_racer_info
// writes the same three forms, so any change of layout has to be made in both.
void load_racer(int i)
{
    const char* empty = "(load_racer_info) %s(%d) : No valid ini settings for racer %d";
    const char* count = "(load_racer_info) %s(%d) : Invalid number of arguments for racer %d";
    char key[16], line[k_line_size];
    t_racer_info& r = g_racers[i];

    std::snprintf(key, sizeof key, "%d", i);
    read_line("RACERS", key, line);
    if (!line[0]) fatal_error(empty, SRC_FILE, __LINE__, i);
    if (get_ini_arguments_online(line) != 3) fatal_error(count, SRC_FILE, __LINE__, i);
    r.m_first_value = get_ini_argument_value(0);
    r.m_position = get_ini_argument_value(1);
    r.m_finish_time = get_ini_argument_value(2);

    std::snprintf(key, sizeof key, "DAM%d", i);
    read_line("RACERS", key, line);
    split_eight(line, empty, count, i);
    for (int d = 0; d < DAMAGE_REGIONS; ++d)
        r.m_dam[d] = get_ini_argument_value(d);

    std::snprintf(key, sizeof key, "VAL%d", i);
    read_line("RACERS", key, line);
    split_eight(line, empty, count, i);
    for (int d = 0; d < DAMAGE_REGIONS; ++d)
    {
        r.m_val[d] = argument_float(d);
        // key still holds "VAL<i>" here, so the message names the exact ini entry to correct.
        if (!damage_value_ok(r.m_val[d]))
            fatal_error("(load_racer_info) %s(%d) : Invalid %s %g for region %d (allowed 0 to %g)",
                        SRC_FILE, __LINE__, key, static_cast<double>(r.m_val[d]), d,
                        static_cast<double>(k_max_damage_value));
    }
}

// Step 9 of the reading order: options, upgrades and the lap count.
void load_race_options()
{
    set_ini_filename("game.ini");
    g_texture_copy = read_int("OPTIONS", "texturecopy");
    g_collision_off = read_int("OPTIONS", "collisionoff");
    g_upgrade_motor = read_int("PLAYER", "motor");
    g_upgrade_tyres = read_int("PLAYER", "banden");
    g_upgrade_turbo = read_int("PLAYER", "turbo");
    g_upgrade_abs = read_int("PLAYER", "abs");
    g_upgrade_gearbox = read_int("PLAYER", "versnellingsbak");
    g_upgrade_injection = read_int("PLAYER", "injectie");
    g_difficulty = read_int("OPTIONS", "difficulty");
    g_fog = read_int("OPTIONS", "FOG");
    g_waitvbl = read_int("OPTIONS", "WAITVBL");
    g_filter = read_int("OPTIONS", "filter");
    g_nr_laps = read_int("OPTIONS", "NRLAPS");
    // The range is tested before the circuit rule below, so a bad NRLAPS is fatal even on a track
    // that would be set to one lap anyway.
    if (g_nr_laps < 1 || g_nr_laps > k_max_laps)
        fatal_error("%s (%d) Incorrect value for nr of laps!\nValue %d", SRC_FILE, __LINE__,
                    g_nr_laps);
    // A track whose m_circuit is 0 is driven once, whatever NRLAPS says. This needs both
    // load_track_info and load_etappe_info to have run.
    if (g_track_info[g_etappe].m_circuit == 0) g_nr_laps = 1;
}

void load_developer_options()
{
    set_ini_filename("game.ini");
    g_stuur_model = read_int("OPTIONS", "stuur_model");
    g_ai_model = read_int("OPTIONS", "ai_model");
    g_traffic_ai_model = read_int("OPTIONS", "traffic_ai_model");
    g_dif_mod = read_int("OPTIONS", "dif_mod");
    g_demo = read_int("OPTIONS", "demo");
    // tweak_mode lives in another file, so game.ini has to be selected again before british is
    // read.
    set_ini_filename("varno.ini");
    g_tweak_mode = read_int("helpdesk", "tweak_mode");
    set_ini_filename("game.ini");
    g_british = read_int("ETAPPE", "british");
}

std::string eight_ints(const int* v)
{
    return format_string("%d,%d,%d,%d,%d,%d,%d,%d", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

// "%f" text, although the readers take only the integer part: stored files rely on it.
std::string eight_floats(const float* v)
{
    return format_string("%f,%f,%f,%f,%f,%f,%f,%f", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

// n for a key "lap_<n>_time" (any case), else -1.
int lap_key_number(const std::string& key)
{
    const std::size_t head = 4, tail = 5; // "lap_" and "_time"
    // The length test comes first so that the tail pointer stays inside the key and at least one
    // character is left for the number: "lap__time" has nine characters and gives -1.
    if (key.size() <= head + tail || strncasecmp(key.c_str(), "lap_", head) != 0 ||
        strcasecmp(key.c_str() + key.size() - tail, "_time") != 0)
        return -1;
    // For "lap_12_time" the loop sees only "12": n becomes 1, then 1 * 10 + 2 = 12.
    int n = 0;
    for (std::size_t i = head; i < key.size() - tail; ++i)
    {
        // Testing n before each further digit stops a long run of digits before the multiplication
        // can overflow; such a key counts as no lap key.
        if (key[i] < '0' || key[i] > '9' || n > MAX_LAP_TIMES) return -1;
        n = n * 10 + (key[i] - '0');
    }
    return n;
}

// Stores the laps of this race and removes lap keys with higher numbers. After three laps,
// lap_4_time from an earlier race is deleted while lap_1_time to lap_3_time are overwritten.
// GAME.INI must already be selected.
void write_lap_times()
{
    char key[24];
    // Clamped at both ends because the loop indexes g_lap_times with it; lapcount gets the clamped
    // value too, so it matches the keys written.
    int laps = g_laps_done < 0 ? 0 : g_laps_done > MAX_LAP_TIMES ? MAX_LAP_TIMES : g_laps_done;
    for (int i = 1; i <= laps; ++i)
    {
        std::snprintf(key, sizeof key, "lap_%d_time", i);
        put_int("PLAYER", key, g_lap_times[i - 1]);
    }
    put_int("PLAYER", "lapcount", laps);
    // Lap times of a longer earlier race would read as this race's.
    for (const std::string& k : list_ini_keys("PLAYER"))
        if (lap_key_number(k) > laps) delete_ini_setting("PLAYER", k.c_str());
}
} // namespace

// Clears the stored flag only; g_player_finished is untouched. The file then says "not finished"
// until write_player_info stores the flag again.
void reset_player_finished()
{
    set_ini_filename("GAME.INI");
    put_int("PLAYER", "finished", 0);
}

// The values are stored as read, without a range check, so code using them must cope with any
// integer.
void load_gfx_options()
{
    set_ini_filename("game.ini");
    const char* s = "GFX OPTIONS";
    g_gfx_clouds = read_int(s, "clouds");
    g_gfx_finish_flag = read_int(s, "finish_flag");
    g_gfx_skidmarks = read_int(s, "skidmarks");
    g_gfx_fade_skmarks = read_int(s, "fade_skmarks");
    g_gfx_particles = read_int(s, "particles");
    g_gfx_part_rain = read_int(s, "part_rain");
    g_gfx_disable_overlay = read_int(s, "disable_overlay");
    g_gfx_overlay_detail = read_int(s, "overlay_detail");
    g_gfx_gamma = read_int(s, "gamma");
    g_gfx_alpha_blending = read_int(s, "alpha_blending");
    g_gfx_radar = read_int(s, "radar");
    g_gfx_object_lights = read_int(s, "object_lights");
}

// The order is a requirement. g_opponents must be known before load_player_info, which zeroes the
// race position without opponents; the tracks come before the etappe, and the etappe before the
// lap count and best times.
void ini_load_all()
{
    set_ini_filename("game.ini");
    g_police = read_int("Options", "Police");
    g_traffic_on = read_int("Options", "traffic");
    g_bonus_countdown = read_int("Options", "BonusCountDown");
    g_invulnerable = read_int("Options", "Invulnerable");
    g_opponents = read_int("Options", "opponents");
    // Needed early: the league is part of every best-time key and is passed to vehicle_data_load
    // at the end.
    g_league = read_int("league", "league");
    load_track_info();
    load_player_info();
    load_etappe_info();
    load_music_info();
    set_game_background_onoff();
    set_resize_texture_onoff();
    set_starting_chunk();
    set_visible_chunks();
    set_3dsound_onoff();
    set_benzine_prijs();
    load_racer_info();
    load_race_options();
    load_best_times();
    load_wait_screen_names();
    load_gfx_options();
    load_developer_options();
    load_intel_info();
    ai_cops_read_cop_names();
    vehicle_data_load(g_vehicle_data, "car_cfg.ini", g_league);
}

void load_track_info()
{
    log_printf("load_track_info\n");
    set_ini_filename("varno.ini");
    g_track_count = read_int("MAPS", "COUNT");
    // This bound keeps load_track inside g_track_info, and load_wait_screen_names inside its own
    // table of the same length.
    if (g_track_count < 1 || g_track_count > MAX_TRACKS)
        fatal_error("(load_track_info) %s(%d) : Invalid nmb of tracks %d", SRC_FILE, __LINE__,
                    g_track_count);
    for (int i = 0; i < g_track_count; ++i)
        load_track(i);
}

void load_player_info()
{
    log_printf("Entry load_player_info\n");
    set_ini_filename("game.ini");
    set_money(0);
    set_radar_bonus(0);
    set_checkpoint_money(0);
    log_printf("set_game_playercar\n");
    g_player_car = read_int("PLAYER", "CAR");
    if (g_player_car < 0 || g_player_car > k_max_car)
        fatal_error("(set_player_info) %s(%d) : Invalid car %d", SRC_FILE, __LINE__, g_player_car);
    g_copland = read_int("PLAYER", "copland");
    g_player_race_position = read_int("PLAYER", "position");
    // A position outside 0 to 6 is corrected silently, unlike the car number above, which is
    // fatal.
    clamp_int(&g_player_race_position, 0, k_max_position);
    if (!g_opponents) g_player_race_position = 0;
    set_damage(read_int("PLAYER", "DAMAGE"));
    load_player_damage();
}

void load_etappe_info()
{
    log_printf("set_game_etappe\n");
    set_ini_filename("game.ini");
    g_etappe = read_int("ETAPPE", "ETAPPE");
    // The limit is the count just loaded from varno.ini, so with five tracks the valid numbers are
    // 0 to 4.
    if (g_etappe < 0 || g_etappe >= g_track_count)
        fatal_error("(load_etappe_info) %s(%d) : Invalid etappe %d", SRC_FILE, __LINE__, g_etappe);
    g_direction = read_int("ETAPPE", "DIRECTION");
}

void load_music_info()
{
    log_printf("load_music_info\n");
    set_ini_filename("varno.ini");
    t_music_info& m = g_music_info;
    m.m_count = read_int("MUSIC", "COUNT");
    if (m.m_count < 1 || m.m_count > MAX_MUSICS)
        fatal_error("(load_music_info) %s(%d) : Invalid nmb of musics %d", SRC_FILE, __LINE__,
                    m.m_count);
    for (int i = 0; i < m.m_count; ++i)
    {
        char key[16], line[50];
        std::snprintf(key, sizeof key, "%d", i);
        read_ini_string_setting("MUSIC", key, line, sizeof line);
        if (!line[0])
            fatal_error("(load_music_info) %s(%d) : No valid ini settings for music %d", SRC_FILE,
                        __LINE__, i);
        // A name that is too long is cut to fit, not refused as track names are; the terminator is
        // added after the copy.
        std::size_t n = std::min(std::strlen(line), static_cast<std::size_t>(MUSIC_NAME_SIZE - 1));
        std::memcpy(m.m_names[i], line, n);
        m.m_names[i][n] = 0;
    }
    // Each run plays the next tune of the list.
    m.m_index = read_int("MUSIC", "LAST") + 1;
    // Wraps round at the end of the list: with three tunes, LAST 2 becomes 3 and then 0. It also
    // catches a negative LAST and one left from a longer list.
    if (m.m_index < 0 || m.m_index >= m.m_count) m.m_index = 0;
    // Saved at once and not with the race results, so the tune advances even when no race is
    // finished.
    put_int("MUSIC", "LAST", m.m_index);
}

void set_game_background_onoff()
{
    g_background = read_logged_option("set_game_background_onoff", "BACKGROUND");
}

void set_resize_texture_onoff()
{
    g_resize_texture = read_logged_option("set_resize_texture_onoff", "RESIZETEXTURE");
}

void set_starting_chunk()
{
    g_start_chunk = read_logged_option("set_starting_chunk", "STARTCHUNK");
}

void set_visible_chunks()
{
    g_visible_chunks = read_logged_option("set_visible_chunks", "VISIBLECHUNKS");
    // Only the lower end is limited: 4 becomes 10, while a large value is kept as it is.
    if (g_visible_chunks < k_min_visible_chunks) g_visible_chunks = k_min_visible_chunks;
}

void set_3dsound_onoff()
{
    g_3dsound = read_logged_option("set_3dsound_onoff", "3DSOUND");
}

void set_benzine_prijs()
{
    g_benzine_prijs = read_logged_option("set_benzine_prijs", "BENZINEPRIJS");
}

void load_racer_info()
{
    set_ini_filename("game.ini");
    int count = read_int("RACERS", "COUNT");
    // The stored count is only compared with RACER_COUNT and never used as a loop limit, so the
    // fixed racer table cannot be overrun by the file.
    if (count != RACER_COUNT)
        fatal_error("(load_racer_info) %s(%d) : Invalid nmb of racers %d (3)", SRC_FILE, __LINE__,
                    count);
    for (int i = 0; i < RACER_COUNT; ++i)
        load_racer(i);
}

namespace
{
// The keys of the best times of this track and league, one form for the
// reader and the writer.
struct t_best_time_key
{
    // An array cannot be returned by value, but a struct holding one can. The temporary lives
    // until the end of the full expression, so .text may be passed straight into a read or write
    // call but must not be kept as a pointer.
    char text[48];
};
t_best_time_key best_time_key(const char* what)
{
    t_best_time_key k;
    // For LAP_RECORD on etappe 4 in league 1 the key is "LAP_RECORD_E4_L1".
    std::snprintf(k.text, sizeof k.text, "%s_E%d_L%d", what, g_etappe, g_league);
    return k;
}
t_best_time_key split_time_key(int check)
{
    t_best_time_key k;
    // The checkpoint number stands between etappe and league, counted from 0:
    // "TIME_CHECK_E4_C0_L1" is the first split.
    std::snprintf(k.text, sizeof k.text, "TIME_CHECK_E%d_C%d_L%d", g_etappe, check, g_league);
    return k;
}
} // namespace

void load_best_times()
{
    set_ini_filename("game.ini");
    g_lap_record = read_int("BEST TIMES", best_time_key("LAP_RECORD").text);
    // A stored 0 means that no time has been set; NO_RECORD takes its place so that 0 is not taken
    // for an unbeatable time.
    if (g_lap_record == 0) g_lap_record = NO_RECORD;
    g_race_record = read_int("BEST TIMES", best_time_key("RACE_RECORD").text);
    if (g_race_record == 0) g_race_record = NO_RECORD;
    int n = read_int("BEST TIMES", best_time_key("TIME_CHECK_COUNT").text);
    if (n < 0 || n > MAX_TIME_CHECKS)
        fatal_error("%s (%d) Incorrect nr of time checks! Time checks: %d", SRC_FILE, __LINE__, n);
    for (int c = 0; c < n; ++c)
    {
        g_best_split_times[c] = read_int("BEST TIMES", split_time_key(c).text);
        // Every split up to the stored count must have a value. write_best_times keeps to this by
        // never writing a split below 1.
        if (g_best_split_times[c] == 0)
            fatal_error("%s (%d) Value not found for checkpoint! Track: %d, Checkpoint: %d",
                        SRC_FILE, __LINE__, g_etappe, c);
    }
    // Set only after all splits are read and checked, so the count never covers entries that were
    // not loaded.
    g_best_split_count = n;
}

void load_wait_screen_names()
{
    if (g_screen_res != 0 && g_screen_res != 1)
        fatal_error("%s (%d) Unknown resolution! \n Resolution was %d", SRC_FILE, __LINE__,
                    g_screen_res);
    set_ini_filename("varno.ini");
    const char* section = g_8bit_mode ? "wait_lo" : "wait_hi";
    for (int i = 0; i < g_track_count; ++i)
    {
        char key[16], line[k_line_size];
        std::snprintf(key, sizeof key, "%d", i);
        read_line(section, key, line);
        if (!line[0])
            fatal_error("%s (%d) No fname found for PCX! \n Etappe:%d Resolution: %d", SRC_FILE,
                        __LINE__, i, g_screen_res);
        int length = static_cast<int>(std::strlen(line));
        // The length must stay below the field size because the copy below takes length + 1 bytes,
        // terminator included.
        if (length >= WAIT_SCREEN_NAME_SIZE)
            fatal_error("%s (%d) Filename too long in ini-file! Length: %d", SRC_FILE, __LINE__,
                        length);
        std::memcpy(g_wait_screen_names[i], line, length + 1);
    }
}

namespace
{
// A speed limit of INTEL.INI [VIOLATIONS], which holds 4 x m/s, read
// unsigned. The police drive at the limit of their road, so a limit beyond
// the top speed of the drive tables (a hand-written -1 or 5000 meant "no
// limit") is that top speed: no car goes faster, and no speed derived from
// it overflows.
float speed_limit(const char* key)
{
    constexpr unsigned k_max_limit = 2000; // 500 m/s
    // The conversion turns -1 into 4294967295, which the minimum then brings down to 2000, giving
    // 500 m/s. A normal entry of 54 gives 13.5 m/s.
    const unsigned value = static_cast<unsigned>(read_int("VIOLATIONS", key));
    return static_cast<float>(std::min(value, k_max_limit)) * 0.25f;
}
} // namespace

void load_intel_info()
{
    set_ini_filename("INTEL.INI");
    // Passing through unsigned means a negative entry becomes a very large positive float, not a
    // negative one.
    auto as_float = [](const char* section, const char* key)
    { return static_cast<float>(static_cast<unsigned>(read_int(section, key))); };
    t_intel_general& g = g_intel_general;
    g.m_stop_speed = as_float("GENERAL", "StopSpeed");
    g.m_chase_time_easy = as_float("GENERAL", "ChaseTimeEasy");
    g.m_chase_time_hard = as_float("GENERAL", "ChaseTimeHard");
    g.m_give_up_dist = read_int("GENERAL", "GiveUpDist");
    g.m_cops_per_player_easy = read_int("GENERAL", "CopsPerPlayerEasy");
    g.m_cops_per_player_hard = read_int("GENERAL", "CopsPerPlayerHard");
    g.m_cops_per_racer = read_int("GENERAL", "CopsPerRacer");
    t_violation_limits& v = g_violation_limits;
    v.m_max_speed60 = speed_limit("MaxSpeed60");
    v.m_max_speed80 = speed_limit("MaxSpeed80");
    v.m_max_speed120 = speed_limit("MaxSpeed120");
    v.m_no_max_speed = speed_limit("NoMaxSpeed");
}

// The racers and best times are written only for a finished race, and each writer makes that test
// itself.
void ini_save_all()
{
    write_player_info();
    write_racer_info();
    write_best_times();
}

void write_player_info()
{
    log_printf("Entry write_player_info\n");
    set_ini_filename("GAME.INI");
    // The flag and the lap times are stored even for an unfinished race; everything after the
    // return below keeps its earlier value in the file then.
    put_int("PLAYER", "finished", g_player_finished);
    write_lap_times();
    // The test prevents a division by zero; with a speed of 0 or less the checkpoint money keeps
    // the value it had.
    if (g_checkpoint_speed > 0) set_checkpoint_money(g_checkpoint_duration / g_checkpoint_speed);
    if (!g_player_finished) return;
    put_int("PLAYER", "money", get_money());
    put_int("PLAYER", "radarbonus", get_radar_bonus());
    put_int("PLAYER", "checkpoint_money", get_checkpoint_money());
    put_int("PLAYER", "damage", get_damage());
    put_int("PLAYER", "tracktime", g_player_track_time);
    put_int("PLAYER", "position", g_player_race_position);
    put_text("PLAYER", "DAMAGE_MESH", eight_ints(g_player_damage_mesh));
    put_text("PLAYER", "DAMAGE_VALUE", eight_floats(g_player_damage_value));
}

void write_racer_info()
{
    if (!g_opponents || !g_player_finished) return;
    // Has to come before the writing loop, which stores the racers' state as it stands after this
    // call.
    finish_racers();
    set_ini_filename("GAME.INI");
    char key[16];
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        const t_racer_info& r = g_racers[i];
        std::snprintf(key, sizeof key, "%d", i);
        put_text("RACERS", key,
                 format_string("%d,%d,%d", r.m_first_value, r.m_position, r.m_finish_time));
        std::snprintf(key, sizeof key, "DAM%d", i);
        put_text("RACERS", key, eight_ints(r.m_dam));
        std::snprintf(key, sizeof key, "VAL%d", i);
        put_text("RACERS", key, eight_floats(r.m_val));
    }
}

void write_best_times()
{
    if (!g_player_finished) return;
    set_ini_filename("GAME.INI");
    put_int("BEST TIMES", best_time_key("LAP_RECORD").text, g_lap_record);
    put_int("BEST TIMES", best_time_key("RACE_RECORD").text, g_race_record);
    // The count of the splits actually held, so the next start finds every one of them.
    int n = g_best_split_count;
    // load_best_times treats a count outside this range as fatal, so an invalid one is stored as 0
    // to keep the next start working.
    if (n < 0 || n > MAX_TIME_CHECKS) n = 0;
    put_int("BEST TIMES", best_time_key("TIME_CHECK_COUNT").text, n);
    for (int c = 0; c < n; ++c)
    {
        // 0 reads as "no value": a split is at least 1 ms.
        put_int("BEST TIMES", split_time_key(c).text,
                g_best_split_times[c] > 0 ? g_best_split_times[c] : 1);
    }
}
