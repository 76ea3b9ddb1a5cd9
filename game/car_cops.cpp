/*
 * Sets up police cars and keeps the siren bookkeeping. Switching a siren on enters the car in two
 * tables: one counts each car once and drives g_siren_count and g_any_siren, the other is the
 * fixed g_active_cops array, where -1 marks a free place. The blink phase advances only while a
 * siren is counted. init_active_cops must run before a siren is switched on, since the search of
 * g_active_cops is fatal until then.
 */
#include "game/car_cops.h"
#include "game/ai_cops.h"
#include "engine/obj_main.h"
#include "engine/rd_query.h"
#include "game/ai_cops_chase.h"
#include "game/car_data.h"
#include "game/car_light.h"
#include "game/car_list.h"
#include "game/gm_settings.h"
#include "game/snd_main.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/clock.h"

#include <cstdint>

int g_active_cops[CAR_MAX_ACTIVE_COPS];
int g_active_cops_initialised = 0;
int g_siren_count = 0;
int g_any_siren = 0;
int g_siren_blink = 0;

namespace
{
constexpr std::uint32_t k_blink_ms = 200;
std::uint32_t g_blink_tick = 0;

// Each police car counts once, however often its siren is switched on.
constexpr int k_max_counted = 64;
int g_counted[k_max_counted];
int g_counted_cars = 0;

int find_counted(int object)
{
    for (int i = 0; i < g_counted_cars; ++i)
        if (g_counted[i] == object) return i;
    return -1;
}
} // namespace

void init_cops()
{
    ai_cops_read_cop_types();
    init_active_cops();
}

void init_active_cops()
{
    for (int& e : g_active_cops)
        e = -1;
    g_active_cops_initialised = 1;
    g_siren_count = 0;
    g_any_siren = 0;
    g_counted_cars = 0;
}

int car_cops_find_active(int object)
{
    if (!g_active_cops_initialised)
        fatal_error("\n%s (%d) Array of active cops not initted yet!", SRC_FILE, __LINE__);
    for (int i = 0; i < CAR_MAX_ACTIVE_COPS; ++i)
        if (g_active_cops[i] == object) return i;
    return -1;
}

// Safe to repeat: a car already in a table is not entered again, and switching off a car that was
// not counted changes no count. A car that finds the counting table full is not counted, so
// g_siren_count stays equal to g_counted_cars.
void car_cops_set_siren(int object, int on)
{
    const int counted = find_counted(object);
    if (on)
    {
        if (counted < 0 && g_counted_cars < k_max_counted)
        {
            g_counted[g_counted_cars++] = object;
            ++g_siren_count;
        }
        if (car_cops_find_active(object) < 0)
        {
            // Searching for -1 finds a free place. When all are taken the car is left out of
            // g_active_cops, though its siren still counts.
            const int free = car_cops_find_active(-1);
            if (free >= 0) g_active_cops[free] = object;
        }
    }
    else if (counted >= 0)
    {
        // The last entry fills the gap, so order is not kept: removing 7 from 7, 9, 12 leaves 12,
        // 9.
        g_counted[counted] = g_counted[--g_counted_cars];
        --g_siren_count;
    }
    g_any_siren = g_siren_count > 0 ? 1 : 0;
}

void car_cops_update_blink()
{
    if (!g_any_siren) return;
    const std::uint32_t now = plat::tick_count();
    // Unsigned subtraction keeps the interval right when the tick counter wraps past its maximum.
    if (now - g_blink_tick < k_blink_ms) return;
    g_blink_tick = now;
    g_siren_blink ^= 1;
}

void car_cops_make_cop_car(int car)
{
    c_obj_main& m = main_objects[car];
    m.m_previous_chunk = m.m_chunk;
    m.m_side = track_driving_side();
    // The search takes the driving side, so m_side has to be set first.
    m.m_obstacle_waypoint = find_nearest_waypoint(car, m.m_side);
    m.m_object_handler = ai_cop_handler;
    ai_cops_check_cop_names(2);
    // Reads the first police name only after the check above, and needs the vehicle list loaded: a
    // name that is not in it is fatal.
    const t_vehicle_data& model = vehicle_data_get(g_vehicle_data, g_cop_names[0]);
    rceng_init_object_physics(car, 0, 0, 0, 0, static_cast<float>(model.Mass), 0.3f,
                              car_get_length(car), car_get_width(car));
    rceng_add_object_in_waypoint_obstacle_list(car);
    car_set_shadow(car);
    car_init_cop_lights(car);
    car_list_add(car, CAR_KIND_POLICE);
    get_free_physics_list_entry(car);
    m.m_always_handle = 1;
    snd_set_object_sound(car, "POLITIE_SIRENE");
}
