// Collision damage of the cars.
#pragma once

// Collision handler of every car with a vehicle model.
void mesh_damage_collision_func(int object);
