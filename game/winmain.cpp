// The program's spine: entry, start-up and shut-down order, the main loop,
// window messages, screenshots and the frame statistics.
#include "game/winmain.h"
#include "engine/obj_dmg.h"
#include "engine/obj_main.h"
#include "engine/obj_mstx.h"
#include "engine/tmg_main.h"
#include "game/ai_radio.h"
#include "game/anm_main.h"
#include "game/car_list.h"
#include "game/car_snd.h"
#include "game/ev_main.h"
#include "game/gfx_2d.h"
#include "game/gfx_progress.h"
#include "game/gfx_skid.h"
#include "game/gfx_sky.h"
#include "game/gfx_flag.h"
#include "game/gfx_shdw.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/lan_main.h"
#include "game/par_main.h"
#include "game/pth_main.h"
#include "game/skelet2d.h"
#include "game/snd_main.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/bmp.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "platform/core/msg.h"

#include <cstdio>

int g_game_running = 0;
int g_game_state = 0;
int g_pause_request = 0;
int g_frame_count = 0;
int g_event_overlay = 0;
int g_player_input_on = 0;
int g_player_car_free = 0;
int g_game_over_reason = -1;
long g_timing_start_clock = 0;
int g_timing_frames = 0;
int g_screenshot_count = 0;
float g_fov_factor = 0.45f;
int g_debug_camera_target = 0;

namespace
{
// The run-time library's clock(): wall milliseconds.
long game_clock()
{
    return plat::wall_ms();
}

void main_loop()
{
    while (g_game_running)
    {
        log_printf("Calling 'handle_game'\n");
        handle_game();
        log_printf("Calling 'handle_framecount_timing'\n");
        handle_framecount_timing();
        log_printf("Calling 'my_handle_win_msg'\n");
        if (my_handle_win_msg() == 1) break;
        while (key_is_down(plat::vk::CONTROL) && key_is_down('Q'))
            fatal_error("%s(%d) : (winmain) - Emergency exit, CTRL-Q pressed.\n", SRC_FILE,
                        __LINE__);
        if (key_is_down(plat::vk::CONTROL) && key_is_down(plat::vk::F10)) save_level_screenshot();
        g_cop_radio.update();
    }
}
} // namespace

int WinMain(void* instance, void*, char*, int show_command)
{
    try
    {
        init_main(instance, show_command);
        log_printf("'init_main' completed.\n");
        log_printf("Calling 'start_game'");
        start_game();
        // From here on a SIGTERM or SIGINT closes the window: the race ends in
        // its normal order and its results are written.
        plat::set_signals_close_in_order(true);
        log_printf("Entering main loop\n");
        main_loop();
        log_printf("Exiting main loop");
        log_printf("Calling 'exit main'\n");
        exit_main();
    }
    catch (...)
    {
        fatal_error("Unhandled exception!");
    }
    return 0;
}

void init_main(void* instance, int show_command)
{
    skelet2d_load_settings("varno.ini");
    set_log_output(0, skelet2d_get_debug() ? 1 : 0);
    lan_load_texts();
    reset_player_finished();
    load_gfx_options();
    log_printf("Initing 2d skelet\n");
    skelet2d_init(instance, show_command);
    const int focus = skelet2d_get_renderfocus();
    if (focus != 1 && focus != 2)
        fatal_error("%s(%d) - (init_main) - Illegal renderfocus.\n", SRC_FILE, __LINE__);
    d3dlib_init(focus, 10, 10, 4096);
    start_progress_bar();
    log_printf("Initing game\n");
    init_game();
    log_printf("Initing game timer.\n");
    g_timer.init();
    log_printf("Calling 'handle_progress_bar'");
    handle_progress_bar();
    log_printf("Calling 'end_progress_bar'");
    end_progress_bar();
    log_printf("Calling 'start_framecount_timing'");
    start_framecount_timing();
    get_mouse_input()->init(instance, xvga_hwnd);
    g_cop_radio.init();
}

void exit_main()
{
    // The shut-down has begun: a signal now (a second one, or the deadline
    // of the first) ends the process only once the results are written.
    plat::SignalHold hold;
    exit_framecount_timing();
    log_printf("Exiting game\n");
    exit_game();
    log_printf("Exiting race engine lib\n");
    log_printf("Exiting objects\n");
    obj3d_exit();
    log_printf("Exiting 3d lib\n");
    d3dlib_exit();
    log_printf("Exiting 2d skelet\n");
    skelet2d_exit();
    log_printf("Ready\n");
}

void exit_game()
{
    DeleteParticleSystems();
    g_car_sound.Stop();
    ExitSndFxEngine();
    ini_save_all();
    free_damages();
    release_anim_config();
    exit_2d_graphics();
    exit_finish_flag();
    exit_skidmarks();
    pth_exit_paths();
    exit_car_shadow();
    exit_game_actions();
    if (g_background == 0) exit_moving_sky();
    rceng_exit_engine();
}

void release_anim_config()
{
    log_printf("release_anim_config\n");
    anm_release_anims();
}

int my_handle_win_msg()
{
    bool waited = false;
    bool took;
    do
    {
        took = false;
        plat::Msg m;
        if (plat::peek_message(m, true))
        {
            took = true;
            if (m.message == plat::WM_QUIT) return 1;
            plat::translate_message(m);
            plat::dispatch_message(m);
        }
        // A window closed during the start-up had its quit message taken by
        // a start-up pump: with the window gone and nothing queued, the race
        // ends as if the quit had come here.
        if (!took && plat::main_window() == 0) return 1;
        if (app_active == 0)
        {
            plat::wait_message();
            waited = true;
        }
    } while (took || app_active == 0);
    if (waited)
    {
        restore_surface(xvga_screen);
        restore_surface(xvga_back_screen);
        restore_surface(xvga_buffer_screen);
        text_restore_lost();
        d3dlib_restore_zbuffer();
        g_txtcache.reset();
    }
    return 0;
}

void save_level_screenshot()
{
    char name[32];
    std::snprintf(name, sizeof name, "lvl%2.2d_%2.2d.bmp", g_etappe, g_screenshot_count);
    save_bmp(1, name);
    ++g_screenshot_count;
}

void start_framecount_timing()
{
    g_timing_start_clock = game_clock();
    g_timing_frames = 0;
}

void handle_framecount_timing()
{
    ++g_timing_frames;
}

void exit_framecount_timing()
{
    const float seconds = static_cast<float>(game_clock() - g_timing_start_clock) * 0.001f;
    log_printf("(%d) frames (%f) sec\n", g_timing_frames, seconds);
    // No time at all (a virtual clock that did not move) gives 0, not a division by zero.
    log_printf("fps = %f\n", seconds > 0.0f ? g_timing_frames / seconds : 0.0f);
}
