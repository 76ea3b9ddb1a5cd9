/*
 * Loads the police set-up from ini files and answers questions about it for the pursuit code. The
 * cop names must be read first, because the model list and the roadblock cars both end the program
 * without them. The model list keeps the body mesh of each TRAFFIC vehicle whose name is a cop
 * name, and the slot of that mesh is the car's cop type, which also selects a tactic table of its
 * own beside the default one. A chosen tactic is a pointer into these global tables, so reading
 * them again changes the tactics of running pursuits.
 */
#include "game/ai_cops.h"
#include "engine/obj_main.h"
#include "game/ai_main.h"
#include "game/anm_main.h"
#include "game/car_data.h"
#include "game/car_dmg.h"
#include "game/car_light.h"
#include "game/car_phys.h"
#include "game/snd_main.h"
#include "game/gm_settings.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <cstdio>
#include <cstring>

char g_cop_names[AI_MAX_COP_NAMES][AI_COP_NAME_SIZE] = {};
int g_cop_name_count = -1;
int g_cop_types[AI_COP_TYPES] = {-1, -1, -1};
t_tactic_table g_default_tactics;
t_tactic_table g_cop_type_tactics[AI_COP_TYPES];
int g_roadblock_cars[AI_ROADBLOCK_CARS] = {-1, -1};

namespace
{
constexpr int k_tactic_line_size = 1024;
constexpr int k_keyword_size = 32;
constexpr int k_car_line_size = 200;
constexpr int k_car_name_size = 32;
// A TRAFFIC line must split into exactly this many values, though only the first two, the name and
// the animation, are used here.
constexpr int k_vehicle_values = 7;
constexpr int k_own_tactic_percent = 75;
constexpr float k_roadblock_mass = 1300;
// The roadblock cars sound the siren's static source.
constexpr const char* k_siren_sound = "POLITIE_SIRENE";

// The position in this list is the stage type that gets stored, so the order must match the
// AI_STAGE_ values in the header.
const char* const k_stage_keywords[AI_STAGE_TYPES] = {
    "BESIDE", "SIGN", "INTO", "MEGAPHONE", "HANDBRAKE", "FRONT", "ROAD_BLOCK", "PUSHING", "STATUS"};

// The intel file last selected, for the messages.
const char* g_intel_file = "";

// The caller passes its own line number, so the message points at the function that was called too
// early.
void check_names_read(int line)
{
    if (g_cop_name_count < 0) fatal_error("%s (%d) Cop names not initted yet!", SRC_FILE, line);
}

// A default stage is an end mark of 0 seconds, so slots that parsing leaves untouched end the
// tactic.
void clear_tactic(t_tactic& tactic)
{
    for (t_tactic_stage& s : tactic.m_stages)
        s = t_tactic_stage{};
}

// One line of keyword and seconds pairs. A last keyword without its seconds
// gets 0: the stage is left on the next frame.
void parse_tactic(const char* line, t_tactic& tactic, const char* section, int index)
{
    clear_tactic(tactic);
    // An empty line leaves a tactic whose first stage is already the end mark.
    if (line[0] == 0) return;
    const int values = get_ini_arguments_online(line);
    // Rounded up so that a last keyword without seconds still counts: 5 values give (5 + 1) / 2 =
    // 3 stages, and for the third one value 5 does not exist, so its duration is 0.
    const int stages = (values + 1) / 2;
    // At most 19 of the 20 slots may be filled; the last one has to stay the end mark, or running
    // the tactic would read past the array.
    if (stages > AI_TACTIC_LENGTH - 1)
        fatal_error("%s (%d) Too many stages (%d of %d) in tactic %d of section %s in file %s",
                    SRC_FILE, __LINE__, stages, AI_TACTIC_LENGTH - 1, index, section, g_intel_file);
    // The keyword lookup may end the program; the values stay split until then.
    for (int i = 0; i < stages; ++i)
    {
        char keyword[k_keyword_size];
        get_ini_argument_string(2 * i, keyword, sizeof keyword);
        tactic.m_stages[i].m_duration = 2 * i + 1 < values ? get_ini_argument_value(2 * i + 1) : 0;
        tactic.m_stages[i].m_type = ai_cops_stage_type(keyword);
    }
}

void read_tactic_table(const char* section, t_tactic_table& table)
{
    const int count = read_ini_value_setting(section, "COUNT");
    if (count < 0 || count > AI_MAX_TACTICS)
        fatal_error("%s (%d) Too many tactics (%d of %d) in section %s in file %s", SRC_FILE,
                    __LINE__, count, AI_MAX_TACTICS, section, g_intel_file);
    // All ten tactics are cleared, not just the first count, so nothing of an earlier track's
    // table remains.
    for (t_tactic& t : table.m_tactics)
        clear_tactic(t);
    table.m_count = count;
    for (int i = 0; i < count; ++i)
    {
        char key[16], line[k_tactic_line_size];
        std::snprintf(key, sizeof key, "%d", i);
        read_ini_string_setting(section, key, line, sizeof line);
        parse_tactic(line, table.m_tactics[i], section, i);
    }
}

// The mesh of the first frame of a police model's animation.
int model_mesh(const char* anim_name)
{
    const int anim = g_anim_system.find_anim_name_index(anim_name);
    return frame3d_ptr[anim_frame_slot(anim, 0)].mesh;
}

// Takes the first empty slot, so the order of the police lines in the TRAFFIC section decides
// which cop type a model becomes. A fourth model is fatal.
void add_cop_type(int mesh)
{
    for (int& slot : g_cop_types)
        if (slot == -1)
        {
            slot = mesh;
            return;
        }
    fatal_error("Too many cop types defined\n");
}
} // namespace

void ai_cops_read_cop_names()
{
    g_intel_file = ai_select_intel_file(1);
    const int count = read_ini_value_setting("COP NAMES", "COUNT");
    if (count < 0 || count >= AI_MAX_COP_NAMES)
        fatal_error("%s (%d) Too many entries (%d of %d) for cop names in file %s", SRC_FILE,
                    __LINE__, count, AI_MAX_COP_NAMES, g_intel_file);
    for (int i = 0; i < count; ++i)
    {
        char key[16];
        std::snprintf(key, sizeof key, "%d", i);
        // A result of 0 is treated as a missing entry, so the keys must run from 0 to count - 1
        // without a gap.
        if (read_ini_string_setting("COP NAMES", key, g_cop_names[i], AI_COP_NAME_SIZE) == 0)
            fatal_error("%s (%d) Cannot find copName entry for cop %d in file %s", SRC_FILE,
                        __LINE__, i, g_intel_file);
    }
    // Set only after the whole list is in, because a count of 0 or more is what tells the other
    // functions that the names are usable.
    g_cop_name_count = count;
}

int ai_cops_is_cop_name(const char* name)
{
    check_names_read(__LINE__);
    for (int i = 0; i < g_cop_name_count; ++i)
        if (std::strcmp(g_cop_names[i], name) == 0) return 1;
    return 0;
}

void ai_cops_read_cop_types()
{
    for (int& slot : g_cop_types)
        slot = -1;
    // The read calls take no file name and use the file selected last, so each reader in here
    // selects its own file before its first read.
    set_ini_filename("CAR_CFG.INI");
    const int count = read_ini_value_setting("TRAFFIC", "COUNT");
    for (int i = 0; i < count; ++i)
    {
        char key[16], line[k_car_line_size];
        std::snprintf(key, sizeof key, "%d", i);
        read_ini_string_setting("TRAFFIC", key, line, sizeof line);
        // This call also splits the line; the two argument reads below fetch their values from
        // that split.
        if (get_ini_arguments_online(line) != k_vehicle_values)
            fatal_error("%s:%d Not enough parameters in CAR_CFG.INI", SRC_FILE, __LINE__);
        char name[k_car_name_size], anim[k_car_name_size];
        get_ini_argument_string(0, name, sizeof name);
        get_ini_argument_string(1, anim, sizeof anim);
        if (ai_cops_is_cop_name(name)) add_cop_type(model_mesh(anim));
    }
}

int ai_cops_stage_type(const char* keyword)
{
    for (int i = 0; i < AI_STAGE_TYPES; ++i)
        if (std::strcmp(keyword, k_stage_keywords[i]) == 0) return i;
    fatal_error("%s:%d Unrecognized state %s\n", SRC_FILE, __LINE__, keyword);
}

void ai_cops_read_tactics()
{
    ai_cops_read_tactic_tables();
    ai_cops_create_roadblock_cars();
}

void ai_cops_read_tactic_tables()
{
    g_intel_file = ai_select_intel_file(0);
    read_tactic_table("DEFAULT TACTICS", g_default_tactics);
    for (int type = 0; type < AI_COP_TYPES; ++type)
    {
        char section[32];
        // The number in the section name is the slot in g_cop_types, so COPTYPE_0 belongs to the
        // first police model found in CAR_CFG.INI.
        std::snprintf(section, sizeof section, "COPTYPE_%d TACTICS", type);
        read_tactic_table(section, g_cop_type_tactics[type]);
    }
}

// Picks from the car's own table in 75 of 100 cases when both tables have tactics: a draw of 74
// takes an own tactic, 75 a default one. With only one table filled, that one is used, and a car
// of unknown type can only get a default tactic.
t_tactic_stage* ai_cops_choose_tactic(int cop)
{
    const int type = ai_cops_cop_type(cop);
    t_tactic_table& defaults = g_default_tactics;
    if (type >= 0 && g_cop_type_tactics[type].m_count > 0)
    {
        t_tactic_table& own = g_cop_type_tactics[type];
        // With no default tactics the draw is skipped and an own tactic is certain.
        if (defaults.m_count == 0 || plat::rand() % 100 < k_own_tactic_percent)
        {
            const int t = plat::rand() % own.m_count;
            log_printf("Assigning %d %d\n", type, t);
            return own.m_tactics[t].m_stages;
        }
    }
    // Reached without defaults only when the car has no own tactics either; stopping here also
    // keeps the modulo below from dividing by zero.
    if (defaults.m_count == 0)
    {
        if (type < 0) fatal_error("%s:%d There are no default cop tactics", SRC_FILE, __LINE__);
        fatal_error("%s:%d Cop type %d has no tactics and there are no default tactics", SRC_FILE,
                    __LINE__, type);
    }
    return defaults.m_tactics[plat::rand() % defaults.m_count].m_stages;
}

int ai_cops_cop_type(int object)
{
    const int mesh = rceng_get_object_mesh(object);
    // Empty slots hold -1 as well, so without this test an object without a mesh would match an
    // empty slot and pass for a police model.
    if (mesh < 0) return -1;
    for (int i = 0; i < AI_COP_TYPES; ++i)
        if (g_cop_types[i] == mesh) return i;
    return -1;
}

void ai_cops_check_cop_names(int minimum)
{
    check_names_read(__LINE__);
    if (g_cop_name_count < minimum)
        fatal_error("%s (%d) Minimal %d cops need to be defined (first is default, second is "
                    "roadblock cop)!",
                    SRC_FILE, __LINE__, minimum);
}

// Both wait inactive at the origin until a roadblock places them.
void ai_cops_create_roadblock_cars()
{
    ai_cops_check_cop_names(AI_ROADBLOCK_CARS);
    // Entry 1 exists because the check above demands at least two names.
    const t_vehicle_data& model = vehicle_data_get(g_vehicle_data, g_cop_names[1]);
    const int anim = g_anim_system.find_anim_name_index(model.AnimName.c_str());
    const int siren = snd_find_static_source(k_siren_sound);
    // Checked before any car is created, since the index goes straight into g_static_sounds below.
    if (siren < 0)
        fatal_error("%s (%d) Static sound source %s not found for the roadblock cars", SRC_FILE,
                    __LINE__, k_siren_sound);
    for (int& car : g_roadblock_cars)
    {
        car = rceng_add_anim_object(0, 0, 0, 0, 0, 0, anim, 0, nullptr, mesh_damage_collision_func,
                                    0, g_static_sounds[siren].source);
        rceng_init_object_physics(car, 0, 0, 0, 0, k_roadblock_mass, 0.2f, 4.0f, 1.0f);
        get_free_physics_list_entry(car);
        c_obj_main& m = main_objects[car];
        m.m_active = 0;
        m.m_alignment_handler = car_phys_corner_alignment;
        car_init_cop_lights(car);
    }
}
