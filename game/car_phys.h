// Ground contact of the cars: the engine moves them in the ground plane and
// these alignment handlers give them height and tilt after each physics
// step: four sprung wheels for the player's car and the racers, the four
// corners of the box for every other car.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

constexpr int CAR_PHYS_PLAYER_SLOT = 6; // the racers are slots 0..5

void car_phys_wheel_alignment(int car);
void car_phys_corner_alignment(int car);
// Wheels that touched the road in the last alignment (player or racer only).
int car_phys_wheels_on_ground(int car);

// The road height under a point, the chunk searched from `chunk`.
float car_phys_road_height(int chunk, float x, float y, float z);
// The car's velocity turned from its own frame into world axes (y kept).
D3DVECTOR car_phys_world_velocity(int car);
