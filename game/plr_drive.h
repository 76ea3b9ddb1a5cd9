// The player's drive model and its table "PHYS%d.DAT": a two-axle force
// model that turns steer, throttle and brake into forces on the car's main
// object (integrated by the engine in 8 sub-steps), with the engine rpm, the
// gear and the tyre-squeal level.
#pragma once
#include "game/car_table.h"

// Fields of a t_phys_params record; a pair or column is picked by the
// upgrade level (or the gear).
enum
{
    PHY_WEIGHT = 0,
    PHY_SHARE_FRONT = 1,
    PHY_SHARE_REAR = 2,
    PHY_WHEEL_RADIUS = 3,
    PHY_FRONT_CG = 4, // a
    PHY_REAR_CG = 5,  // b
    PHY_AIR_SURFACE = 6,
    PHY_MAX_STEER = 7,
    PHY_MAX_BRAKE = 8,
    PHY_ENGINE_A = 9,             // + motor upgrade
    PHY_ENGINE_B = 11,            // + motor upgrade
    PHY_ENGINE_C = 13,            // + motor upgrade
    PHY_GEAR_RATIO = 15,          // + gear 0..5
    PHY_GEAR_RATIO_UPGRADED = 21, // + gear 0..5
    PHY_MAX_RPM = 27,             // + motor upgrade
    PHY_REAR_TYRE_A = 29,         // each tyre field + tyre upgrade
    PHY_REAR_TYRE_B = 31,
    PHY_REAR_TYRE_C = 33,
    PHY_FRONT_TYRE_A = 35,
    PHY_FRONT_TYRE_B = 37,
    PHY_FRONT_TYRE_C = 39,
    PHY_FRICTION = 41,
    PHY_FIELDS = 43
};

struct t_phys_params
{
    float m_values[PHY_FIELDS];
    float operator[](int i) const { return m_values[i]; }
};
static_assert(sizeof(t_phys_params) == 172);

struct t_force
{
    float x, y, z;
};

extern t_phys_params g_phys_params[DRIVE_TABLE_RECORDS];
extern float g_engine_rpm;
extern int g_gear; // 0..5
extern int g_handbrake;
extern int g_turbo_active;
extern int g_tyre_squeal; // 0..10
extern const float g_gear_rpm_ratios[6];

// Reads "PHYS%d.DAT" of the league whole; a missing or short file is fatal,
// and so is a value of the player's record that the race cannot take.
void plr_drive_load_params(int league);
// What the race takes in each field of a record (PHY_FIELDS rules).
const t_table_rule* plr_drive_rules();
// The record the player drives: g_player_car, or the "COP" model's index.
const t_phys_params& plr_drive_record();

void plr_drive_car(int car, float steer, float throttle, float brake);
void plr_drive_step(int car, float throttle, float brake, float steer);
int plr_get_gear();

// Axle 0 is the front, 2 (or more) the rear.
float plr_drive_axle_load(int axle);
float plr_drive_slip_angle(int car, int axle, float steer);
t_force plr_drive_tyre_force(float slip_angle, int axle, float steer);
void plr_drive_tyre_step(int car, float steer);
void plr_drive_apply_axle_forces(int car, const t_force& front, const t_force& rear);
float plr_drive_engine_torque();
t_force plr_drive_drive_force(float throttle, float brake);
t_force plr_drive_resistance(int car);
void plr_drive_longitudinal(int car, float throttle, float brake);
void plr_drive_select_gear(int car);
void plr_drive_low_speed_steer(int car, float steer);

// Tweak mode: the render surface as an 8-bit "PICTURE.PCX".
void plr_write_picture();
