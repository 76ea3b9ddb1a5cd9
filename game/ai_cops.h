// Police set-up: the track's cop names, the police car models (cop types),
// the tactic tables of the track's intel file, the choice of a tactic for a
// pursuit and the two roadblock cars.
#pragma once

constexpr int AI_MAX_COP_NAMES = 20;
constexpr int AI_COP_NAME_SIZE = 256; // 255 characters and the terminator
constexpr int AI_COP_TYPES = 3;
constexpr int AI_MAX_TACTICS = 10;
constexpr int AI_TACTIC_LENGTH = 20; // stages, the end mark included
constexpr int AI_ROADBLOCK_CARS = 2;

// Stage types of a tactic, as the intel file's keywords name them.
enum
{
    AI_STAGE_END = -1,
    AI_STAGE_BESIDE = 0,
    AI_STAGE_SIGN,
    AI_STAGE_INTO,
    AI_STAGE_MEGAPHONE,
    AI_STAGE_HANDBRAKE,
    AI_STAGE_FRONT,
    AI_STAGE_ROAD_BLOCK,
    AI_STAGE_PUSHING,
    AI_STAGE_STATUS,
    AI_STAGE_TYPES
};

struct t_tactic_stage
{
    int m_type = AI_STAGE_END;
    int m_duration = 0; // whole seconds
};

// One tactic: stages in order, ended by the first AI_STAGE_END.
struct t_tactic
{
    t_tactic_stage m_stages[AI_TACTIC_LENGTH];
};

struct t_tactic_table
{
    t_tactic m_tactics[AI_MAX_TACTICS];
    int m_count = 0;
};

extern char g_cop_names[AI_MAX_COP_NAMES][AI_COP_NAME_SIZE];
extern int g_cop_name_count; // -1 until the names are read
// The body mesh of each police model, -1 for an empty slot.
extern int g_cop_types[AI_COP_TYPES];
extern t_tactic_table g_default_tactics;
extern t_tactic_table g_cop_type_tactics[AI_COP_TYPES];
extern int g_roadblock_cars[AI_ROADBLOCK_CARS]; // main objects, -1 before they exist

// Once per run, with the settings.
void ai_cops_read_cop_names();
// By the police car set-up; the names must be read before.
void ai_cops_read_cop_types();
// Exact, case-sensitive.
int ai_cops_is_cop_name(const char* name);
// Once per race: the default and cop-type tactics, then the roadblock cars.
void ai_cops_read_tactics();
// The tables alone, as ai_cops_read_tactics reads them.
void ai_cops_read_tactic_tables();
void ai_cops_create_roadblock_cars();
// Fatal unless the names are read and at least `minimum` exist.
void ai_cops_check_cop_names(int minimum);
// 0..2, -1 when the car is no police model.
int ai_cops_cop_type(int object);
// The tactic a police car follows in the pursuit it starts.
t_tactic_stage* ai_cops_choose_tactic(int cop);
// An unknown keyword is fatal.
int ai_cops_stage_type(const char* keyword);
