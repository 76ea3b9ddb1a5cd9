// One frame of car handling on the demo circuit: the player's car under its
// drive model (8 physics sub-steps) and six cars under the racer model, with
// their object handlers, the physics step, collisions and ground contact.
#include "engine/obj_main.h"
#include "engine/obj_phys.h"
#include "engine/rceng_main.h"
#include "engine/tmg_main.h"
#include "game/ai_race.h"
#include "game/car_dmg.h"
#include "game/car_drive.h"
#include "game/car_light.h"
#include "game/car_list.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/plr_car.h"
#include "game/skelet2d.h"
#include "game/winmain.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dxdraw/initlib.h"
#include "platform/core/app.h"
#include "platform/core/profile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Runs the cars by way of the engine's object pass: each timed iteration handles the objects
// around the player's car, and the computer cars among them come back into racer_handler. That
// function fills the car's slot in this array and hands it to the drive functions. Slot i belongs
// to g_racers[i], so start_race has to fill both with the same row. The world is global and one
// iteration carries on where the last stopped.
t_car_control g_controls[RACER_COUNT];

// Steers toward the car's lane three chunks ahead, as the computer drivers do.
void racer_handler(int car)
{
    // The loop never compares the last row, so a car that matches none of the earlier ones takes
    // row RACER_COUNT - 1 and the index stays in range.
    int row = 0;
    while (row < RACER_COUNT - 1 && g_racers[row].m_object != car)
        ++row;
    t_car_control& c = g_controls[row];
    const c_obj_main& o = main_objects[car];
    const D3DVECTOR p = rceng_get_waypoint_position(rceng_wrap_chunk(o.m_chunk + 3), row % 3, 1);
    const int a = car_drive_angle_to_point(car, p.x, p.y, p.z);
    // Half the angle, limited to 100 either way: 120 gives 60 and 200 gives 100, so there is no
    // jump where the limit takes over.
    c.m_steering = a > 200 ? 100.0f : (a < -200 ? -100.0f : a * 0.5f);
    c.m_throttle = 60;
    car_drive_racer_longitudinal(car, c);
    car_drive_racer_steer(car, c, row);
    car_drive_roll_wobble(car);
    car_drive_pitch_wobble(car);
    car_update_racer_wheels_and_lights(car, 1);
}

void start_race()
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("rara_bench_cars_" + std::to_string(getpid()));
    // Process ids come round again, and the copy below fails on a file that already exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& e : std::filesystem::directory_iterator(RARA_DEMO_DIR))
        std::filesystem::copy(e.path(), dir / e.path().filename(),
                              std::filesystem::copy_options::copy_symlinks);
    std::filesystem::current_path(dir);
    // Written after entering the copy and before skelet2d_load_settings reads the same file.
    plat::profile_write_string("HELPDESK", "DEBUGON", "0", "varno.ini");
    plat::profile_write_string("SOUND", "ON", "0", "varno.ini");
    plat::start_headless();
    skelet2d_load_settings("varno.ini");
    skelet2d_init(nullptr, 1);
    d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
    init_game();
    start_game();
    set_game_state(0);
    g_input_device = INPUT_NONE;
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "RACER_%d", i);
        const int car = add_game_car(name, g_start_chunk - i, i % 3, 1, 1, racer_handler,
                                     mesh_damage_collision_func, CAR_KIND_RACER);
        g_racers[i].m_object = car;
        g_controls[i].m_vehicle_record = i;
        car_add_wheels_and_lights(i % 3, car);
    }
}

void BM_CarHandlingFrame(benchmark::State& state)
{
    static bool started = false;
    // The benchmark library may call this function several times while it looks for an iteration
    // count.
    if (!started)
    {
        start_race();
        started = true;
    }
    for (auto _ : state)
    {
        g_player_throttle = 60;
        g_timer.m_elapsed = 1 / 60.0f;
        rceng_handle_objects(main_objects[g_player_object].m_chunk, 2 * g_visible_chunks,
                             g_player_object);
    }
}
BENCHMARK(BM_CarHandlingFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
