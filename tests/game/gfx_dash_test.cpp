#include "game/gfx_2d.h"
#include "game/gfx_dash.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/lan_main.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/skelet2d.h"
#include "game/tr_main.h"
#include "game/winmain.h"
#include "libraries/dxdraw/initlib.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "tests/game/display2d_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Picture = std::vector<std::uint16_t>;

// The demo's HUD on the buffer screen (the render focus), with numbered
// language texts and a race whose only drawn items are those a test turns on.
class Dashboard : public Display2d
{
  protected:
    void SetUp() override
    {
        Display2d::SetUp();
        init_ascii_fonts();
        ASSERT_EQ(init_2d_graphics(), 0);
        g_language_text_count = LAN_MAX_TEXTS;
        for (int i = 0; i < LAN_MAX_TEXTS; ++i)
            std::snprintf(g_language_texts[i], LAN_TEXT_SIZE, "TEXT %d", i);
        // Every test starts well after the messages of the one before ended.
        static std::uint32_t base = 1000000;
        base += 1000000;
        m_base = base;
        at(0);
        for (int timer : {0, 3, 11}) // lap, race and checkpoint clocks
        {
            gm_init_timer(timer, NO_RECORD, 0);
            gm_start_timer(timer);
        }
        // The panels go to the render focus; the tests read the buffer screen.
        m_focus = g_skelet2d_settings.render_focus;
        g_skelet2d_settings.render_focus = FOCUS_BUFFER_SCREEN;
        quiet_race();
        g_hardware_3d = 1;
        g_gfx_overlay_detail = 0;
        g_etappe = 0;
        g_nr_laps = 3;
        set_damage(0);
        set_turbo(0);
    }
    void TearDown() override
    {
        exit_2d_graphics();
        quiet_race();
        g_gfx_overlay_detail = 3;
        g_skelet2d_settings.render_focus = m_focus;
        Display2d::TearDown();
    }
    // No pause, event, tuning, message, bonus or checkpoint, no key held, and
    // a circuit: what an earlier test left would show panels of its own.
    static void quiet_race()
    {
        g_pause_request = 0;
        g_event_overlay = 0;
        g_tweak_mode = 0;
        g_bonus_countdown = 0;
        g_checkpoint_passed = 0;
        g_hud_message = -1;
        g_track_info[0].m_circuit = 1;
        g_laps_done = 0;
        g_player_race_position = 0;
        g_player_chunk = 0;
        g_player_object = -1; // no car: none drives the wrong way
        plat::release_all_keys();
    }
    // The tick count at `ms` after the test's start, a multiple of 1000.
    void at(std::uint32_t ms) const { plat::clock_set_tick(m_base + ms); }
    static Picture picture(const std::function<void()>& draw)
    {
        clear();
        draw();
        return pixels();
    }
    static Picture dashboard() { return picture(draw_dashboard); }
    static int ink_in(const Picture& p, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += p[y * 640 + x] != 0;
        return n;
    }
    static bool same_in(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (a[y * 640 + x] != b[y * 640 + x]) return false;
        return true;
    }
    static void centred(int item, int font, const char* text, int dx = 0, int dy = 0)
    {
        draw_2d_text(FOCUS_BUFFER_SCREEN, item, get_font(font), 1, dx, dy, "%s", text);
    }
    // The bounding box of the pixels in which two pictures differ.
    struct Box
    {
        int left = 640, top = 480, right = 0, bottom = 0;
        bool empty() const { return right <= left; }
    };
    static Box changed(const Picture& a, const Picture& b)
    {
        Box box;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (a[y * 640 + x] != b[y * 640 + x])
                {
                    box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
                    box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
    std::uint32_t m_base = 0;
    int m_focus = 0;
};

TEST(DashboardTexts, TimesSplitsSpeedAndGaugeFrames)
{
    struct Time
    {
        int ms;
        const char* text;
    };
    const Time times[] = {{83456, "01:23:4"},
                          {NO_RECORD, "--:--:-"},
                          {0, "00:00:0"},
                          {3599999, "59:59:9"},
                          {6000000, "100:00:0"}};
    for (const Time& t : times)
    {
        char s[DASH_TEXT_SIZE];
        dash_time_text(t.ms, s);
        EXPECT_STREQ(s, t.text) << t.ms;
    }
    const Time splits[] = {
        {-1234, "-01.2"}, {0, "+00.0"}, {99, "+00.0"}, {61234, "+01.2"}, {-59999, "-59.9"}};
    for (const Time& t : splits)
    {
        char s[DASH_TEXT_SIZE];
        dash_split_text(t.ms, s);
        EXPECT_STREQ(s, t.text) << t.ms;
    }
    EXPECT_EQ(dash_shown_speed(100, 1), 62);
    EXPECT_EQ(dash_shown_speed(-100, 1), 62); // reversing shows the speed, not its sign
    EXPECT_EQ(dash_shown_speed(-100, 0), 100);
    EXPECT_EQ(dash_shown_speed(7, 0), 7);

    struct Gauge
    {
        int value, frames, turbo_frame, damage_frame;
    };
    const Gauge gauges[] = {
        {100, 10, 9, 9}, {100, 11, 10, 10}, {0, 11, 0, 0},  {50, 11, 5, 5}, {99, 11, 10, 9},
        {1, 11, 0, 0},   {79, 11, 8, 7},    {100, 1, 0, 0}, // one frame: no division by zero
        {-5, 11, 0, 0},  {150, 11, 10, 10},
    };
    for (const Gauge& g : gauges)
    {
        EXPECT_EQ(dash_turbo_frame(g.value, g.frames), g.turbo_frame)
            << g.value << " of " << g.frames;
        EXPECT_EQ(dash_damage_frame(g.value, g.frames), g.damage_frame)
            << g.value << " of " << g.frames;
    }
}

TEST_F(Dashboard, OverlayDetailChoosesThePanels)
{
    struct Case
    {
        int detail, circuit, time_panel, lap_rows, speed_panel;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 1, 0, 0, 1},
        {3, 1, 1, 1, 1}, {3, 0, 1, 0, 1}, // a point-to-point panel has no lap rows
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "detail " << c.detail << " circuit " << c.circuit);
        g_gfx_overlay_detail = c.detail;
        g_track_info[0].m_circuit = c.circuit;
        const Picture p = dashboard();
        EXPECT_EQ(ink_in(p, 474, 15, 640, 60) > 0, c.time_panel != 0);
        EXPECT_EQ(ink_in(p, 490, 160, 640, 220) > 0, c.lap_rows != 0);
        EXPECT_EQ(ink_in(p, 484, 340, 640, 480) > 0, c.speed_panel != 0);
        if (!c.time_panel && !c.speed_panel)
        {
            EXPECT_EQ(ink(p), 0);
        }
        // A finish or arrest sequence owns the screen: no panel at all.
        g_event_overlay = 1;
        EXPECT_EQ(ink(dashboard()), 0);
        g_event_overlay = 0;
    }
}

TEST_F(Dashboard, CircuitPanelShowsItsLapValues)
{
    g_gfx_overlay_detail = 3;
    for (int i = 33; i <= 39; ++i) // labels out of the way of the values
        g_language_texts[i][0] = 0;
    const auto row = [](int item, int font, const char* text)
    {
        return picture(
            [&]
            {
                draw_2d_item(FOCUS_BUFFER_SCREEN, 51, 0, 1, 0, 0);
                draw_2d_text(FOCUS_BUFFER_SCREEN, item, get_font(font), 0, 0, 0, "%s", text);
            });
    };
    const auto height = [](int font) { return get_font(font)->chars['A'].glyph->height; };
    g_lap_record = NO_RECORD;
    g_last_lap_time = 83456;
    g_laps_done = 0;
    g_nr_laps = 10;
    Picture p = dashboard();
    EXPECT_TRUE(same_in(p, row(44, 12, "--:--:-"), 553, 92, 640, 92 + height(12)));
    // No lap completed yet: the last lap time is not shown.
    EXPECT_TRUE(same_in(p, row(46, 12, "--:--:-"), 553, 109, 640, 109 + height(12)));
    EXPECT_TRUE(same_in(p, row(50, 11, "-/-"), 571, 209, 640, 209 + height(11)));

    g_lap_record = 61000;
    g_laps_done = 2;
    g_nr_laps = 9;
    p = dashboard();
    EXPECT_TRUE(same_in(p, row(44, 12, "01:01:0"), 553, 92, 640, 92 + height(12)));
    EXPECT_TRUE(same_in(p, row(46, 12, "01:23:4"), 553, 109, 640, 109 + height(12)));
    EXPECT_TRUE(same_in(p, row(50, 11, "3/9"), 571, 209, 640, 209 + height(11)));
    g_laps_done = 0;
    g_nr_laps = 3;
    g_lap_record = NO_RECORD;
}

// The race position out of the seven cars of a race (one alone without
// racers), and the point-to-point panel's record is the race record, not the
// lap record: each read as the glyphs the panel's fonts give.
TEST_F(Dashboard, TimePanelsShowThePositionOfSevenAndTheRaceRecord)
{
    g_gfx_overlay_detail = 3;
    for (int i : {33, 34, 35, 36, 37, 38, 39, 52}) // labels out of the way of the values
        g_language_texts[i][0] = 0;
    // The picture of the panel with only `text` in `item`, compared over
    // the row of that item.
    const auto shows = [](const Picture& p, int panel, int item, int font, const char* text)
    {
        const Picture want = picture(
            [&]
            {
                draw_2d_item(FOCUS_BUFFER_SCREEN, panel, 0, 1, 0, 0);
                draw_2d_text(FOCUS_BUFFER_SCREEN, item, get_font(font), 0, 0, 0, "%s", text);
            });
        const t_layout_item& at = g_display_layout[layout_picture_set()][item];
        const int h = get_font(font)->chars['0'].glyph->height;
        return same_in(p, want, at.x, at.y, 640, at.y + h);
    };
    g_lap_record = 12000;
    g_race_record = 75300;
    struct Case
    {
        int circuit, opponents, position;
        const char* shown;
    };
    for (const Case c : {Case{1, 6, 2, "3/7"}, Case{0, 6, 0, "1/7"}, Case{0, 0, 0, "1/1"}})
    {
        SCOPED_TRACE(testing::Message() << "circuit " << c.circuit << " " << c.shown);
        g_track_info[0].m_circuit = c.circuit;
        g_opponents = c.opponents;
        g_player_race_position = c.position;
        const Picture p = dashboard();
        if (c.circuit)
            EXPECT_TRUE(shows(p, 51, 48, 11, c.shown));
        else
        {
            EXPECT_TRUE(shows(p, 57, 61, 11, c.shown));
            EXPECT_TRUE(shows(p, 57, 59, 11, "01:15:3"));
            EXPECT_FALSE(shows(p, 57, 59, 11, "00:12:0"));
        }
    }
    g_opponents = 0;
    g_player_race_position = 0;
    g_lap_record = g_race_record = NO_RECORD;
}

TEST_F(Dashboard, SpeedPanelShowsMilesInBritishMode)
{
    g_gfx_overlay_detail = 2;
    for (int i = 53; i <= 55; ++i) // labels out of the way of the number
        g_language_texts[i][0] = 0;
    const int h = get_font(0)->chars['A'].glyph->height;
    struct Case
    {
        int british, kmh, frame;
        const char* shown;
    };
    const Case cases[] = {{1, 100, 1, "062"}, {0, -100, 0, "100"}, {0, 7, 0, "007"}};
    for (const Case& c : cases)
    {
        g_british = c.british;
        g_player_speed = c.kmh;
        const Picture expected = picture(
            [&]
            {
                draw_2d_item(FOCUS_BUFFER_SCREEN, 52, c.frame, 1, 0, 0);
                draw_2d_text(FOCUS_BUFFER_SCREEN, 56, get_font(0), 0, 0, 0, "%s", c.shown);
            });
        EXPECT_TRUE(same_in(dashboard(), expected, 484, 428, 640, 428 + h)) << c.shown;
    }
    g_british = 0;
    g_player_speed = 0;
}

// The software renderer's speed panel is the hardware one moved down by 240
// rows per resolution step: on this 640 x 480 screen the lower half shows what
// the hardware picture has 240 rows higher (the panel itself falls off the
// screen; a smaller shift would bring its top rows into view).
TEST_F(Dashboard, SoftwareSpeedPanelIsShiftedDown)
{
    g_gfx_overlay_detail = 2;
    g_player_speed = 123;
    const Picture hard = dashboard();
    g_hardware_3d = 0;
    const Picture soft = dashboard();
    g_hardware_3d = 1;
    g_player_speed = 0;
    ASSERT_GT(ink_in(hard, 484, 340, 640, 480), 0);
    int wrong = 0;
    for (int y = 240; y < 480; ++y)
        for (int x = 484; x < 640; ++x)
            wrong += soft[y * 640 + x] != hard[(y - 240) * 640 + x];
    EXPECT_EQ(wrong, 0);
}

// Each line of the panel is its own language text (the pause's 24 to 26,
// the quit question's 27 to 29), centred on its layout item in its font: the
// title in the large font 10, the two lines below in font 6.
TEST_F(Dashboard, PauseAndQuitPanelsShowTheirTexts)
{
    struct Request
    {
        int request, first_text;
    };
    const t_layout_item* layout = g_display_layout[layout_picture_set()];
    const int fonts[3] = {10, 6, 6};
    for (const Request r : {Request{1, 24}, Request{2, 27}})
    {
        g_pause_request = r.request;
        for (int i = 24; i <= 29; ++i)
            g_language_texts[i][0] = 0;
        const Picture bare = dashboard();
        EXPECT_GT(ink(bare), 0) << "the panel's picture";
        for (int line = 0; line < 3; ++line)
        {
            SCOPED_TRACE(testing::Message() << "request " << r.request << " line " << line);
            std::snprintf(g_language_texts[r.first_text + line], LAN_TEXT_SIZE, "WMW");
            const Picture shown = dashboard();
            g_language_texts[r.first_text + line][0] = 0;
            const Box box = changed(bare, shown);
            ASSERT_FALSE(box.empty()) << "the text is not shown";
            const t_layout_item& at = layout[35 + line];
            const int h = get_font(fonts[line])->chars['A'].glyph->height;
            EXPECT_NEAR((box.left + box.right) / 2.0, at.x, 2.0) << "centred across";
            EXPECT_GE(box.top, at.y - h / 2);
            EXPECT_LE(box.bottom, at.y - h / 2 + h);
            // Its glyphs are those of its font, each pixel of them on the panel.
            const Picture alone = picture([&] { centred(35 + line, fonts[line], "WMW"); });
            int wrong = 0;
            for (std::size_t i = 0; i < alone.size(); ++i)
                wrong += alone[i] != 0 && shown[i] != alone[i];
            EXPECT_EQ(wrong, 0) << "in font " << fonts[line];
        }
    }
    g_pause_request = 2;
    std::snprintf(g_language_texts[27], LAN_TEXT_SIZE, "QUIT");
    const Picture quit = dashboard();
    // The panel stays over an event sequence, which hides everything else.
    g_event_overlay = 1;
    g_gfx_overlay_detail = 3;
    EXPECT_TRUE(dashboard() == quit);
    g_event_overlay = 0;
    g_gfx_overlay_detail = 0;
    // The software renderer's view is a quarter of the screen to the lower
    // left: the same panel 160 pixels to the left and 120 down.
    g_hardware_3d = 0;
    const Picture soft = dashboard();
    g_hardware_3d = 1;
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const bool inside = y >= 120 && x < 480;
            wrong += soft[y * 640 + x] != (inside ? quit[(y - 120) * 640 + x + 160] : 0);
        }
    EXPECT_EQ(wrong, 0);
    g_pause_request = 3; // no request of the dashboard's
    EXPECT_EQ(ink(dashboard()), 0);
}

// The pause loop waits without drawing: the frame that asks must already show
// the panel when it is presented.
TEST_F(Dashboard, AKeyThatAsksShowsItsPanelInTheSameFrame)
{
    struct Case
    {
        int key, request;
    };
    const Case cases[] = {{'P', 1}, {plat::vk::ESCAPE, 2}};
    for (const Case& c : cases)
    {
        g_game_state = GS_RACING;
        g_pause_request = 0;
        plat::set_key(c.key, true);
        check_game_keys();
        plat::release_all_keys();
        EXPECT_EQ(g_pause_request, c.request);
        const Picture shown = picture(draw_2d_display);
        EXPECT_GT(ink(shown), 0) << c.request;
        EXPECT_TRUE(shown == dashboard()) << c.request;
    }
}

TEST_F(Dashboard, MessageLineBlinksForTwoSecondsAndANewOneRestartsIt)
{
    const auto message = [](const char* text) { return picture([&] { centred(76, 10, text); }); };
    at(100); // an odd 100 ms slice
    g_hud_message = 44;
    EXPECT_TRUE(dashboard() == message("TEXT 44"));
    EXPECT_EQ(g_hud_message, -1);
    EXPECT_GT(ink(message("TEXT 44")), 0);
    at(200); // even
    EXPECT_EQ(ink(dashboard()), 0);
    at(1900);
    EXPECT_TRUE(dashboard() == message("TEXT 44"));
    at(1400);
    g_hud_message = 45;
    EXPECT_EQ(ink(dashboard()), 0); // an even slice
    at(2300);                       // over 2 s after the first message, 900 ms after the second
    EXPECT_TRUE(dashboard() == message("TEXT 45"));
    at(3300);
    EXPECT_TRUE(dashboard() == message("TEXT 45"));
    at(3500);
    EXPECT_EQ(ink(dashboard()), 0);
    at(3700);
    EXPECT_EQ(ink(dashboard()), 0);
}

TEST_F(Dashboard, CheckpointShowsTheSplitOnACircuitAndTheCountDownElsewhere)
{
    const Picture split = picture([&] { centred(77, 15, "-01.2"); });
    ASSERT_GT(ink(split), 0);
    g_split_difference = -1234;
    at(100);
    g_checkpoint_passed = 1;
    EXPECT_TRUE(dashboard() == split);
    EXPECT_EQ(g_checkpoint_passed, 0);
    at(200);
    EXPECT_EQ(ink(dashboard()), 0);
    at(1900);
    EXPECT_TRUE(dashboard() == split);
    at(2100);
    EXPECT_EQ(ink(dashboard()), 0);

    // Point to point: the flag is only the count-down's to clear.
    g_track_info[0].m_circuit = 0;
    at(5100);
    g_checkpoint_passed = 1;
    EXPECT_EQ(ink(dashboard()), 0);
    EXPECT_EQ(g_checkpoint_passed, 1);
    g_bonus_countdown = 1;
    EXPECT_EQ(ink(dashboard()), 0); // below detail 3 nothing is drawn
    EXPECT_EQ(g_checkpoint_passed, 0);
    g_gfx_overlay_detail = 3;
    gm_init_timer(11, 5000, 1);
    gm_start_timer(11);
    g_checkpoint_speed = 50;
    const Picture p = dashboard();
    EXPECT_GT(ink_in(p, 235, 15, 405, 60), 0);
    const Picture countdown = picture(
        [&]
        {
            draw_2d_item(FOCUS_BUFFER_SCREEN, 73, 0, 1, 0, 0);
            centred(74, 10, "CHECKPOINT");
            centred(75, 11, "100"); // 5000 ms at 50 ms a unit
        });
    EXPECT_TRUE(same_in(p, countdown, 200, 0, 440, 100));
}

TEST_F(Dashboard, HeavyDamageBlinksTheGauge)
{
    g_gfx_overlay_detail = 2;
    for (int damage : {79, 80, 100})
    {
        set_damage(damage);
        at(0); // an even 200 ms slice
        const Picture shown = dashboard();
        at(200);
        const Picture odd = dashboard();
        if (damage < 80)
            EXPECT_TRUE(odd == shown);
        else
        {
            EXPECT_FALSE(same_in(odd, shown, 541, 349, 575, 383)) << "gauge " << damage;
            EXPECT_FALSE(same_in(odd, shown, 580, 349, 640, 365)) << "number " << damage;
            // Gauge and number go; the rest of the speed panel stays.
            EXPECT_TRUE(same_in(odd, shown, 484, 400, 640, 480)) << damage;
        }
    }
}

TEST_F(Dashboard, TweakModeShowsThePlayersChunkWhileCIsHeld)
{
    g_tweak_mode = 1;
    g_player_chunk = 123;
    EXPECT_EQ(ink(dashboard()), 0);
    plat::set_key('C', true);
    const Picture p = dashboard();
    EXPECT_GT(ink_in(p, 0, 100, 80, 130), 0);
    EXPECT_EQ(ink_in(p, 0, 100, 80, 130), ink(p));
}

TEST_F(Dashboard, FinishMessageIsCentredOnTheScreen)
{
    const Picture p = picture(draw_finish_message);
    EXPECT_GT(ink(p), 0);
    EXPECT_EQ(ink_in(p, 200, 200, 440, 280), ink(p));
    EXPECT_TRUE(p == picture([&] { centred(63, 14, "TEXT 17"); }));
}
} // namespace
