/*
 * Runs the two sequences that take the camera away from the player, and the police speech that
 * goes with arrests and chases. Each sequence is a start, poll, end trio: start saves or builds
 * its state, poll is called until it returns non-zero, and end hands over to the next game state.
 * Both sequences borrow the CAM_ANY camera slot, so each sets that camera's locks afresh. The
 * third arrest links them, because its poll switches to the game-over state instead of waiting.
 * The sliding texts count their progress in frames, so their update has to run once per drawn
 * frame.
 */
#include "game/ev_arrest.h"
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/obj_phys.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_cops_chase.h"
#include "game/ai_radio.h"
#include "game/cm_main.h"
#include "game/gfx_asci.h"
#include "game/gfx_dash.h"
#include "game/gfx_wolk.h"
#include "game/lan_main.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/skelet2d.h"
#include "game/snd_main.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "platform/core/process.h"
#include "platform/surface/results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Raised by arrest_start before the message, speech or poll look at it, so they see 1 for the
// first arrest. A value of 3 turns the arrest into a game over.
int g_times_caught = 0;
// Camera mode and slot as they were before the arrest camera took over; arrest_end puts them back.
int g_arrest_saved_camera_mode = 0;
int g_arrest_saved_camera_slot = 0;
std::uint32_t g_arrest_timestamp = 0;
int g_arrest_mode = 0;

namespace
{
constexpr int k_arrest_ms = 4000;
constexpr int k_game_over_wait_ms = 1000;
constexpr std::uint32_t k_smoke_ms = 200;
constexpr int k_text_font = 14;
// Leaves room for the terminating zero in the 20 characters of t_slide_text::m_text.
constexpr int k_max_text = 19;
constexpr float k_units = 4096; // the sequences' angles: a full turn

t_speech_sample g_arrest_1[1] = {{"ARREST_1A", -1}};
t_speech_sample g_arrest_2[1] = {{"ARREST_2A", -1}};
t_speech_sample g_arrest_3[4] = {
    {"ARREST_3A", -1}, {"ARREST_3B", -1}, {"ARREST_3C", -1}, {"ARREST_3D", -1}};
t_speech_sample g_start_chase[13];
t_speech_sample g_quit_chase[5];

// The initialised flag of the upper text also tells game_over_poll whether there is a car and a
// camera circle to animate.
t_slide_text g_upper_text, g_lower_text;

// The camera circle of the game over.
int g_frames_per_turn = 0;
float g_circle_radius = 0, g_circle_height = 0;
int g_circle_angle = 0, g_circle_step = 0;
std::uint32_t g_wreck_smoke_time = 0;
bool g_smoked = false;
// Start of the key wait, -1 until the first poll. It is 64 bits wide so that -1 can't collide with
// a 32-bit tick count.
std::int64_t g_game_over_timestamp = -1;

c_camera& slot_camera(int slot)
{
    return cameras[g_camera_slots[slot]];
}

// The frame time the sequences count their frames in; a first frame that
// took no time counts as one at 60 Hz.
float frame_time()
{
    const float t = g_timer.get_elapsed();
    return t > 0 ? t : 1.0f / 60.0f;
}

// Returns the source number that was started, or -1 when the sample has no source or the engine
// doesn't return one.
int start_speech(const t_speech_sample& s)
{
    if (s.source < 0) return -1;
    CSndSource* source = g_snd_engine.m_Sources.Get(s.source);
    if (!source) return -1;
    source->Start(0);
    return s.source;
}

bool speech_silent()
{
    return !skelet2d_get_sound() || skelet2d_get_sfx_volume() == 0;
}

const D3DVECTOR& player_position()
{
    return _d3d_objects[main_objects[g_player_object].m_object3d].m_position;
}
} // namespace

void find_speech_group(t_speech_sample* group, int count)
{
    for (int i = 0; i < count; ++i)
    {
        group[i].source = snd_find_static_source(group[i].name);
        if (group[i].source == -1)
            fatal_error("%s (%d) Static sample %s not found!", SRC_FILE, __LINE__, group[i].name);
    }
}

// Has to run before any speech is played, since it fills in the source numbers. The numbered names
// count from 1, so index 0 becomes START_CHASE_1.
void register_speech_samples()
{
    for (int i = 0; i < 13; ++i)
        std::snprintf(g_start_chase[i].name, sizeof g_start_chase[i].name, "START_CHASE_%d", i + 1);
    for (int i = 0; i < 5; ++i)
        std::snprintf(g_quit_chase[i].name, sizeof g_quit_chase[i].name, "QUIT_CHASE_%d", i + 1);
    // The sound types are read with sound off too: a missing sample is
    // fatal either way, not only on the machines that play it.
    find_speech_group(g_arrest_1, 1);
    find_speech_group(g_arrest_2, 1);
    find_speech_group(g_arrest_3, 4);
    find_speech_group(g_start_chase, 13);
    find_speech_group(g_quit_chase, 5);
}

// Valid only after arrest_start has counted the arrest: with sound on, a count outside 1 to 3 is
// fatal. The third arrest picks one of four samples at random.
int ev_cops_play_arrest()
{
    if (speech_silent()) return -1;
    switch (g_times_caught)
    {
    case 1:
        return start_speech(g_arrest_1[0]);
    case 2:
        return start_speech(g_arrest_2[0]);
    case 3:
        return start_speech(g_arrest_3[plat::rand() % 4]);
    default:
        fatal_error("%s (%d) Illegal value for g_times_caught: %d", SRC_FILE, __LINE__,
                    g_times_caught);
    }
}

int ev_cops_play_quit_chase(int object)
{
    if (speech_silent()) return -1;
    // Giving up on the player is always spoken; for another car only about one time in three.
    if (object != g_player_object && plat::rand() % 3 != 0) return -1;
    return start_speech(g_quit_chase[plat::rand() % 5]);
}

void ev_cops_radio_arrest()
{
    g_cop_radio.post_event(RADIO_ARREST, 0);
}

// The third arrest sets no message here, because arrest_poll turns it into a game over with its
// own texts.
void show_arrest_message()
{
    if (g_times_caught == 1) g_hud_message = 49;
    if (g_times_caught == 2) g_hud_message = 50;
}

void set_arrest_camera()
{
    c_camera& cam = slot_camera(CAM_ANY);
    const int body = main_objects[g_player_object].m_object3d;
    cam.set_target_lock(body, 0, 20, 0);
    D3DVECTOR p;
    // With a chaser, the camera goes on the line from the car through the police car, 40 units
    // beyond it and 30 up. With the car at (0,0,0) and the police car at (0,0,100), it lands at
    // (0,30,140).
    const int cop = ai_cops_find_chaser(g_player_object);
    if (cop >= 0)
    {
        // Behind the police car, looking past it at the arrested car.
        const D3DVECTOR& car = player_position();
        const D3DVECTOR& c = _d3d_objects[main_objects[cop].m_object3d].m_position;
        float dx = c.x - car.x, dy = c.y - car.y, dz = c.z - car.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // When both cars share one position the direction stays zero, which avoids dividing by
        // zero and puts the camera straight above them.
        if (length > 0)
        {
            dx /= length;
            dy /= length;
            dz /= length;
        }
        p = D3DVECTOR{c.x + dx * 40, c.y + dy * 40 + 30, c.z + dz * 40};
    }
    else
    {
        const int n = g_road.m_chunks.m_size;
        // Without a chaser the camera looks back from the next road chunk. The modulo wraps the
        // last chunk to the first, and a negative result is replaced by 0 below.
        const int chunk = n > 0 ? (main_objects[g_player_object].m_chunk + 1) % n : 0;
        p = n > 0 ? g_chunks[g_road.m_chunks[chunk < 0 ? 0 : chunk]].m_position : player_position();
        p.y += 20;
    }
    // The game over locks this same slot to the car's body, so a lock left behind is dropped
    // before a fixed position is set.
    cam.release_position_lock();
    cam.set_position(p.x, p.y, p.z);
    cam.update();
    change_active_camera(CAM_ANY);
}

void arrest_start()
{
    g_times_caught += 1;
    log_printf("Arrest %d of the player.\n", g_times_caught);
    g_arrest_saved_camera_mode = get_player_camera_mode();
    g_arrest_saved_camera_slot = g_active_camera_slot;
    // Without a car (a race set up without its world) there is nothing to show.
    if (g_player_object >= 0)
    {
        // The arrest camera looks at the car from outside, so its draw flag is forced on when
        // coming from camera mode 3.
        if (g_arrest_saved_camera_mode == 3) main_objects[g_player_object].m_draw = 1;
        set_arrest_camera();
    }
    show_arrest_message();
    g_arrest_mode = 0;
    if (g_player_object >= 0) ev_cops_radio_arrest();
    g_arrest_timestamp = plat::tick_count();
}

// Non-zero means finished, which includes the case that something else has already changed the
// game state.
int arrest_poll()
{
    if (g_game_state != GS_ARRESTED) return 1;
    if (g_times_caught >= 3)
    {
        // The reason goes in before the state changes, because game_over_start stops with a fatal
        // error when none is set.
        g_game_over_reason = 2;
        set_game_state(GS_GAME_OVER);
        return 1;
    }
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps past zero.
    return plat::tick_count() - g_arrest_timestamp >= static_cast<std::uint32_t>(k_arrest_ms);
}

void arrest_end()
{
    // After the third arrest the state is already game over, so neither the camera nor the racing
    // state may be restored here.
    if (g_game_state != GS_ARRESTED) return;
    change_active_camera(g_arrest_saved_camera_slot);
    set_player_camera_mode(g_arrest_saved_camera_mode);
    set_game_state(GS_RACING);
}

void set_game_over_camera()
{
    const c_camera& active = slot_camera(g_active_camera_slot);
    const D3DVECTOR zero{0, 0, 0};
    // Offsets are copied by value before CAM_ANY is changed, so this also holds when CAM_ANY is
    // itself the active slot. An unlocked camera contributes a zero offset.
    const D3DVECTOR pos = active.m_position_lock ? active.get_position_lock_offset() : zero;
    const D3DVECTOR target = active.m_target_lock ? active.get_target_lock_offset() : zero;
    c_camera& cam = slot_camera(CAM_ANY);
    const int body = main_objects[g_player_object].m_object3d;
    cam.set_position_lock(body, pos.x, pos.y, pos.z);
    cam.set_target_lock(body, target.x, target.y, target.z);
    cam.update();
    change_active_camera(CAM_ANY);
}

void game_over_wreck_smoke()
{
    const std::uint32_t now = plat::tick_count();
    // At most one puff per 200 ms; g_smoked lets the first one through without a wait.
    if (g_smoked && now - g_wreck_smoke_time < k_smoke_ms) return;
    g_smoked = true;
    g_wreck_smoke_time = now;
    // The puff is scattered from -9 to 8 units across and 13 to 18 along, then turned by the car's
    // heading so that it stays at the same end of the car.
    const float across = static_cast<float>(plat::rand() % 18 - 9);
    const float along = static_cast<float>(16 + plat::rand() % 6 - 3);
    const int heading =
        static_cast<int>(_d3d_objects[main_objects[g_player_object].m_object3d].m_rotation[1]);
    D3DVECTOR offset;
    rotate_xz_y(offset, across, along, heading);
    const D3DVECTOR& p = player_position();
    add_cloud(p.x + offset.x, p.y + 5, p.z + offset.z, 0, 0, 0);
}

void game_over_start()
{
    log_printf("Game over (reason %d).\n", g_game_over_reason);
    g_game_over_timestamp = -1;
    g_smoked = false;
    int upper = 0;
    if (g_game_over_reason == -1)
        fatal_error("%s (%d) No game over mode set!", SRC_FILE, __LINE__);
    else if (g_game_over_reason == 0)
        upper = 40;
    else if (g_game_over_reason == 2)
        upper = 42;
    else
        fatal_error("%s (%d) Illegal game over mode set: %d!", SRC_FILE, __LINE__,
                    g_game_over_reason);
    // Without a car (a race set up without its world) there is nothing to show.
    if (g_player_object < 0) return;
    // The mode is set first because set_game_over_camera copies its offsets from whichever camera
    // is active.
    set_player_camera_mode(1);
    set_game_over_camera();
    slide_text_init(g_upper_text, g_language_texts[upper], k_text_font, xvga_yres / 4, 1.5f, 1);
    slide_text_init(g_lower_text, g_language_texts[43], k_text_font, xvga_yres / 2, 3.0f, 0);
    // Aims at 8 seconds per turn, measured by the current frame time. At 60 Hz that is about 480
    // frames and a step of 4096 / 480, cut to 8, so a real turn takes 512 frames.
    g_frames_per_turn = std::max(1, static_cast<int>(8.0f / frame_time()));
    const D3DVECTOR offset = slot_camera(CAM_ANY).get_position_lock_offset();
    // The circle keeps the horizontal distance and height of the copied camera offset, so only the
    // angle changes during the sequence.
    g_circle_radius = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    g_circle_height = offset.y;
    // Minus a quarter turn: the cosine is 0 and the sine -1, so the circle begins at offset z =
    // -radius. The angle is never reduced to one turn afterwards.
    g_circle_angle = -1024;
    g_circle_step = static_cast<int>(k_units / static_cast<float>(g_frames_per_turn));
}

int game_over_poll()
{
    if (g_upper_text.m_initialised)
    {
        if (get_damage() >= 99) game_over_wreck_smoke();
        slot_camera(CAM_ANY).set_position_lock_offset(g_circle_radius * table_cos(g_circle_angle),
                                                      g_circle_height,
                                                      g_circle_radius * table_sin(g_circle_angle));
        g_circle_angle += g_circle_step;
        const int upper_done = slide_text_update(g_upper_text);
        const int lower_done = slide_text_update(g_lower_text);
        // The texts are chained: the upper one arriving starts the lower one, and the lower one
        // arriving sends the upper one out again. Both conditions stay true on later frames, and
        // repeating these assignments does no harm.
        if (lower_done) g_upper_text.m_direction = 1;
        if (upper_done) slide_text_start(g_lower_text);
    }
    const std::uint32_t now = plat::tick_count();
    if (g_game_over_timestamp < 0) g_game_over_timestamp = now;
    // Keys are ignored for the first second, so one still held down from driving can't end the
    // sequence at once. This wait also applies without a car.
    if (now - static_cast<std::uint32_t>(g_game_over_timestamp) <
        static_cast<std::uint32_t>(k_game_over_wait_ms))
        return 0;
    return key_is_down(plat::vk::ESCAPE) || key_is_down(plat::vk::RETURN) ||
           key_is_down(plat::vk::SPACE);
}

// Works when no texts were set up too, since freeing an empty record only resets it.
void game_over_end()
{
    slide_text_free(g_upper_text);
    slide_text_free(g_lower_text);
    set_game_state(GS_RACE_OVER);
}

// Renders the text once into its own surface, which the update then copies from row by row. The
// record must be empty or freed beforehand, because its surface pointer is overwritten. Durations
// are turned into a frame count using the frame time at this moment.
void slide_text_init(t_slide_text& record, const char* text, int font, int y, float seconds,
                     int active)
{
    const int length = static_cast<int>(std::strlen(text));
    if (length > k_max_text)
        fatal_error("%s (%d) String too long for gfx\n Length: %d", SRC_FILE, __LINE__, length);
    t_ascii_set* set = get_font(font);
    select_ascii_set(set);
    // At least one pixel each way, so an empty text still gets a valid surface.
    record.m_width = std::max(1, ascii_text_width(text));
    record.m_height = std::max(1, set->largest_height);
    record.m_surface = make_mem_surface(record.m_width, record.m_height);
    const std::uint32_t key_pixel = convert_color(255, 8);
    const plat::ColorKey key{key_pixel, key_pixel};
    plat::HRESULT hr = record.m_surface->set_color_key(plat::DDCKEY_SRCBLT, &key);
    if (hr == plat::DD_OK) hr = xvga_buffer_screen->set_color_key(plat::DDCKEY_SRCBLT, &key);
    if (hr != plat::DD_OK) fatal_error("Error setting color key %s!", dd_error_name(hr));
    // The text is drawn in the corner of a screen buffer that isn't the current render target,
    // then copied out, so the picture being built is left alone.
    const int focus = skelet2d_get_renderfocus();
    int other = 0;
    if (focus == FOCUS_SCREEN || focus == FOCUS_BUFFER_SCREEN)
        other = FOCUS_BACK_SCREEN;
    else if (focus == FOCUS_BACK_SCREEN)
        other = FOCUS_BUFFER_SCREEN;
    else
        fatal_error("%s (%d) Unknown renderfocus. Focus: %d", SRC_FILE, __LINE__, focus);
    // Filling with the key colour first makes everything around the letters transparent in later
    // copies.
    fill_focus_rect(other, 0, 0, record.m_width, record.m_height, key_pixel);
    ascii_draw_text(other, 0, 0, text);
    const plat::Rect r{0, 0, record.m_width, record.m_height};
    record.m_surface->blt(&r, focus_surface(other), &r, plat::DDBLT_WAIT);
    record.m_target = focus_surface(focus);
    record.m_y = y;
    record.m_frames = std::max(1, static_cast<int>(seconds / frame_time()));
    record.m_frame = 0;
    record.m_direction = 0;
    record.m_active = active;
    std::snprintf(record.m_text, sizeof record.m_text, "%s", text);
    record.m_initialised = 1;
}

void slide_text_start(t_slide_text& record)
{
    if (!record.m_initialised)
        fatal_error("%s (%d) Text structure not initted yet!", SRC_FILE, __LINE__);
    record.m_active = 1;
}

int slide_text_update(t_slide_text& record)
{
    if (!record.m_initialised)
        fatal_error("%s (%d) Text structure not initted yet!", SRC_FILE, __LINE__);
    if (!record.m_active) return 0;
    const int screen_w = xvga_xres;
    const int rest_x = (screen_w - record.m_width) / 2;
    // The last frame of sliding in is drawn as one block at the exact resting place, and repeats
    // for as long as the text stays. The sine steps alone fall just short: 90 frames give steps of
    // 11 and end at 979, not 1024.
    if (record.m_direction == 0 && record.m_frame == record.m_frames - 1)
    {
        const plat::Rect d{rest_x, record.m_y, rest_x + record.m_width,
                           record.m_y + record.m_height};
        record.m_target->blt(&d, record.m_surface, nullptr, plat::DDBLT_KEYSRC | plat::DDBLT_WAIT);
        return 1;
    }
    // A quarter sine wave over the slide, so the rows start fast and slow down as they reach the
    // middle.
    const int a = record.m_frame * (1024 / std::max(1, record.m_frames));
    const float s = table_sin(a);
    for (int i = 0; i < record.m_height; ++i)
    {
        // Even rows come in from the right edge, odd rows from the left. On a 640 wide screen with
        // a 200 wide text they start at 640 and -200, pass 430 and 10 at s = 0.5, and meet at 220.
        const int x = i % 2 == 0 ? static_cast<int>(screen_w - s * (screen_w - rest_x))
                                 : static_cast<int>(s * (rest_x + record.m_width) - record.m_width);
        // Only the part of the row that lies on the screen.
        int left = x, src_left = 0, right = x + record.m_width;
        // A row starting at -50 skips its first 50 source pixels and is drawn from 0, keeping
        // source and destination equally wide so that nothing is stretched.
        if (left < 0)
        {
            src_left = -left;
            left = 0;
        }
        right = std::min(right, screen_w);
        const int y = record.m_y + i;
        if (right <= left || y < 0 || y >= xvga_yres) continue;
        const plat::Rect d{left, y, right, y + 1};
        const plat::Rect src{src_left, i, src_left + (right - left), i + 1};
        record.m_target->blt(&d, record.m_surface, &src, plat::DDBLT_KEYSRC | plat::DDBLT_WAIT);
    }
    if (record.m_direction == 0)
    {
        if (++record.m_frame >= record.m_frames)
        {
            record.m_frame = record.m_frames - 1;
            return 1;
        }
    }
    else if (--record.m_frame < 0)
    {
        // Holding at frame 0 keeps a text that has slid out just off the screen, and each further
        // update reports completion again.
        record.m_frame = 0;
        return 1;
    }
    return 0;
}

void slide_text_free(t_slide_text& record)
{
    if (record.m_surface) record.m_surface->release();
    // Resetting the whole record clears the initialised flag and the surface pointer, so a second
    // free doesn't release the surface twice.
    record = t_slide_text{};
}
