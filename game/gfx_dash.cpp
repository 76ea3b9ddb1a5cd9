/*
 * Draws the race display anew each frame from the game's global state. draw_dashboard calls the
 * panels one after another, and each panel decides for itself whether the detail level, the kind
 * of track or the blink phase lets it appear. Messages and passed checkpoints arrive as globals
 * that the drawing code reads and resets, while g_dash remembers since when they have been on
 * screen. The functions at the end turn times, speed, turbo and damage into texts and frame
 * numbers without drawing anything. The finish message is drawn on its own by the finish sequence.
 */
#include "game/gfx_dash.h"
#include "game/car_list.h"
#include "game/gfx_2d.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/lan_main.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/skelet2d.h"
#include "game/tr_main.h"
#include "game/winmain.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/font.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/sprite.h"
#include "platform/core/clock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Holds a single request, which draw_message_line takes and sets back to -1. A second text written
// before the next drawing replaces the first.
int g_hud_message = -1;

namespace
{
constexpr std::uint32_t k_shown_ms = 2000; // message line and split time
constexpr int k_lap_timer = 0;
constexpr int k_race_timer = 3;
constexpr int k_checkpoint_timer = 11;

// What has to outlast a frame: the dashboard is redrawn from nothing each time, so the start of
// each two-second display is kept here.
struct t_dash_state
{
    int m_message = -1; // language text on the message line, -1 none
    std::uint32_t m_message_tick = 0;
    bool m_split_shown = false;
    std::uint32_t m_split_tick = 0;
};
t_dash_state g_dash;

std::uint32_t now()
{
    return plat::tick_count();
}
// Blinks by the clock, with no state: time is cut into slices and every second one is true. With
// 300 ms slices, tick 450 lies in slice 1 and shows, tick 650 lies in slice 2 and hides. Displays
// with the same slice length blink together.
bool odd_slice(std::uint32_t slice_ms)
{
    return (now() / slice_ms) % 2 == 1;
}
// The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
// it gives 512 ms.
bool within(std::uint32_t start, std::uint32_t ms)
{
    return now() - start < ms;
}

int focus()
{
    return skelet2d_get_renderfocus();
}
const char* text(int i)
{
    return g_language_texts[lan_check_text_index(i)];
}
// Only for items that have an animation; an anim of -1 is not caught here.
int frame_count(int item)
{
    return xvga_anims[g_display_layout[layout_picture_set()][item].anim].frame_count;
}

// The software renderer draws its view in one quarter of the screen; the
// warnings and panels follow it there.
int soft_dx()
{
    return g_hardware_3d ? 0 : -(xvga_xres / 4) * g_screen_res;
}
int soft_dy()
{
    return g_hardware_3d ? 0 : (xvga_yres / 4) * g_screen_res;
}
int soft_speed_dy()
{
    return g_hardware_3d ? 0 : 240 * g_screen_res;
}

void label(int item, int font, int index)
{
    draw_2d_text(focus(), item, get_font(font), 0, 0, 0, "%s", text(index));
}

void time_value(int item, int font, int ms)
{
    char s[DASH_TEXT_SIZE];
    dash_time_text(ms, s);
    draw_2d_text(focus(), item, get_font(font), 0, 0, 0, "%s", s);
}

void race_position(int item)
{
    // The stored position counts from 0, so 2 is shown as 3/7. The total is 7 with opponents and 1
    // when driving alone.
    draw_2d_text(focus(), item, get_font(11), 0, 0, 0, "%d/%d", g_player_race_position + 1,
                 g_opponents ? 7 : 1);
}

bool is_circuit()
{
    return g_track_info[g_etappe].m_circuit != 0;
}

void draw_wrong_way()
{
    // The blink phase is tested first, so the driving direction is worked out only in the slices
    // that would show the warning.
    if (odd_slice(300) && !car_is_driving_forward(g_player_object))
        draw_2d_item(focus(), 29, 0, 1, soft_dx(), soft_dy());
}

void draw_point_to_point_times()
{
    // The panel's background goes first, so that the labels and values lie on top of it. The same
    // order holds in the circuit panel.
    draw_2d_item(focus(), 57, 0, 1, 0, 0);
    label(38, 10, 33);
    time_value(39, 11, gm_get_timer(k_race_timer));
    label(58, 10, 52);
    time_value(59, 11, g_race_record);
    label(60, 10, 38);
    race_position(61);
}

void draw_circuit_times()
{
    draw_2d_item(focus(), 51, 0, 1, 0, 0);
    label(38, 10, 33);
    time_value(39, 11, gm_get_timer(k_race_timer));
    label(40, 10, 34);
    label(41, 13, 35);
    time_value(42, 12, gm_get_timer(k_lap_timer));
    label(43, 13, 36);
    time_value(44, 12, g_lap_record);
    label(45, 13, 37);
    // Until a lap is complete there is no last lap time, and NO_RECORD makes the field show
    // dashes.
    time_value(46, 12, g_laps_done != 0 ? g_last_lap_time : NO_RECORD);
    label(47, 10, 38);
    race_position(48);
    label(49, 10, 39);
    // The counter holds one digit each side.
    if (g_nr_laps > 9)
        draw_2d_text(focus(), 50, get_font(11), 0, 0, 0, "-/-");
    else
        draw_2d_text(focus(), 50, get_font(11), 0, 0, 0, "%d/%d", g_laps_done + 1, g_nr_laps);
}

void draw_time_panel()
{
    // The time panel needs the highest detail level, 3, while the speed panel appears from 2
    // upwards.
    if (g_gfx_overlay_detail != 3) return;
    if (is_circuit())
        draw_circuit_times();
    else
        draw_point_to_point_times();
}

void draw_damage_gauge(int dy)
{
    const int damage = get_damage();
    // From 80 on, the gauge and its number vanish together in every second 200 ms slice, as a
    // warning.
    if (damage >= 80 && odd_slice(200)) return;
    draw_2d_item(focus(), 3, dash_damage_frame(damage, frame_count(3)), 1, 0, dy);
    // The number is left out in 8-bit mode at g_screen_res 1; the gauge itself is still drawn.
    if (!(g_8bit_mode && g_screen_res == 1))
        draw_2d_text(focus(), 83, get_font(16), 0, 0, dy, "%2d@", damage);
}

void draw_speed_panel()
{
    if (g_gfx_overlay_detail < 2) return;
    const int dy = soft_speed_dy();
    const int f = focus();
    // The panel has two frames, 1 for British units and 0 for the others; the same switch converts
    // the number below.
    draw_2d_item(f, 52, g_british ? 1 : 0, 1, 0, dy);
    draw_2d_text(f, 53, get_font(10), 0, 0, dy, "%s", text(53));
    draw_2d_text(f, 55, get_font(10), 0, 0, dy, "%s", text(54));
    draw_2d_text(f, 7, get_font(10), 0, 0, dy, "%s", text(55));
    // Padded with zeros to three digits, so 85 appears as 085 and the number keeps its width.
    draw_2d_text(f, 56, get_font(0), 0, 0, dy, "%03d", dash_shown_speed(g_player_speed, g_british));
    draw_2d_item(f, 54, dash_turbo_frame(get_turbo(), frame_count(54)), 1, 0, dy);
    draw_damage_gauge(dy);
}

void draw_checkpoint_countdown()
{
    if (!g_bonus_countdown) return;
    if (g_gfx_overlay_detail == 3)
    {
        const int f = focus();
        draw_2d_item(f, 73, 0, 1, 0, 0);
        draw_2d_text(f, 74, get_font(10), 1, 0, 0, "CHECKPOINT");
        // Divides the remaining timer value by g_checkpoint_speed, which therefore must not be 0
        // while a count-down is running.
        draw_2d_text(f, 75, get_font(11), 1, 0, 0, "%d",
                     gm_get_timer(k_checkpoint_timer) / g_checkpoint_speed);
    }
    // Reset here as well, at any detail level, since a point-to-point track does not show the
    // split time that would otherwise use it up.
    g_checkpoint_passed = 0;
}

void draw_split_time()
{
    // Passing a checkpoint starts the two seconds, and passing another one meanwhile starts them
    // again with the new difference. The flag is reset at once, so one passage counts once.
    if (g_checkpoint_passed)
    {
        g_dash.m_split_shown = true;
        g_dash.m_split_tick = now();
        g_checkpoint_passed = 0;
    }
    if (!g_dash.m_split_shown) return;
    if (!within(g_dash.m_split_tick, k_shown_ms))
    {
        g_dash.m_split_shown = false;
        return;
    }
    if (!odd_slice(100)) return;
    char s[DASH_TEXT_SIZE];
    dash_split_text(g_split_difference, s);
    draw_2d_text(focus(), 77, get_font(15), 1, 0, 0, "%s", s);
}

void draw_checkpoint_display()
{
    if (is_circuit())
        draw_split_time();
    else
        draw_checkpoint_countdown();
}

void draw_message_line()
{
    // A new text replaces the one on display and gets its full two seconds. Requests made while
    // the event overlay is on wait until this function runs again.
    if (g_hud_message != -1)
    {
        g_dash.m_message = g_hud_message;
        g_dash.m_message_tick = now();
        g_hud_message = -1;
    }
    if (g_dash.m_message == -1) return;
    if (!within(g_dash.m_message_tick, k_shown_ms))
    {
        g_dash.m_message = -1;
        return;
    }
    if (odd_slice(100))
        draw_2d_text(focus(), 76, get_font(10), 1, 0, 0, "%s", text(g_dash.m_message));
}

void draw_pause_panel()
{
    // Each panel uses three texts in a row: 24 to 26 for the pause, 27 to 29 for the quit
    // question.
    const int first = g_pause_request == 1 ? 24 : 27; // pause, else the quit question
    const int f = focus(), dx = soft_dx(), dy = soft_dy();
    draw_2d_item(f, 34, 0, 1, dx, dy);
    draw_2d_text(f, 35, get_font(10), 1, dx, dy, "%s", text(first));
    draw_2d_text(f, 36, get_font(6), 1, dx, dy, "%s", text(first + 1));
    draw_2d_text(f, 37, get_font(6), 1, dx, dy, "%s", text(first + 2));
}
} // namespace

void draw_dashboard()
{
    log_printf("draw_dashboard()\n");
    if (!g_event_overlay)
    {
        draw_wrong_way();
        draw_time_panel();
        draw_speed_panel();
        draw_checkpoint_display();
        draw_message_line();
    }
    // Outside the overlay test and after the other panels, so the pause panel appears even during
    // an event overlay and lies on top of the rest.
    if (g_pause_request == 1 || g_pause_request == 2) draw_pause_panel();
    if (g_tweak_mode && key_is_down('C'))
    {
        // ascii_printf uses whichever font was selected last, so the font has to be chosen here.
        select_ascii_set(get_font(11));
        ascii_printf(focus(), 0, 100, "%d", g_player_chunk);
    }
    log_printf("end of draw_dashboard()\n");
}

void draw_finish_message()
{
    draw_2d_text(focus(), 63, get_font(14), 1, 0, 0, "%s", text(17));
}

void dash_time_text(int ms, char (&out)[DASH_TEXT_SIZE])
{
    // NO_RECORD is a marker and not a time, so it is sorted out before any arithmetic. 83450 ms
    // gives 01:23:4; the tenths are cut off, not rounded.
    if (ms == NO_RECORD)
        std::snprintf(out, sizeof out, "--:--:-");
    else
        std::snprintf(out, sizeof out, "%02d:%02d:%d", ms / 60000, (ms / 1000) % 60,
                      (ms / 100) % 10);
}

void dash_split_text(int ms, char (&out)[DASH_TEXT_SIZE])
{
    // The sign is written separately, so the digits come from the absolute value: -2350 gives
    // -02.3, and a difference of 0 gets a plus.
    const int a = std::abs(ms);
    std::snprintf(out, sizeof out, "%c%02d.%d", ms < 0 ? '-' : '+', (a / 1000) % 60,
                  (a / 100) % 10);
}

int dash_shown_speed(int kmh, int british)
{
    // The sign is dropped, so a negative speed also shows as a positive number. In British mode
    // 200 km/h becomes 125, with fractions cut off.
    const int speed = std::abs(kmh);
    return british ? static_cast<int>(speed * 0.625) : speed;
}

int dash_turbo_frame(int turbo, int frames)
{
    // The factor 100/101 keeps full turbo inside the gauge: with 10 frames, 100 becomes 99, then
    // 990 / 100 = 9, the last frame. A turbo of 50 becomes 49 and gives frame 4. The order of the
    // whole-number divisions matters.
    const int frame = turbo * 100 / 101 * frames / 100;
    return frame < 0 ? 0 : frame > frames - 1 ? frames - 1 : frame;
}

// damage / (100 / (frames - 1)) in whole numbers: the same value without the
// rounding of the inner division, and no division by zero for a one-frame gauge.
int dash_damage_frame(int damage, int frames)
{
    const int frame = damage * (frames - 1) / 100;
    // With 11 frames, damage 55 gives frame 5, and the last frame, 10, is reached only at 100.
    // Values outside 0 to 100 are held at the first or last frame.
    return frame < 0 ? 0 : frame > frames - 1 ? frames - 1 : frame;
}
