// Road traffic: the traffic types of the track's intel file, the table of
// traffic cars, the target speed of a speed section, the traffic cars' object
// handler and the recycling that keeps traffic around the player.
#pragma once

constexpr int TRAFFIC_TYPE_COUNT = 20;
constexpr int TRAFFIC_TABLE_SIZE = 50;
constexpr int TRAFFIC_NAME_SIZE = 32; // 1..31 characters and the terminator

// Keyword values of the traffic types; the flags are 1 plus their sum.
constexpr int TRF_TOO_SLOW = 4, TRF_TOO_FAST = 8, TRF_SPEED_FREAK = 16, TRF_GRANNY = 32;
constexpr int TRF_SLOPPY = 64, TRF_BLIND = 128, TRF_LEFT = 256, TRF_RIGHT = 512;
constexpr int TRF_DRUNK = 1024, TRF_RED_LIGHT = 2048, TRF_VLUCHTSTROOK = 4096;
// Run-time bits: the car spots speeders; the police took the car over.
constexpr int TRF_SPOTS_SPEEDERS = 0x2000, TRF_POLICE_CAR = 0x4000;

struct t_traffic_type
{
    int m_flags = 0;
    char m_name[TRAFFIC_NAME_SIZE] = {}; // RefName of the vehicle
    signed char m_share = 0;             // percent (RANDOM) or number of cars
};

struct t_traffic_entry
{
    int m_object = -1; // main object, -1 free
    int m_state = -1;  // traffic state 0..10
    int m_saved_state = 0;
    int m_chunk = -1; // chunk last seen by the state machine
    int m_flags = 0;
    int m_point = 0; // next path point, or the start flag of a waiting path car
    int m_path = 0;
    int m_side = 0; // 0 left, 1 right, -1 path traffic
    float m_timer = 0;
    float m_target_speed = 0; // m/s
    float m_steer = 0;        // -100..100
    // 1 while the contact that started the car's collision pause lasts: a
    // contact pauses a car once, not again at every frame it goes on.
    int m_contact_paused = 0;
    int m_unused = 0;
};

extern t_traffic_type g_traffic_types[TRAFFIC_TYPE_COUNT];
extern t_traffic_entry g_traffic_table[TRAFFIC_TABLE_SIZE];
extern int g_traffic_count, g_traffic_random; // g_max_traffic_right/left: gm_init
extern int g_traffic_cars_added;
extern int g_traffic_horn_source; // the shared horn's sound source, -1 until the first car

// Reads [TRAFFIC TYPES] of the track's intel file, which stays the current ini.
void ai_nwtrf_load_traffic_types();
int ai_nwtrf_pick_traffic_type();
// The speed (m/s) a car of these flags wants in the section of a speed trigger.
float ai_nwtrf_target_speed(int speed_trigger, int flags);
bool ai_nwtrf_add_traffic(int object, int type, int state, int side, int path);
bool ai_nwtrf_remove_traffic(int object);
int ai_nwtrf_traffic_index(int object);
// Puts every entry back to free (a new race in the same program).
void ai_nwtrf_reset_table();

void ai_traffic_handler(int object);
void ai_check_cars_outside_handling_range(int player_object);
void ai_nwtrf_recycle_car(int object, int target_chunk);
// 1 when the chunks around the target on `side` leave room for a car.
int ai_nwtrf_road_clear(int target_chunk, int side);
