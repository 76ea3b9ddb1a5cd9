// One race frame in its fixed order, the 3D frame, the per-frame keys, the
// pause and quit questions, and the game state with its single setter.
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/obj_phys.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_traffic.h"
#include "game/car_light.h"
#include "game/car_list.h"
#include "game/cm_main.h"
#include "game/ev_main.h"
#include "game/gfx_2d.h"
#include "game/gfx_radar.h"
#include "game/gfx_skid.h"
#include "game/gfx_sky.h"
#include "game/gfx_flag.h"
#include "game/gfx_wolk.h"
#include "game/gfx_dash.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/input.h"
#include "game/par_main.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/pth_main.h"
#include "game/skelet2d.h"
#include "game/snd_main.h"
#include "game/ai_fsm.h"
#include "game/ai_race.h"
#include "game/ev_arrest.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/viewport.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/font.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/mixer.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/clipblit.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"

#include <cmath>

namespace
{
// Timers 0 and 11 are the track time and the checkpoint count-down set up in init_etappe_timer.
// Pausing and resuming walk this same list, so a timer added here is handled by both.
constexpr int k_paused_timers[3] = {0, 3, 11};
constexpr int k_mixer_line = 4;

void wait_released(int key)
{
    wait_key_released(key);
}

// Every key that was down is released again.
void wait_any_key_press_and_release()
{
    // The key table is scanned before the first poll. The first key found down, lowest code first,
    // ends the wait once it has been let go.
    for (;; wait_key_poll())
        for (int k = 0; k < 256; ++k)
            if (key_is_down(k))
            {
                wait_released(k);
                return;
            }
}

void set_state_overlay(int on)
{
    g_event_overlay = on;
}

// Written straight to the render focus after the 3D scene has ended. A raw frame time of 0 is
// shown as rate 0 instead of being divided by.
void draw_developer_lines()
{
    const int focus = skelet2d_get_renderfocus();
    const float smooth = g_timer.get_elapsed();
    const float raw = g_timer.last_raw_time();
    focus_printf(focus, 10, 80, "frameRate: %f Real: %f", 1.0f / smooth,
                 raw > 0 ? 1.0f / raw : 0.0f);
    focus_printf(focus, 10, 100, "vchunks: %d", g_visible_chunks);
    focus_printf(focus, 10, 120, "road tris/verts: [%d]/[%d]", g_road.m_drawn_triangles,
                 g_road.m_drawn_vertices);
    focus_printf(focus, 10, 140, "object tris/verts: [%d]/[%d]", rceng_get_drawn_triangles(),
                 rceng_get_drawn_vertices());
}

// Stops the race timers and the racers' own clocks together; each call needs a matching
// resume_race_clocks, or the race goes on with its time standing still.
void pause_race_clocks()
{
    for (int t : k_paused_timers)
        gm_pause_timer(t);
    pause_racer_clocks();
}

void resume_race_clocks()
{
    for (int t : k_paused_timers)
        gm_resume_timer(t);
    resume_racer_clocks();
}

void quit_question()
{
    // Escape opened this question and also means no, so it must be up before the answers are read,
    // or the question would close at once.
    wait_released(plat::vk::ESCAPE);
    for (;; wait_key_poll())
    {
        const bool yes = key_is_down('J') || key_is_down('Y');
        const bool no = key_is_down(plat::vk::ESCAPE) || key_is_down('N');
        // Yes is handled before no, so with both held the race still ends. The new state clears
        // g_game_running; the function then returns through either branch.
        if (yes) set_game_state(GS_RACE_OVER);
        if (no)
        {
            wait_released(plat::vk::ESCAPE);
            return;
        }
        if (yes) return;
    }
}

// There is no wait for release here, so a key held down creates another system in every frame.
void developer_particle_keys()
{
    const int p = g_player_object;
    if (key_is_down('Q')) create_spark_system_at(p, p);
    if (key_is_down('W')) create_mail_system_at(p, p);
    if (key_is_down('E')) create_trash_system_at(p, p);
    if (key_is_down('A')) create_bird_system_at(p, p);
    if (key_is_down('S')) create_leaf_system_at(p, p);
}

void developer_camera_target_key()
{
    if (!key_is_down('M')) return;
    // Steps through 0 to 5, the rows of the AI cars, and 6, the player: from 5 the next press
    // gives 6, and from 6 it gives 7, which wraps to 0.
    g_debug_camera_target += 1;
    if (g_debug_camera_target > 6) g_debug_camera_target = 0;
    if (g_debug_camera_target < 6)
        set_camera_object(ai_row_object(g_debug_camera_target));
    else
        set_camera_object(g_player_object);
    // Without this wait one press would run through several targets, one in each frame.
    wait_released('M');
}

void developer_projection_keys()
{
    const bool plus = key_is_down(plat::vk::ADD) != 0;
    const bool minus = key_is_down(plat::vk::SUBTRACT) != 0;
    // A held key changes the factor by a tenth in every frame; with both keys down plus wins.
    if (!plus && !minus) return;
    if (plus)
        g_fov_factor *= 1.1f;
    else
        g_fov_factor *= static_cast<float>(1.0 / 1.1); // the float nearest to 1/1.1
    // Written as "not greater than" so that it catches a NaN as well as a factor shrunk to 0,
    // which would otherwise be divided by in the next line.
    if (!(g_fov_factor > 0.0f)) g_fov_factor = 0.01f;
    // The first distance shrinks as the angle grows: a factor of 0.5 passes 1.0 and half pi, a
    // factor of 0.25 passes 2.0 and a quarter pi.
    d3dlib_set_game_projection(0.5f / g_fov_factor, 12500.0f, g_fov_factor * k_math_pi);
}

// The two developer combinations: Shift+F5 on a point-to-point track gives a
// long checkpoint count-down; Shift+F6 makes the car invulnerable.
void developer_combinations()
{
    // Function key codes are consecutive, so F1 + 4 is F5. check_game_keys calls this outside its
    // g_tweak_mode test, so the combinations work in an ordinary race too.
    if (key_is_down(plat::vk::F1 + 4 + KEY_SHIFT_FLAG) && g_track_info[g_etappe].m_circuit == 0)
    {
        g_hud_message = 44;
        gm_set_timer(11, 100000);
    }
    if (key_is_down(plat::vk::F1 + 5 + KEY_SHIFT_FLAG))
    {
        g_hud_message = 46;
        g_invulnerable = 1;
    }
}
} // namespace

// Stores the state and runs what belongs to entering it. The value is stored before the switch, so
// whatever a case calls already reads the new state. Calling it again with the same state runs the
// entry work again; callers such as check_player_damage test the old state first.
void set_game_state(int state)
{
    g_game_state = state;
    switch (state)
    {
    case GS_RACING:
        set_state_overlay(0);
        // The player gets control here; start_game leaves both flags at 0 until this state is set.
        g_player_input_on = 1;
        g_player_car_free = 1;
        break;
    case GS_RACE_START:
        set_state_overlay(0);
        start_game_action(GA_RACE_START, start_race_sequence, race_start_poll, nullptr);
        break;
    case GS_OVERLAY_OFF:
        set_state_overlay(0);
        break;
    case GS_FINISH:
        set_state_overlay(1);
        start_game_action(GA_FINISH, finish_start, finish_poll, finish_end);
        break;
    case GS_RACE_OVER:
        g_player_input_on = 0;
        g_player_car_free = 0;
        // Ends the race for code that watches g_game_running; the overlay flag keeps the value it
        // had.
        g_game_running = 0;
        break;
    case GS_GAME_OVER:
        set_state_overlay(1);
        start_game_action(GA_GAME_OVER, game_over_start, game_over_poll, game_over_end);
        break;
    case GS_ARRESTED:
        set_state_overlay(1);
        start_game_action(GA_ARREST, arrest_start, arrest_poll, arrest_end);
        break;
    default:
        break; // stored with no effect
    }
}

// Enters the start sequence first and then puts the run flags in their starting values, with the
// player's input off and the car held.
void start_game()
{
    set_game_state(GS_RACE_START);
    reset_player_state();
    g_game_running = 1;
    g_player_finished = 0;
    g_player_input_on = 0;
    g_player_car_free = 0;
    apply_damage_levels();
}

void apply_damage_levels()
{
    // A mesh number of -1 marks a part without damage, which is skipped.
    for (int i = 0; i < 8; ++i)
        if (g_player_damage_mesh[i] != -1)
            rceng_apply_damage(g_player_object, i, g_player_damage_mesh[i]);
    // Without opponents the racer rows are left alone, so their object numbers are not used.
    if (!g_opponents) return;
    for (int r = 0; r < 6; ++r)
        for (int i = 0; i < 8; ++i)
            if (g_racers[r].m_dam[i] != -1)
                rceng_apply_damage(g_racers[r].m_object, i, g_racers[r].m_dam[i]);
}

void check_player_damage()
{
    // The state test makes this fire once: setting GS_GAME_OVER makes it false in the following
    // frames. It also keeps heavy damage from interrupting a finish or an arrest.
    if (get_damage() >= 99 && g_game_state == GS_RACING)
    {
        g_game_over_reason = 0;
        set_game_state(GS_GAME_OVER);
    }
}

// Runs one frame: time and input, movement, cameras, the 3D picture, keys and events, the 2D
// display, then the screen. Each step uses results of earlier ones, so a step moved up would work
// with the previous frame's values.
void handle_game()
{
    log_printf("handle_game()\n");
    log_printf("calling -> gt_update_timer()\n");
    // Comes first because the steps below, from the particles to the frame rate test, read the
    // elapsed time it sets.
    g_timer.UpdateTimes();
    get_mouse_input()->read();
    log_printf("calling -> rceng_handle_objects()\n");
    // Objects are handled over twice the drawn range, 50 chunks when 25 are drawn.
    rceng_handle_objects(main_objects[g_player_object].m_chunk, 2 * g_visible_chunks,
                         g_player_object);
    log_printf("calling -> ai_check_cars_outside_handling_range()\n");
    ai_check_cars_outside_handling_range(g_player_object);
    log_printf("calling -> handle_game_cameras()\n");
    // The cameras follow objects that have just moved, and the listener update and the drawing
    // come after them.
    handle_game_cameras();
    snd_update_listener();
    UpdateParticleSystems(g_timer.get_elapsed(), player_car_world_matrix());
    update_player_tyre_smoke();
    handle_skidmarks(g_player_object, g_tyre_squeal);
    log_printf("calling -> render_game()\n");
    render_game();
    log_printf("calling -> check_game_keys()\n");
    check_game_keys();
    pth_handle_activation();
    pth_handle_active();
    log_printf("calling -> handle_game_actions()\n");
    handle_game_actions();
    log_printf("calling -> check_player_damage()\n");
    check_player_damage();
    if (g_gfx_disable_overlay == 0)
    {
        log_printf("calling -> draw_2d_display()\n");
        draw_2d_display();
    }
    log_printf("calling -> update_game_screen()\n");
    update_game_screen();
    adapt_visible_chunks();
    // Handled after the screen update, so the finished frame stays in view while the pause loop
    // waits. The request is cleared afterwards, or the question would return in the next frame.
    if (g_pause_request != 0)
    {
        handle_pause_menu();
        g_pause_request = 0;
    }
    g_frame_count += 1;
    log_printf("end of handle_game()\n");
}

void render_game()
{
    if (g_waitvbl) wait_for_vertical_blank_end();
    if (!g_hardware_3d) draw_moving_sky();
    // The sky dome leaves a strip at the horizon that no triangle covers;
    // cleared to the viewport's background (the fog colour in fog), it shows
    // nothing of earlier frames. The software renderer's sky picture has
    // just been put there and covers the screen above the land.
    d3dlib_clear_flags(g_hardware_3d ? D3DCLEAR_TARGET : 0);
    if (!g_hardware_3d) d3dlib_bind_default_texture();
    d3dlib_begin_scene();
    // The road and the objects get the same first chunk and count, so both cover the same stretch.
    const int first = first_visible_chunk(2);
    g_road.draw(first, g_visible_chunks);
    update_bkg();
    if (!g_hardware_3d) d3dlib_bind_default_texture();
    rceng_draw_objects(first, g_visible_chunks);
    DrawParticleSystems();
    draw_waypoints();
    if (g_gfx_radar && g_gfx_overlay_detail > 0) g_radar.draw_radar();
    draw_skidmarks();
    // Puffs are blended additively onto the colours already in the target, so the road, sky and
    // objects must be drawn before them.
    draw_clouds();
    draw_finish_flag();
    d3dlib_end_scene();
    if (g_tweak_mode && key_is_down(plat::vk::F12)) draw_developer_lines();
}

// Picks where the drawn range starts from the angle between the camera's view and the road. With
// the camera in chunk 100, 40 chunks visible and a lead of 2, looking along the road starts at 98,
// looking back at 62 and looking sideways at 80.
int first_visible_chunk(int lead)
{
    const int c = g_camera_slots[10 + g_active_camera_slot];
    const D3DVECTOR d = g_chunks[g_road.m_chunks[c]].m_direction;
    const float dx = d.x, dy = d.y, dz = d.z;
    const c_camera& cam = cameras[g_camera_slots[g_active_camera_slot]];
    const float vx = cam.m_target.x - cam.m_position.x;
    const float vy = cam.m_target.y - cam.m_position.y;
    const float vz = cam.m_target.z - cam.m_position.z;
    const float dl = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
    // The cosine of the angle between the two directions; 0.5736 is about 55 degrees. A direction
    // of length zero would divide by zero, so it counts as looking along the road.
    const float s = (dl > 0 && vl > 0) ? (dx * vx + dy * vy + dz * vz) / (dl * vl) : 1.0f;
    int first;
    if (s > 0.5736f)
        first = c - lead;
    else if (s < -0.5736f)
        first = c - g_visible_chunks + lead;
    else
        first = c - g_visible_chunks / 2;
    if (first < 0) first = rceng_wrap_chunk(first);
    // A drawing range longer than the road leaves the one wrap still
    // negative; such a chunk number would index outside the road.
    if (const int n = g_road.m_chunks.m_size; first < 0 && n > 0) first = (first % n + n) % n;
    return first;
}

void update_game_screen()
{
    const int focus = skelet2d_get_renderfocus();
    if (focus == 1)
        update_screen();
    else if (focus == 2)
    {
        // Focus 2 needs a full-screen copy before the update; focus 1 is shown as it is.
        blit_focus_rect(2, 1, 0, 0, xvga_xres, xvga_yres, 0, 0, xvga_xres, xvga_yres, 0);
        update_screen();
    }
    else
        fatal_error("%s(%d) - (winmain) - Illegal renderfocus.\n", SRC_FILE, __LINE__);
}

void adapt_visible_chunks()
{
    if (g_game_state != GS_RACING) return;
    // The smoothed frame time never exceeds the float 0.1 s, so the test is
    // made in double precision, where 1 / 0.1f lies just below 10: a machine
    // that stays at 10 frames a second or fewer does get a shorter range.
    const double fps = 1.0 / static_cast<double>(g_timer.get_elapsed());
    const int floor = g_hardware_3d ? 25 : 15;
    // One chunk goes per slow frame, so a drop from 40 to 25 takes 15 of them. Nothing here raises
    // the range again, and a range already at or below the floor is kept.
    if (fps < 10.0 && g_visible_chunks > floor) g_visible_chunks -= 1;
}

void check_game_keys()
{
    if (g_tweak_mode)
    {
        developer_particle_keys();
        developer_camera_target_key();
        developer_projection_keys();
    }
    developer_combinations();
    if (key_is_down('D'))
    {
        g_gfx_overlay_detail = (g_gfx_overlay_detail + 1) % 4;
        // Without the wait a single press would step through several of the four detail levels.
        wait_released('D');
    }
    // The finish and game over sequences cannot be paused or quit from here.
    const bool may_ask = g_game_state != GS_FINISH && g_game_state != GS_GAME_OVER;
    if (key_is_down(plat::vk::ESCAPE) && may_ask) g_pause_request = 2;
    // Tested after Escape, so with both keys down the plain pause replaces the quit question.
    if (key_is_down('P') && may_ask) g_pause_request = 1;
}

void handle_pause_menu()
{
    // The volume is read before muting, so the player's own level can be put back afterwards.
    const int volume = get_mixer_volume(k_mixer_line);
    set_mixer_volume(k_mixer_line, 0);
    pause_race_clocks();
    if (g_pause_request == 1)
    {
        // The P that asked for the pause must be up first; otherwise it would count as the key
        // that ends it.
        wait_released('P');
        wait_any_key_press_and_release();
    }
    else if (g_pause_request == 2)
        quit_question();
    resume_race_clocks();
    set_mixer_volume(k_mixer_line, volume);
    // Starts the frame clock afresh, so the time spent waiting is not taken for one very long
    // frame.
    g_timer.reset();
}
