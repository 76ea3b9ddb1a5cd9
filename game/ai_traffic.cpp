#include "game/ai_traffic.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <cstdio>
#include <cstring>

t_traffic_type g_traffic_types[TRAFFIC_TYPE_COUNT];
t_traffic_entry g_traffic_table[TRAFFIC_TABLE_SIZE];
int g_traffic_count = 0, g_traffic_random = 0;
int g_traffic_cars_added = 0;
int g_traffic_horn_source = -1;

namespace
{
constexpr int k_line_size = 256;      // a type's line: 255 characters
constexpr int k_intel_name_size = 31; // the track's intel file name buffer

struct t_keyword
{
    const char* word;
    int value;
};
constexpr t_keyword k_keywords[] = {
    {"TOO_SLOW", TRF_TOO_SLOW},
    {"TOO_FAST", TRF_TOO_FAST},
    {"SPEED_FREAK", TRF_SPEED_FREAK},
    {"GRANNY", TRF_GRANNY},
    {"SLOPPY", TRF_SLOPPY},
    {"BLIND", TRF_BLIND},
    {"LEFT", TRF_LEFT},
    {"RIGHT", TRF_RIGHT},
    {"DRUNK", TRF_DRUNK},
    {"RED_LIGHT", TRF_RED_LIGHT},
    {"VLUCHTSTROOK", TRF_VLUCHTSTROOK},
};

// Case counts; a word that is no keyword adds nothing.
int keyword_value(const char* word)
{
    for (const t_keyword& k : k_keywords)
        if (std::strcmp(word, k.word) == 0) return k.value;
    return 0;
}

void select_track_intel_file()
{
    set_ini_filename("INTEL.INI");
    char key[16];
    std::snprintf(key, sizeof key, "%d", g_etappe);
    char name[k_intel_name_size];
    read_ini_string_setting("AI BEHAVIOR", key, name, sizeof name);
    set_ini_filename(name);
}

void load_traffic_type(int i)
{
    char key[16], line[k_line_size];
    std::snprintf(key, sizeof key, "%d", i);
    read_ini_string_setting("TRAFFIC TYPES", key, line, sizeof line);
    const int n = get_ini_arguments_online(line);
    if (n < 2)
        fatal_error("(%s):%d Not enough parameters used to describe traffic type", SRC_FILE,
                    __LINE__);
    t_traffic_type& t = g_traffic_types[i];
    t.m_flags = 1;
    char word[INI_MAX_ARGUMENT_LENGTH + 1];
    for (int a = 0; a < n - 2; ++a)
    {
        get_ini_argument_string(a, word, sizeof word);
        t.m_flags += keyword_value(word);
    }
    get_ini_argument_string(n - 2, word, sizeof word);
    const int length = static_cast<int>(std::strlen(word));
    if (length < 1 || length >= TRAFFIC_NAME_SIZE)
        fatal_error("%s (%d) Incorrect length or argument not found!Argument: %d, length: %d",
                    SRC_FILE, __LINE__, n - 2, length);
    std::memcpy(t.m_name, word, static_cast<std::size_t>(length) + 1);
    t.m_share = static_cast<signed char>(get_ini_argument_value(n - 1));
}

// A draw against shares that miss 100 could end the race at any car; such a
// file is refused while it loads.
void check_random_shares()
{
    if (!g_traffic_random || g_traffic_count == 0) return;
    int sum = 0;
    for (int i = 0; i < g_traffic_count; ++i)
        sum += g_traffic_types[i].m_share;
    if (sum != 100)
        fatal_error("(%s):%d Total traffic types do not sum 100 percent", SRC_FILE, __LINE__);
}
} // namespace

void ai_nwtrf_load_traffic_types()
{
    select_track_intel_file();
    g_traffic_random = read_ini_value_setting("TRAFFIC TYPES", "RANDOM");
    g_traffic_count = read_ini_value_setting("TRAFFIC TYPES", "COUNT");
    g_max_traffic_right = read_ini_value_setting("TRAFFIC TYPES", "MAX_TRAFFIC_RIGHT");
    g_max_traffic_left = read_ini_value_setting("TRAFFIC TYPES", "MAX_TRAFFIC_LEFT");
    if (g_traffic_count < 0 || g_traffic_count > TRAFFIC_TYPE_COUNT)
        fatal_error("(%s):%d Illegal number of traffic types %d (0..%d)", SRC_FILE, __LINE__,
                    g_traffic_count, TRAFFIC_TYPE_COUNT);
    for (int i = 0; i < g_traffic_count; ++i)
        load_traffic_type(i);
    check_random_shares();
}

int ai_nwtrf_pick_traffic_type()
{
    const int r = plat::rand() % 100;
    int sum = 0;
    if (g_traffic_random)
    {
        for (int i = 0; i < g_traffic_count; ++i)
        {
            sum += g_traffic_types[i].m_share;
            if (sum >= r) return i;
        }
        fatal_error("(%s):%d Total traffic types do not sum 100 percent", SRC_FILE, __LINE__);
    }
    for (int i = 0; i < g_traffic_count; ++i)
    {
        if (i > 0) log_printf("Trying new entry\n");
        sum += g_traffic_types[i].m_share;
        if (sum > g_traffic_cars_added)
        {
            ++g_traffic_cars_added;
            log_printf("Added %d cars\n", g_traffic_cars_added);
            return i;
        }
    }
    fatal_error("(%s):%d Total traffic types do not sum total of cars", SRC_FILE, __LINE__);
}

float ai_nwtrf_target_speed(int speed_trigger, int flags)
{
    const float l60 = g_violation_limits.m_max_speed60;
    const float l80 = g_violation_limits.m_max_speed80;
    const float l120 = g_violation_limits.m_max_speed120;
    // Columns: TOO_SLOW, TOO_FAST, SPEED_FREAK, none.
    float row[4];
    switch (speed_trigger)
    {
    case 4:
        row[0] = l60 - 5, row[1] = l60 + 5, row[2] = l120, row[3] = l60;
        break;
    case 5:
        row[0] = l80 - 10, row[1] = l80 + 10, row[2] = l120 + 20, row[3] = l80;
        break;
    case 6:
        row[0] = l120 - 15, row[1] = l120 + 15, row[2] = l120 + 35, row[3] = l120;
        break;
    default:
        row[0] = l60 - 5, row[1] = l80, row[2] = l120 + 20, row[3] = l80;
        break;
    }
    if (flags & TRF_TOO_SLOW) return row[0];
    if (flags & TRF_TOO_FAST) return row[1];
    if (flags & TRF_SPEED_FREAK) return row[2];
    return row[3];
}

int ai_nwtrf_traffic_index(int object)
{
    if (object < 0) return -1;
    for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
        if (g_traffic_table[i].m_object == object) return i;
    return -1;
}

bool ai_nwtrf_remove_traffic(int object)
{
    const int i = ai_nwtrf_traffic_index(object);
    if (i < 0) return false;
    g_traffic_table[i].m_object = -1;
    g_traffic_table[i].m_state = -1;
    return true;
}

void ai_nwtrf_reset_table()
{
    for (t_traffic_entry& e : g_traffic_table)
        e = t_traffic_entry{};
}

// Recycling comes with the traffic cars.
void ai_check_cars_outside_handling_range(int) {}
