// Collision damage of the cars: the collision handler of every car with a
// vehicle model. It pauses a hit traffic car, tells a computer car that the
// player hit it, raises the damage of the body region the contact point lies
// in (value and mesh-damage level) and, for the player's car, plays a crash or
// scrape sound, adds damage points and throws sparks.
#pragma once
#include "engine/obj_phys.h"

// Collision handler of every car with a vehicle model.
void mesh_damage_collision_func(int object);
// Regional damage of one car from a contact point in that car's frame (metres).
void handle_mesh_damage(int car, const c_collision& record);
// The record with the two objects swapped and the point in the second's frame.
void invert_collision(c_collision& destination, const c_collision& source);
// Sound, damage points and sparks of a collision of the player's car.
void player_car_collision(int player_car);
void plr_crash_sound();
int plr_crash_damage();

// Body region 0..7 of a zone (height zone + 10 x width zone), -1 for none.
int dmg_region_of_zone(int zone);
// The game frame of the car's last regional damage, -1 before the first.
int dmg_damage_frame(int car);
// Every car's damage frame back to -1 (the cars are made anew).
void dmg_forget_damage_frames();
