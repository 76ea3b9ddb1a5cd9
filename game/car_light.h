// A car's wheels, lights and window: sub-objects from frames 1 to 4 of its
// body animation, placed by "car_cfg.ini" per car type and moved every
// frame; the police roof lights; and the developer view of the drive map.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

// Sub-objects of the player's car and the racers.
enum
{
    CAR_SUB_WHEELS = 0,       // 0, 1 front at -x, +x; 2, 3 rear
    CAR_SUB_FRONT_LIGHTS = 4, // 4, 5
    CAR_SUB_REAR_LIGHTS = 6,  // 6, 7
    CAR_SUB_WINDOW = 8
};

struct t_car_positions
{
    D3DVECTOR front, rear; // the +x side; the -x side is its mirror
};

void car_add_wheels_and_lights(int car_type, int car);
void car_add_wheels(int car_type, int car);
void car_add_lights(int car_type, int car);
void car_add_reflection(int car_type, int car);

void car_update_player_wheels_and_lights(int car, int lights);
void car_update_racer_wheels_and_lights(int car, int lights);
void car_update_player_wheels(int car);
void car_update_racer_wheels(int car);
void car_update_lights(int car, int lights);
void car_update_reflection(int car);
// Traffic cars: lights as sub-objects 0 to 3.
void car_set_front_lights(int car, int on);

void car_init_cop_lights(int car);
void car_set_cop_lights(int car, int on);

t_car_positions car_read_wheel_positions(int car_type);
t_car_positions car_read_light_positions(int car_type);
// Argument i of the last split ini line, read with "%f" (0 when it holds
// no number); true when it held one.
bool read_float_arg(int i, float* out);

// The wheel radius of a car: the depth of its wheel mesh below the axle.
float car_wheel_radius(int car);

// The waypoint view ("game.ini" [OPTIONS] DRAWWP), drawn by render_game.
void draw_waypoints();
void draw_chunk_waypoints(int chunk);
