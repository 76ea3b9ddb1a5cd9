// Police cars of the race field: the stage's placed police cars and the siren
// bookkeeping (which police cars have their siren on, and the blink phase).
#pragma once

constexpr int CAR_MAX_ACTIVE_COPS = 20;

// Police cars with the siren on (-1 free); valid after init_active_cops.
extern int g_active_cops[CAR_MAX_ACTIVE_COPS];
extern int g_active_cops_initialised;
extern int g_siren_count; // police cars with the siren on
extern int g_any_siren;   // 1 while g_siren_count > 0
extern int g_siren_blink; // the blink phase, 0 or 1

// Last step of the race's car set-up: the police car types, then the table.
void init_cops();
void init_active_cops();
// The first entry holding `object` (-1 for a free entry), -1 when none.
int car_cops_find_active(int object);
// A placed police object of the stage becomes a police car.
void car_cops_make_cop_car(int object);
void car_cops_set_siren(int object, int on);
void car_cops_update_blink();
