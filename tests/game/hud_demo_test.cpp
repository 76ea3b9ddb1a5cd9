// The demo's head-up display as its own data lays it out: the language
// texts, the fonts and the panels of "rc.img" at the places of the game's
// layout, in each screen mode of varno.ini RESOLUTION (0, 1, 2 and 5), as a
// player reads it.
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
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/sprite.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "tests/game/display2d_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Picture = std::vector<std::uint16_t>;

struct Mode
{
    int resolution, bit8, res, hardware, w, h;
};
const Mode k_modes[] = {
    {0, 1, 0, 0, 320, 200}, {1, 1, 1, 0, 640, 480}, {2, 0, 1, 1, 640, 480}, {5, 0, 0, 0, 320, 200}};

struct Box
{
    int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20);
    bool empty() const { return right <= left; }
    int height() const { return bottom - top; }
    void add(int x, int y)
    {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
    }
    bool meets(const Box& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

std::ostream& operator<<(std::ostream& s, const Box& b)
{
    return s << "[" << b.left << "," << b.top << " - " << b.right << "," << b.bottom << ")";
}

// One thing the dashboard draws: a sprite item's frame, or a text in a font
// (centred or from its item), each with the offsets the dashboard gives it.
struct Element
{
    Element(int item_, int frame_or_font_, int dx_, int dy_, bool sprite_, bool centred_,
            std::string text_)
        : item(item_), frame_or_font(frame_or_font_), dx(dx_), dy(dy_), sprite(sprite_),
          centred(centred_), text(std::move(text_))
    {
    }
    int item, frame_or_font, dx, dy;
    bool sprite, centred;
    std::string text; // a text's, or the sprite's name
    Box box;          // of its pixels (a text's ink and shadow)
};

class DemoHud : public Display2d
{
  protected:
    void SetUp() override
    {
        Display2d::SetUp();
        m_language_ini = read_file(std::string(RARA_DEMO_DIR) + "/LANGUAGE.INI");
        m_focus = g_skelet2d_settings.render_focus;
        g_skelet2d_settings.render_focus = FOCUS_BUFFER_SCREEN;
        m_hardware = g_hardware_3d;
        g_pause_request = 0;
        g_event_overlay = 0;
        g_tweak_mode = 0;
        g_bonus_countdown = 0;
        g_checkpoint_passed = 0;
        g_hud_message = -1;
        g_player_object = -1;
        g_british = 0;
        g_etappe = 0;
        plat::release_all_keys();
        // A moment when neither the gauges nor the warnings blink away.
        plat::clock_set_tick(4000000);
        // The widest values: every figure of the clocks, seven cars, the
        // last lap, full gauges.
        gm_init_timer(0, 0, 0);
        gm_init_timer(3, 0, 0);
        gm_start_timer(0);
        gm_start_timer(3);
        g_lap_record = 3599999;
        g_race_record = 3599999;
        g_last_lap_time = 83456;
        g_opponents = 6;
        g_player_race_position = 6;
        g_nr_laps = 3;
        g_laps_done = 2;
        g_player_speed = 188;
        set_damage(100);
        set_turbo(100);
        g_gfx_overlay_detail = 3;
    }
    void TearDown() override
    {
        leave();
        g_skelet2d_settings.render_focus = m_focus;
        g_hardware_3d = m_hardware;
        g_opponents = 0;
        g_player_race_position = 0;
        g_laps_done = 0;
        g_player_speed = 0;
        g_lap_record = g_race_record = NO_RECORD;
        g_track_info[0].m_circuit = 1;
        g_pause_request = 0;
        g_event_overlay = 0;
        set_damage(0);
        set_turbo(0);
        set_ascii_even_x(1);
        Display2d::TearDown();
    }

    // The mode's fonts, pictures and the demo's texts in `language`.
    void enter(const Mode& m, int language = 1)
    {
        leave();
        g_8bit_mode = m.bit8;
        g_screen_res = m.res;
        g_hardware_3d = m.hardware;
        std::string ini = m_language_ini;
        ini.replace(ini.find("language=1"), 10, "language=" + std::to_string(language));
        write_file("LANGUAGE.INI", ini);
        lan_load_texts();
        set_ascii_even_x(1); // as the game starts
        init_ascii_fonts();
        ASSERT_EQ(init_2d_graphics(), 0);
        m_entered = true;
        m_mode = m;
    }
    void leave()
    {
        if (m_entered) exit_2d_graphics();
        m_entered = false;
    }

    static const char* text(int i) { return g_language_texts[i]; }
    static std::string time_text(int ms)
    {
        char s[DASH_TEXT_SIZE];
        dash_time_text(ms, s);
        return s;
    }
    static int frames(int item)
    {
        return xvga_anims[g_display_layout[layout_picture_set()][item].anim].frame_count;
    }
    int speed_dy() const { return m_mode.hardware ? 0 : 240 * m_mode.res; }

    // What the speed panel and the circuit's or the point-to-point track's
    // time panel show in this state.
    std::vector<Element> panels(bool circuit) const
    {
        const int dy = speed_dy();
        const auto label = [](int item, int font, int index, int y = 0)
        { return Element{item, font, 0, y, false, false, text(index)}; };
        const auto value = [](int item, int font, const std::string& s, int y = 0)
        { return Element{item, font, 0, y, false, false, s}; };
        std::vector<Element> e;
        char damage[16];
        std::snprintf(damage, sizeof damage, "%2d@", get_damage());
        if (circuit)
        {
            e = {{51, 0, 0, 0, true, false, "time panel"},
                 label(38, 10, 33),
                 value(39, 11, time_text(gm_get_timer(3))),
                 label(40, 10, 34),
                 label(41, 13, 35),
                 value(42, 12, time_text(gm_get_timer(0))),
                 label(43, 13, 36),
                 value(44, 12, time_text(g_lap_record)),
                 label(45, 13, 37),
                 value(46, 12, time_text(g_last_lap_time)),
                 label(47, 10, 38),
                 value(48, 11, "7/7"),
                 label(49, 10, 39),
                 value(50, 11, "3/3")};
        }
        else
        {
            e = {{57, 0, 0, 0, true, false, "time panel"},
                 label(38, 10, 33),
                 value(39, 11, time_text(gm_get_timer(3))),
                 label(58, 10, 52),
                 value(59, 11, time_text(g_race_record)),
                 label(60, 10, 38),
                 value(61, 11, "7/7")};
        }
        const std::vector<Element> speed = {
            {52, 0, 0, dy, true, false, "speed panel"},
            label(53, 10, 53, dy),
            label(55, 10, 54, dy),
            label(7, 10, 55, dy),
            value(56, 0, "188", dy),
            {54, dash_turbo_frame(get_turbo(), frames(54)), 0, dy, true, false, "turbo gauge"},
            {3, dash_damage_frame(get_damage(), frames(3)), 0, dy, true, false, "damage gauge"},
        };
        e.insert(e.end(), speed.begin(), speed.end());
        if (!(m_mode.bit8 && m_mode.res == 1)) e.push_back(value(83, 16, damage, dy));
        return e;
    }
    // The pause panel (request 1) or the quit question (2).
    std::vector<Element> pause_panel(int request) const
    {
        const int first = request == 1 ? 24 : 27;
        const int dx = m_mode.hardware ? 0 : -(640 / 4) * m_mode.res;
        const int dy = m_mode.hardware ? 0 : (480 / 4) * m_mode.res;
        return {{34, 0, dx, dy, true, false, "pause panel"},
                {35, 10, dx, dy, false, true, text(first)},
                {36, 6, dx, dy, false, true, text(first + 1)},
                {37, 6, dx, dy, false, true, text(first + 2)}};
    }

    static void draw(const Element& e, int shift = 0)
    {
        if (e.sprite)
            draw_2d_item(FOCUS_BUFFER_SCREEN, e.item, e.frame_or_font, 1, e.dx + shift, e.dy);
        else
            draw_2d_text(FOCUS_BUFFER_SCREEN, e.item, get_font(e.frame_or_font), e.centred,
                         e.dx + shift, e.dy, "%s", e.text.c_str());
    }
    static Picture picture(const std::function<void()>& f)
    {
        clear();
        f();
        return pixels();
    }
    static Box box_of(const Picture& p, int shift = 0)
    {
        Box b;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (p[y * 640 + x] != 0) b.add(x - shift, y);
        return b;
    }
    // Each element's box, measured alone; those at the right of the screen
    // are drawn further left (by an even step, as characters stand at even
    // columns), so that the screen's edge cuts nothing of them.
    static void measure(std::vector<Element>& elements)
    {
        for (Element& e : elements)
        {
            const int shift = g_display_layout[layout_position_set()][e.item].x > 200 ? -160 : 0;
            e.box = box_of(picture([&] { draw(e, shift); }), shift);
        }
    }
    static const Element* find(const std::vector<Element>& e, const std::string& text)
    {
        for (const Element& x : e)
            if (x.text == text) return &x;
        return nullptr;
    }
    static const Element* find_item(const std::vector<Element>& e, int item)
    {
        for (const Element& x : e)
            if (x.item == item) return &x;
        return nullptr;
    }

    // The empty columns between the letters of a word, drawn as the mode draws
    // text (at even columns on the 640 x 480 screens).
    static std::vector<int> letter_gaps(int font, const std::string& word, int x)
    {
        clear_focus(FOCUS_BUFFER_SCREEN, 0);
        select_ascii_set(get_font(font));
        ascii_draw_text(FOCUS_BUFFER_SCREEN, x, 100, word.c_str());
        const std::vector<std::uint16_t> p = pixels();
        std::vector<int> gaps;
        int run = -1; // empty columns since the last ink, -1 before the first
        for (int col = 0; col < 640; ++col)
        {
            bool ink = false;
            for (int y = 100; y < 100 + get_font(font)->largest_height && !ink; ++y)
                ink = p[y * 640 + col] != 0;
            if (ink && run > 0) gaps.push_back(run);
            if (ink)
                run = 0;
            else if (run >= 0)
                ++run;
        }
        return gaps;
    }

    std::string m_language_ini;
    Mode m_mode{};
    bool m_entered = false;
    int m_focus = 0, m_hardware = 0;
};

// The lists the tests below reason about are what the dashboard draws: the
// same picture to the pixel.
TEST_F(DemoHud, TheListsAreWhatTheDashboardDraws)
{
    for (const Mode& m : k_modes)
    {
        enter(m);
        for (int circuit : {1, 0})
        {
            SCOPED_TRACE(testing::Message()
                         << "RESOLUTION " << m.resolution << " circuit " << circuit);
            g_track_info[0].m_circuit = circuit;
            const Picture want = picture(
                [&]
                {
                    for (const Element& e : panels(circuit))
                        draw(e);
                });
            EXPECT_GT(ink(want), 0);
            EXPECT_TRUE(picture(draw_dashboard) == want);
        }
        g_event_overlay = 1; // the pause panel alone
        for (int request : {1, 2})
        {
            g_pause_request = request;
            const Picture want = picture(
                [&]
                {
                    for (const Element& e : pause_panel(request))
                        draw(e);
                });
            EXPECT_TRUE(picture(draw_dashboard) == want)
                << "RESOLUTION " << m.resolution << " request " << request;
        }
        g_pause_request = 0;
        g_event_overlay = 0;
    }
}

// Each gauge and value of the speed and time panels has its label (in the
// demo's English) straight above it, nearer than anything else, or, in the
// rows of lap times, at its left.
TEST_F(DemoHud, EveryLabelStandsOverItsOwnGaugeOrValue)
{
    struct Pair
    {
        const char* label;
        int item; // of the gauge or value
        bool beside;
    };
    const Pair speed[] = {{"TURBO", 54, false}, {"SPEED", 56, false}, {"DAMAGE", 3, false}};
    const Pair circuit[] = {{"TIME", 39, false},     {"LAP", 42, true},  {"BEST", 44, true},
                            {"LAST", 46, true},      {"POS", 48, false}, {"LAPS", 50, false},
                            {"LAP TIMES", 42, false}};
    const Pair p2p[] = {{"TIME", 39, false}, {"RECORD", 59, false}, {"POS", 61, false}};
    for (const Mode& m : k_modes)
    {
        enter(m);
        for (int is_circuit : {1, 0})
        {
            std::vector<Element> e = panels(is_circuit);
            measure(e);
            std::vector<Pair> pairs(std::begin(speed), std::end(speed));
            if (is_circuit)
                pairs.insert(pairs.end(), std::begin(circuit), std::end(circuit));
            else
                pairs.insert(pairs.end(), std::begin(p2p), std::end(p2p));
            for (const Pair& p : pairs)
            {
                SCOPED_TRACE(testing::Message() << "RESOLUTION " << m.resolution << " \"" << p.label
                                                << "\" over item " << p.item);
                const Element* label = find(e, p.label);
                const Element* own = find_item(e, p.item);
                ASSERT_NE(label, nullptr);
                ASSERT_NE(own, nullptr);
                const Box& l = label->box;
                // The nearest thing below the label (or at its right) that
                // it shares columns (or rows) with.
                const Element* nearest = nullptr;
                int best = 1 << 20;
                for (const Element& x : e)
                {
                    if (&x == label || x.item == 51 || x.item == 52 || x.item == 57) continue;
                    const Box& b = x.box;
                    const int mid = (l.top + l.bottom) / 2;
                    const bool in_line = p.beside ? b.top <= mid && mid < b.bottom
                                                  : b.left < l.right && l.left < b.right;
                    const int distance = p.beside ? b.left - l.right : b.top - l.bottom;
                    if (in_line && distance >= -1 && distance < best) best = distance, nearest = &x;
                }
                ASSERT_NE(nearest, nullptr) << "nothing under " << l;
                // The heading of the lap times heads their rows, labels or times.
                const bool heading_over_its_row = p.item == 42 && nearest->item == 41;
                EXPECT_TRUE(nearest->item == p.item || heading_over_its_row)
                    << "the label " << l << " stands over \"" << nearest->text << "\" "
                    << nearest->box << ", not over " << own->box;
                // A row's label may stand a column away; one above stands close.
                if (!p.beside)
                {
                    EXPECT_LE(best, l.height() + own->box.height() / 2) << "far from it";
                }
            }
        }
    }
}

// No border or line of a panel, and no gauge, runs through a text or along
// its edge: under each text (and the column and row around it) the panels
// have one colour, their own, as every text stands on its panel. And no two
// texts overlap.
TEST_F(DemoHud, NoPanelLineCrossesAText)
{
    for (const Mode& m : k_modes)
        for (int language : {0, 1, 2})
        {
            enter(m, language);
            std::vector<std::vector<Element>> groups = {panels(1), panels(0), pause_panel(1),
                                                        pause_panel(2)};
            for (std::vector<Element>& e : groups)
            {
                measure(e);
                const Picture art = picture(
                    [&]
                    {
                        for (const Element& x : e)
                            if (x.sprite) draw(x);
                    });
                for (const Element& t : e)
                {
                    if (t.sprite) continue;
                    SCOPED_TRACE(testing::Message()
                                 << "RESOLUTION " << m.resolution << " language " << language
                                 << " \"" << t.text << "\" at item " << t.item);
                    std::set<std::uint16_t> colours;
                    for (int y = std::max(0, t.box.top - 1); y < std::min(480, t.box.bottom + 1);
                         ++y)
                        for (int x = std::max(0, t.box.left - 1);
                             x < std::min(640, t.box.right + 1); ++x)
                            colours.insert(art[y * 640 + x]);
                    EXPECT_EQ(colours.size(), 1u) << "under " << t.box;
                    EXPECT_NE(*colours.begin(), 0) << "off its panel at " << t.box;
                    for (const Element& o : e)
                    {
                        if (&o == &t || o.sprite) continue;
                        EXPECT_FALSE(o.box.meets(t.box))
                            << "\"" << o.text << "\" " << o.box << " overlaps " << t.box;
                    }
                }
            }
        }
}

// In each mode and each language of the demo every text of the panels, the
// pause panel and the quit question stays on the screen.
TEST_F(DemoHud, NoTextRunsPastTheScreensEdge)
{
    for (const Mode& m : k_modes)
        for (int language : {0, 1, 2})
        {
            enter(m, language);
            std::vector<Element> e = panels(1);
            for (const auto& more : {panels(0), pause_panel(1), pause_panel(2)})
                e.insert(e.end(), more.begin(), more.end());
            measure(e);
            for (const Element& x : e)
            {
                EXPECT_FALSE(x.box.empty()) << x.text;
                EXPECT_TRUE(x.box.left >= 0 && x.box.top >= 0 && x.box.right <= m.w &&
                            x.box.bottom <= m.h)
                    << "RESOLUTION " << m.resolution << " language " << language << " \"" << x.text
                    << "\" at item " << x.item << ": " << x.box << " on a " << m.w << " x " << m.h
                    << " screen";
            }
        }
}

// The words of the panels' labels in fonts 10, 11 and 13 keep even gaps
// between their letters in every mode and language, wherever they start:
// no "BE ST".
TEST_F(DemoHud, LettersOfAWordStandEvenlyApart)
{
    for (const Mode& m : k_modes)
        for (int language : {0, 1, 2})
        {
            enter(m, language);
            std::set<std::string> words = {"BEST"};
            for (int i : {33, 34, 35, 36, 37, 38, 39, 52, 53, 54, 55})
            {
                const std::string t = text(i);
                for (size_t at = 0; at < t.size();)
                {
                    const size_t end = std::min(t.find(' ', at), t.size());
                    if (end > at) words.insert(t.substr(at, end - at));
                    at = end + 1;
                }
            }
            for (int font : {10, 11, 13})
                for (const std::string& w : words)
                    for (int x : {100, 101})
                    {
                        const std::vector<int> gaps = letter_gaps(font, w, x);
                        ASSERT_EQ(gaps.size() + 1, w.size())
                            << "RESOLUTION " << m.resolution << " font " << font << " \"" << w
                            << "\": letters touch (" << testing::PrintToString(gaps) << ")";
                        const auto [low, high] = std::minmax_element(gaps.begin(), gaps.end());
                        if (gaps.empty()) continue;
                        EXPECT_LE(*high - *low, 1)
                            << "RESOLUTION " << m.resolution << " font " << font << " \"" << w
                            << "\" at x " << x << ": gaps from " << *low << " to " << *high;
                    }
        }
}
} // namespace
