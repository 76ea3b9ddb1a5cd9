// Car creation and the car list: every car with a vehicle model is made by
// add_game_car as a main object with its body animation, own sound source,
// physics, handlers and shadow, and entered in the car list.
#pragma once
#include "engine/rceng_main.h"
#include "game/gfx_shdw.h" // the shared shadow object, its set-up and release
#include "libraries/dx3d/d3dtypes.h"

// Car kinds.
enum
{
    CAR_KIND_PLAYER = 1,
    CAR_KIND_TRAFFIC = 2,
    CAR_KIND_RACER = 3,
    CAR_KIND_POLICE = 4
};

constexpr int CAR_LIST_SIZE = 250;

struct t_car_list_entry
{
    int used = 0;
    int object = 0;
    int kind = 0;
};
extern t_car_list_entry g_car_list[CAR_LIST_SIZE];

// side 0 left, 1 right; direction 1 along the road, 0 against it.
int add_game_car(const char* ref_name, int chunk, int lane, int side, int direction,
                 t_obj_handler object_handler, t_obj_handler collision_handler, int kind);
void init_game_cars();
void clear_car_list();
int get_free_car_list_entry();
void car_list_add(int object, int kind);

void car_set_shadow(int object);

// The physics box of a car: its current mesh's extent across and along, in metres.
float car_get_width(int object);
float car_get_length(int object);
D3DVECTOR car_get_sub_object_position(int object, int i);
// 1 while the car heads along the road's driving direction, 0 the wrong way.
int car_is_driving_forward(int object);
