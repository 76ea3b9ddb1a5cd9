// Car shadows: one shared 3D object "S_SHADOW", a quad that the race
// engine's draw callback shapes to each car's box, shades by the road
// colour under the car and draws flat under it before the cars.
#pragma once

// The shared shadow object, -1 before it exists.
extern int g_car_shadow_object;
void init_car_shadow_object();
void exit_car_shadow();
// Installs the shadow drawer as the race engine's object draw callback.
void set_car_shadow_callback();
// The drawer: the shadow of a main object whose custom draw index is its
// shadow object.
void draw_car_shadow(int object);
