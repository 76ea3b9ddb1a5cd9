// A race of the demo set up as the game does it (settings, display, 3D
// library, init_game) in a fresh copy of the demo data, with the player's
// car held by the test: frames of the objects' step at a chosen frame time.
#pragma once
#include "engine/obj_main.h"
#include "engine/obj_phys.h"
#include "engine/tmg_main.h"
#include "game/ai_racer.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/plr_car.h"
#include "game/skelet2d.h"
#include "game/winmain.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/initlib.h"
#include "platform/core/profile.h"
#include "platform/core/app.h"
#include "tests/common/own_process.h"
#include "tests/common/temp_dir.h"

#include <filesystem>
#include <stdexcept>

class RaceTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const auto& e : std::filesystem::directory_iterator(RARA_DEMO_DIR))
            std::filesystem::copy(e.path(), e.path().filename(),
                                  std::filesystem::copy_options::copy_symlinks);
        // Quiet and fast: no log of every road query, no sound.
        plat::profile_write_string("HELPDESK", "DEBUGON", "0", "varno.ini");
        plat::profile_write_string("SOUND", "ON", "0", "varno.ini");
        // No police car takes up a chase of the test's car and no traffic
        // car is in its way; the racers stay on the grid (held by the
        // developer freeze in start_race), so the car keeps its place behind them.
        for (const char* key : {"Police", "traffic"})
            plat::profile_write_string("Options", key, "0", "game.ini");
    }
    // Starts the race as the game does and lets the player drive. A started
    // race leaves the program unable to start another (locked settings, an
    // initialised mouse): only in the test's own process.
    void start_race()
    {
        if (!race_run::in_own_child())
        {
            ADD_FAILURE() << "start_race() outside race_run::in_own_process: the test's body "
                             "runs in its own process";
            throw std::logic_error("start_race() outside its own process");
        }
        plat::start_headless();
        skelet2d_load_settings("varno.ini");
        skelet2d_init(nullptr, 1);
        d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
        init_game();
        start_game();
        set_game_state(0);           // the count-down is over
        g_input_device = INPUT_NONE; // the test sets the controls
        g_ai_frozen = 1;
    }
    // One frame of the objects' step: handlers, then physics and alignment.
    static void frame(float dt)
    {
        g_timer.m_elapsed = dt;
        rceng_handle_objects(main_objects[g_player_object].m_chunk, 2 * g_visible_chunks,
                             g_player_object);
    }
    static c_obj_main& car() { return main_objects[g_player_object]; }
    static c_3dobject& body() { return _d3d_objects[car().m_object3d]; }
};
