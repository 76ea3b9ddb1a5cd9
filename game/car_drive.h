// The racer motion model of the computer-driven cars and its table
// "CARS%d.DAT": steering, throttle and brake of a car-control block become
// forward speed, sideways speed and yaw rate directly, without forces. Also
// the helpers every computer car uses: body sway, ground following, damping
// and the heading difference to a point.
#pragma once
#include "game/car_table.h"

// Fields of a t_drive_params record.
enum
{
    DRV_ACCELERATION = 6, // + gear 0..5
    DRV_MAX_SPEED = 18,   // + gear 0..5, m/s; the last one is the car's top speed
    DRV_GEAR_UP = 24,
    DRV_GEAR_DOWN = 25, // kept for the tuning screens; not read in a race
    DRV_BRAKE = 27,
    DRV_FRICTION = 28,
    DRV_ROLL = 29,
    DRV_STEER_SPEED = 30,
    DRV_FIELDS = 31
};

struct t_drive_params
{
    float m_values[DRV_FIELDS];
    float operator[](int i) const { return m_values[i]; }
};
static_assert(sizeof(t_drive_params) == 124);

extern t_drive_params g_drive_params[DRIVE_TABLE_RECORDS];

// The car-control block of a state-machine row, in its order.
struct t_car_control
{
    int m_vehicle_record = 0; // g_drive_params record: racer i uses i, police cop type + 6
    float m_steering = 0;     // -100..100
    float m_throttle = 0;     // 0..100
    float m_brake = 0;        // 0..100
    int m_handbrake = 0;
    int m_gear = 0; // 0..5
    float m_slide_time = 0;
    float m_slide_angle = 0;
    float m_slide_heading = 0; // radians, 0 not set
    float m_spare = 0;
    int m_stopped = 0;
    float m_throttle_ramp = 200;
    float m_corner_divisor = 0;
    float m_speed_factor = 1;
};

// The records a race drives: the six racers' and the three police types'
// (cop type + 6).
constexpr int DRIVE_RECORDS_RACED = 9;

// Reads "CARS%d.DAT" of the league whole; a missing or short file is fatal,
// and so is a value of a raced record that the race cannot take.
void car_drive_load_params(int league);
// What the race takes in each field of a record (DRV_FIELDS rules).
const t_table_rule* car_drive_rules();
// The record a car-control block names; a number outside the table is fatal.
const t_drive_params& car_drive_params(int record);

// The appliers, in the order a computer car's control runs them:
// longitudinal, the driver's own step, then steering. `row` is the car's
// state-machine row (0..5 racers, 6 and up police).
float car_drive_racer_acceleration(int car, const t_car_control& control, float* ratio);
void car_drive_racer_longitudinal(int car, t_car_control& control);
void car_drive_racer_steer(int car, t_car_control& control, int row);

void car_drive_roll_wobble(int car);
void car_drive_pitch_wobble(int car);
void car_drive_follow_ground(int car);
void car_drive_damp_velocities(int car);
// Heading of the point relative to the car's heading, table units -2048..2048.
int car_drive_angle_to_point(int car, float x, float y, float z);
