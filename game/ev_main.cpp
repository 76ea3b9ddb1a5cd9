/*
 * Runs a table of slots, each holding a start, a poll and an end function. start_game_action runs
 * the start function at once and takes the slot, handle_game_actions polls the taken slots, and
 * end_game_action runs the end function and frees the slot. init_game_actions has to come first,
 * because starting, polling or ending an action before it is a fatal error. The other functions
 * are mostly callbacks for the count-down, the finish and the speed-camera flash; as callbacks
 * take no arguments, they keep their progress in globals between polls.
 */
#include "game/ev_main.h"
#include "engine/cam_main.h"
#include "engine/rd_main.h"
#include "engine/obj_main.h"
#include "game/cm_main.h"
#include "game/gfx_dash.h"
#include "game/gfx_sky.h"
#include "game/gfx_flag.h"
#include "game/gm_settings.h"
#include "game/skelet2d.h"
#include "game/car_snd.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/pth_cam.h"
#include "game/pth_main.h"
#include "game/snd_main.h"
#include "game/tob_main.h"
#include "game/tr_main.h"
#include "game/winmain.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"

#include <cstring>

t_game_action g_game_actions[GAME_ACTION_COUNT];
int g_finish_timestamp = -1;
int g_finish_flag_shown = 0;
plat::PaletteEntry g_flash_saved_palette[256];
int g_flash_frames = 0;

namespace
{
int g_actions_initted = 0;

constexpr int k_flyby_path_type = 1;
constexpr int k_finish_wait_ms = 1500;
constexpr unsigned char k_palette_read_only = 0x40;

// The text is itself the format string, so it must hold a %s for the file and then a %d for the
// line.
void require_initted(const char* text, int line)
{
    if (!g_actions_initted) fatal_error(text, SRC_FILE, line);
}

bool finish_keys_down()
{
    return key_is_down(plat::vk::ESCAPE) || key_is_down(plat::vk::RETURN) ||
           key_is_down(plat::vk::SPACE);
}

} // namespace

// Finished at the first poll, so an action that uses it ends in the first pass that reaches its
// slot.
int race_start_poll()
{
    return 1;
}

// Hands the id back unchanged so that the check can stand inside a subscript; file and line are
// the caller's, so the message points there.
int check_game_action_index(const char* file, int line, int id)
{
    if (id < 0 || id >= GAME_ACTION_COUNT)
        fatal_error("%s (%d) Illegal game action index:%d!", file, line, id);
    return id;
}

int game_action_busy(int id)
{
    return g_game_actions[check_game_action_index(SRC_FILE, __LINE__, id)].m_free ? 0 : 1;
}

void init_game_actions()
{
    // m_free must be set to 1 here: a slot that is merely zeroed counts as taken, and polling it
    // would stop on its null poll function. End functions of actions still running are not called.
    for (t_game_action& a : g_game_actions)
        a = t_game_action{nullptr, nullptr, nullptr, 1};
    g_actions_initted = 1;
}

void exit_game_actions()
{
    require_initted("%s (%d) Game actions not initted!", __LINE__);
    // Actions still running get their end functions called, in id order, so what they changed is
    // put back by the same code as in a normal end.
    for (int id = 0; id < GAME_ACTION_COUNT; ++id)
        if (!g_game_actions[id].m_free) end_game_action(id);
    g_actions_initted = 0;
}

void start_game_action(int id, ga_start_fn start, ga_poll_fn poll, ga_end_fn end)
{
    t_game_action& a = g_game_actions[check_game_action_index(SRC_FILE, __LINE__, id)];
    require_initted("%s (%d) Game Actions not initted!", __LINE__);
    // A taken slot keeps its running action, and the new request is dropped without an error.
    // Callers that need to know can ask game_action_busy first.
    if (!a.m_free) return;
    a.m_poll = poll;
    a.m_start = start;
    a.m_end = end;
    // The slot still counts as free while its start function runs: game_action_busy gives 0 for it
    // there, and calling end_game_action on it from there would be fatal.
    if (start) start();
    a.m_free = 0;
}

void handle_game_actions()
{
    require_initted("%s (%d) Game actions not initted!", __LINE__);
    // An action started during this pass with a higher id is polled in this
    // same pass, because the loop reads each slot when it reaches it.
    for (int id = 0; id < GAME_ACTION_COUNT; ++id)
    {
        t_game_action& a = g_game_actions[id];
        if (a.m_free) continue;
        // start_game_action accepts a null poll function, so the mistake shows up only here, at
        // the first pass after the start.
        if (!a.m_poll)
            fatal_error("%s (%d) NULL pointer for command function. Index=%d", SRC_FILE, __LINE__,
                        id);
        if (a.m_poll() != 0) end_game_action(id);
    }
}

void end_game_action(int id)
{
    t_game_action& a = g_game_actions[check_game_action_index(SRC_FILE, __LINE__, id)];
    require_initted("%s (%d) Game Actions not initted!", __LINE__);
    if (a.m_free)
        fatal_error("%s (%d) Trying to delete a free game action slot! Index=%d", SRC_FILE,
                    __LINE__, id);
    // Freed only after the end function, so an end function cannot restart
    // its own action.
    if (a.m_end) a.m_end();
    a = t_game_action{nullptr, nullptr, nullptr, 1};
}

// Race start, action 2.
int find_start_flyby_path()
{
    // The first path of the fly-by type wins; -1 tells start_race_sequence that there is none and
    // the count-down has to start directly.
    for (int i = 0; i < g_paths_available; ++i)
        if (g_paths[i].m_type == k_flyby_path_type) return i;
    return -1;
}

void start_race_sequence()
{
    const int path = find_start_flyby_path();
    if (path != -1)
        pth_camera_activate(path); // the fly-by's end starts the count-down
    else
        start_game_action(GA_COUNT_DOWN, countdown_start, countdown_poll, countdown_end);
}

// Count-down, action 1.
void countdown_start()
{
    snd_play_static_sample("START_ENGINES", 0);
    // A state of -1 is left alone, and countdown_poll takes it as finished, so the count-down then
    // ends at its first poll. Otherwise the state is set to 1 and the poll waits until other code
    // brings it to 0.
    if (g_start_anim_state != -1) g_start_anim_state = 1;
    g_car_sound.Start();
}

int countdown_poll()
{
    if (g_start_anim_state != 0 && g_start_anim_state != -1) return 0;
    // Played just once, because returning 1 ends the action in the same pass.
    snd_play_static_sample("GO", 0);
    return 1;
}

void countdown_end()
{
    set_game_state(0);
    c_camera& cam = cameras[g_camera_slots[0]];
    // Dampening goes off before the update, so the update already places the camera without it.
    cam.disable_dampening();
    cam.update();
    set_player_camera_mode(1);
    // Only leaves a request: the dashboard picks the text up at its next drawing and shows it for
    // two seconds.
    if (g_copland) g_hud_message = 47;
}

// Finish, action 4.
void finish_start()
{
    c_camera& cam = cameras[g_camera_slots[5]];
    // The camera is aimed and placed completely before change_active_camera makes it the current
    // one, so no frame is drawn from its old position.
    cam.set_target_lock(player_car_object3d(), 0.0f, 20.0f, 0.0f);
    // Above the road three chunks ahead of the player (the origin while no
    // stage is loaded).
    D3DVECTOR p;
    // Two lookups: the wrapped road position gives an entry in the road's chunk list, and that
    // entry is the index into g_chunks.
    if (g_road.m_chunks.m_size > 0)
        p = g_chunks[g_road.m_chunks[rceng_wrap_chunk(g_player_chunk + 3)]].m_position;
    cam.set_position(p.x, p.y + 40.0f, p.z);
    cam.update();
    change_active_camera(5);
    snd_play_static_sample("FINISH_JUICHEN", 0);
}

int finish_poll()
{
    const int now = static_cast<int>(plat::tick_count());
    // The clock starts at the first poll, not in finish_start. With a first poll at tick 10000,
    // the polls return 0 up to 11499, and from 11500 on the message is drawn and the keys count.
    if (g_finish_timestamp == -1) g_finish_timestamp = now;
    if (static_cast<unsigned>(now - g_finish_timestamp) < static_cast<unsigned>(k_finish_wait_ms))
        return 0;
    // The flag is raised once, on the first poll after the wait; the message below has to be drawn
    // again at each poll.
    if (g_hardware_3d && !g_finish_flag_shown)
    {
        set_finish_flag_visible(1);
        g_finish_flag_shown = 1;
    }
    draw_finish_message();
    if (!finish_keys_down()) return 0;
    // Holds the game here until all three keys are up, so that the press that closes the finish is
    // not still down for whatever reads the keys next.
    while (finish_keys_down())
    {
    }
    return 1;
}

void finish_end()
{
    set_radar_bonus(g_speed_cameras_destroyed);
    g_player_finished = 1;
    set_game_state(4);
}

// Speed-camera flash, action 0.
void flash_start()
{
    // Only the 8-bit flash changes the palette, so only it has something to save for flash_end.
    if (!g_8bit_mode) return;
    get_palette_entries(g_flash_saved_palette, 0, 256);
    for (int i = 0; i < 256; ++i)
        g_flash_saved_palette[i].flags = k_palette_read_only;
    g_flash_frames = 0;
}

int flash_poll()
{
    if (g_8bit_mode)
    {
        // With a palette the flash needs no drawing: all 256 colours become near-white and the
        // picture turns with them. The first poll counts 1 and returns 0, the second counts 2 and
        // returns 1, and flash_end then brings the saved colours back.
        plat::PaletteEntry white[256];
        for (plat::PaletteEntry& w : white)
            w = {235, 235, 235, k_palette_read_only};
        set_palette_entries(white, 0, 256);
        g_flash_frames += 1;
        return g_flash_frames >= 2 ? 1 : 0;
    }
    // Palette colour 15 in the screen's pixel format.
    clear_focus(skelet2d_get_renderfocus(), static_cast<int>(convert_color(15, 8)));
    // Without a palette the flash is one cleared frame, so the action is over after a single poll.
    return 1;
}

void flash_end()
{
    if (!g_8bit_mode) return;
    for (int i = 0; i < 256; ++i)
        g_flash_saved_palette[i].flags = k_palette_read_only;
    set_palette_entries(g_flash_saved_palette, 0, 256);
}
