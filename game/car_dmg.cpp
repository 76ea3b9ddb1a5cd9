// Placeholder until the collision damage is built.
#include "game/car_dmg.h"

void mesh_damage_collision_func(int) {}
