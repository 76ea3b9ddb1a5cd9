// Races that end in the game over, run whole in the test's own process with
// the test driving the player's car through its keys: a car driven into the
// rails until it is wrecked smokes under the game-over texts and ends the race
// unfinished; its crashes dent the side that hit, up to the last level, and
// are heard in the written sound. A speeder who stops for the police is let go
// twice and the third arrest ends his race the same way.
#include "race_run.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "game/ai_cops_chase.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/car_dmg.h"
#include "game/ev_arrest.h"
#include "game/gfx_dash.h"
#include "game/gfx_wolk.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/tr_main.h"
#include "game/plr_state.h"
#include "game/winmain.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/profile.h"
#include "tests/common/temp_dir.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr float k_pi = 3.14159265f;

class GameOverRun : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        race_run::copy_demo();
        plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
        plat::profile_write_string("OPTIONS", "opponents", "0", "game.ini");
        plat::profile_write_string("OPTIONS", "traffic", "0", "game.ini");
    }
};

// The heading (sine-table units) from the car to the middle lane some 24 m
// ahead (the chunks of the curves are longer than those of the straights).
float heading_to_lane()
{
    const c_obj_main& m = main_objects[g_player_object];
    const c_3dobject& b = _d3d_objects[m.m_object3d];
    D3DVECTOR t = b.m_position;
    for (int k = 1; k <= 8; ++k)
    {
        t = rceng_get_waypoint_position(rceng_wrap_chunk(m.m_chunk + k), 1, 1);
        if (std::hypot(t.x - b.m_position.x, t.z - b.m_position.z) >= 240.0f) break;
    }
    return std::atan2(t.z - b.m_position.z, t.x - b.m_position.x) * 2048 / k_pi - 1024;
}

// The heading of the road itself `ahead` chunks after the car's chunk.
float road_direction(int ahead = 1)
{
    const c_obj_main& m = main_objects[g_player_object];
    const D3DVECTOR& d = g_chunks[g_road.m_chunks[rceng_wrap_chunk(m.m_chunk + ahead)]].m_direction;
    return std::atan2(d.z, d.x) * 2048 / k_pi - 1024;
}

// The frame of the player's car's last contact with a rail or a car.
int car_contact_frame()
{
    return dmg_damage_frame(g_player_object);
}

// Full throttle, steering for `heading`.
void steer_for(float heading)
{
    const float d = std::remainder(
        heading - _d3d_objects[main_objects[g_player_object].m_object3d].m_rotation[1], 4096.0f);
    plat::set_key(plat::vk::UP, true);
    plat::set_key(plat::vk::LEFT, d > 30);
    plat::set_key(plat::vk::RIGHT, d < -30);
}

void release_keys()
{
    for (const int k : {plat::vk::UP, plat::vk::DOWN, plat::vk::LEFT, plat::vk::RIGHT})
        plat::set_key(k, false);
}

// Drives at one rail and then the other at 35 degrees off the road: up to
// speed along the road, then at a rail until a crash counts, then along the
// road again and at the other rail; backs out when the car stands against a
// rail. Notes which body regions took damage at each rail.
struct t_rail_driver
{
    enum
    {
        ALIGN,
        AIM,
        REVERSE
    } state = ALIGN;
    int side = 1;    // 1 the right rail, -1 the left one
    int damage = -1; // before the first step
    int slow = 0, reverse = 0, aiming = 0, contact = -1;
    float values[DAMAGE_REGIONS] = {};
    std::set<int> regions[2]; // [0] at the right rail, [1] at the left one

    void step()
    {
        const c_obj_main& m = main_objects[g_player_object];
        const float v = m.m_velocity[2];
        const float road = road_direction();
        const float off = std::remainder(road - _d3d_objects[m.m_object3d].m_rotation[1], 4096.0f);
        // Which rail the car is at: its place across the road.
        const c_chunk& chunk = g_chunks[g_road.m_chunks[m.m_chunk]];
        const D3DVECTOR& p = _d3d_objects[m.m_object3d].m_position;
        const float across = (p.x - chunk.m_position.x) * chunk.m_side.x +
                             (p.z - chunk.m_position.z) * chunk.m_side.z;
        for (int r = 0; r < DAMAGE_REGIONS; ++r)
        {
            // A crash while the car still points along the road, before a
            // spin can turn its other side to the rail.
            if (damage >= 0 && g_player_damage_value[r] > values[r] && std::fabs(off) < 700)
                regions[across > 0 ? 0 : 1].insert(r);
            values[r] = g_player_damage_value[r];
        }
        // Any contact turns to the other rail, and so does a long miss.
        const bool crashed = contact >= 0 && dmg_damage_frame(g_player_object) != contact;
        contact = dmg_damage_frame(g_player_object);
        damage = get_damage();
        slow = std::fabs(v) < 2 ? slow + 1 : 0;
        if (state != REVERSE && slow > 40)
        {
            state = REVERSE;
            reverse = 20;
        }
        const float lane =
            std::remainder(heading_to_lane() - _d3d_objects[m.m_object3d].m_rotation[1], 4096.0f);
        const bool bend =
            std::fabs(std::remainder(road_direction(7) - road_direction(1), 4096.0f)) > 80;
        switch (state)
        {
        case ALIGN:
            if (v > 20 && std::fabs(off) < 150 && !bend) state = AIM;
            steer_for(heading_to_lane());
            break;
        case AIM:
            if (crashed || ++aiming > 120) side = -side;
            if (crashed || aiming > 120 || bend)
            {
                aiming = 0;
                state = ALIGN;
            }
            steer_for(road - side * 400.0f);
            break;
        case REVERSE:
            // Backing out turns the nose towards the road.
            plat::set_key(plat::vk::UP, false);
            plat::set_key(plat::vk::DOWN, true);
            plat::set_key(plat::vk::LEFT, lane < -30);
            plat::set_key(plat::vk::RIGHT, lane > 30);
            if (--reverse == 0)
            {
                plat::set_key(plat::vk::DOWN, false);
                state = ALIGN;
                slow = 0;
            }
            break;
        }
    }
};

// Ctrl+F10 held for one frame: the game saves the screen after it.
struct t_screenshot_keys
{
    int held = 0;
    void press()
    {
        plat::set_key(plat::vk::CONTROL, true);
        plat::set_key(plat::vk::F10, true);
        held = 1;
    }
    void step()
    {
        if (held && --held == 0)
        {
            plat::set_key(plat::vk::F10, false);
            plat::set_key(plat::vk::CONTROL, false);
        }
    }
};

// Vertices of the car's drawn mesh that its damage moved from the base mesh.
int dented_vertices(int car)
{
    const c_obj_main& o = main_objects[car];
    c_mesh& base = _d3d_mesh_ptr[o.m_damage_mesh];
    c_mesh& drawn = _d3d_mesh_ptr[o.m_damaged_mesh];
    int n = 0;
    for (int i = 0; i < base.vertex_count(); ++i)
    {
        float d = 0;
        if (base.m_type == MESH_TYPE_LVERTEX)
        {
            const D3DLVERTEX &a = base.get_lvertex(i), &b = drawn.get_lvertex(i);
            d = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
        }
        else
        {
            const D3DVERTEX &a = base.get_vertex(i), &b = drawn.get_vertex(i);
            d = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
        }
        n += d > 0.01f;
    }
    return n;
}

// Orange text pixels of a 640 x 480 screenshot in the rows y0..y1 (from the top).
long text_pixels(const std::string& bmp, int y0, int y1)
{
    long n = 0;
    if (bmp.size() != 54u + 640u * 480u * 3u) return -1;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const auto* p =
                reinterpret_cast<const unsigned char*>(bmp.data()) + 54 + ((479 - y) * 640 + x) * 3;
            n += p[2] > 200 && p[1] > 90 && p[1] < 190 && p[0] < 80;
        }
    return n;
}

// White and light grey pixels of a 640 x 480 screenshot in the rows y0..y1
// of its middle third: the dashboard's message line.
long light_text_pixels(const std::string& bmp, int y0, int y1)
{
    long n = 0;
    if (bmp.size() != 54u + 640u * 480u * 3u) return -1;
    for (int y = y0; y < y1; ++y)
        for (int x = 213; x < 427; ++x)
        {
            const auto* p =
                reinterpret_cast<const unsigned char*>(bmp.data()) + 54 + ((479 - y) * 640 + x) * 3;
            n += p[0] > 190 && p[1] > 190 && p[2] > 190;
        }
    return n;
}

// White pixels of a police car's body in the lower half of a screenshot.
long police_pixels(const std::string& bmp)
{
    long n = 0;
    if (bmp.size() != 54u + 640u * 480u * 3u) return -1;
    for (int y = 240; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const auto* p =
                reinterpret_cast<const unsigned char*>(bmp.data()) + 54 + ((479 - y) * 640 + x) * 3;
            n += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return n;
}

// The mono mix of a 16-bit stereo WAV, or the samples of a 16-bit mono one
// played at twice its rate (the mixer's linear interpolation).
std::vector<float> mono_mix(const std::string& wav)
{
    std::vector<float> out;
    for (size_t i = 44; i + 4 <= wav.size(); i += 4)
    {
        std::int16_t l, r;
        std::memcpy(&l, wav.data() + i, 2);
        std::memcpy(&r, wav.data() + i + 2, 2);
        out.push_back((l + r) * 0.5f);
    }
    return out;
}
std::vector<float> played_twice_as_fast(const std::string& wav)
{
    std::vector<float> in, out;
    for (size_t i = 44; i + 2 <= wav.size(); i += 2)
    {
        std::int16_t v;
        std::memcpy(&v, wav.data() + i, 2);
        in.push_back(v);
    }
    for (size_t i = 0; i + 1 < in.size(); ++i)
    {
        out.push_back(in[i]);
        out.push_back((in[i] + in[i + 1]) * 0.5f);
    }
    return out;
}

// The best normalised correlation of the first 50 ms of `sound` with the mix
// at a start within `window` samples of `at`: near 1 where the mix holds
// that sound above everything else, near 0 where it does not hold it.
double match(const std::vector<float>& mix, const std::vector<float>& sound, long at, long window)
{
    const long n = std::min<long>(2205, static_cast<long>(sound.size()));
    double own = 0;
    for (long k = 0; k < n; ++k)
        own += static_cast<double>(sound[k]) * sound[k];
    double best = 0;
    for (long o = std::max(0L, at - window); o <= at + window; ++o)
    {
        if (o + n > static_cast<long>(mix.size())) break;
        double dot = 0, energy = 0;
        for (long k = 0; k < n; ++k)
        {
            dot += static_cast<double>(mix[o + k]) * sound[k];
            energy += static_cast<double>(mix[o + k]) * mix[o + k];
        }
        if (energy > 0 && own > 0) best = std::max(best, dot / std::sqrt(energy * own));
    }
    return best;
}

TEST_F(GameOverRun, ACarDrivenIntoTheRailsIsWreckedAndTheRaceEnds)
{
    race_run::in_own_process(
        [&]
        {
            plat::profile_write_string("OPTIONS", "Police", "0", "game.ini");
            plat::profile_write_string("OPTIONS", "difficulty", "1", "game.ini");
            plat::profile_write_string("SOUND", "MUSICVOLUME", "0", "varno.ini");
            // A car battered in earlier races: a few crashes wreck it. Its right side
            // is dented to the middle level, its left side to the last one.
            plat::profile_write_string("PLAYER", "DAMAGE", "60", "game.ini");
            plat::profile_write_string("PLAYER", "DAMAGE_MESH", "-1,1,1,1,-1,2,2,2", "game.ini");
            plat::profile_write_string("PLAYER", "DAMAGE_VALUE",
                                       "0,0.64,0.64,0.64,0,0.98,0.98,0.98", "game.ini");
            plat::options().audio_out = "race.wav";
            t_rail_driver driver;
            t_screenshot_keys shots;
            long over_frames = 0, smoky_frames = 0;
            int dents = 0, levels = 0;
            double last_flip = 0, last_contact = -1e9;
            int seen_damage = -1, seen_contact = -1;
            // Game clock of each crash that cost damage points, with no contact in
            // the 300 ms before it (a crash sound plays for it).
            std::vector<double> fresh_crashes;
            // 83 s: the player sets off 9 s in, after the race start's fly-by and
            // count-down.
            race_run::run(
                2480, 7,
                [&]
                {
                    last_flip = plat::now_ms();
                    if (!g_game_running || main_objects.m_state != 1 || g_player_object < 0) return;
                    shots.step();
                    const int contact = car_contact_frame();
                    if (seen_damage >= 0 && get_damage() > seen_damage &&
                        last_flip - last_contact > 300)
                        fresh_crashes.push_back(last_flip);
                    if (contact != seen_contact) last_contact = last_flip;
                    seen_contact = contact;
                    if (g_player_input_on || seen_damage >= 0) seen_damage = get_damage();
                    if (g_game_state == GS_GAME_OVER)
                    {
                        release_keys();
                        if (++over_frames == 1)
                        {
                            dents = dented_vertices(g_player_object);
                            levels = rceng_get_damage_levels(g_player_object);
                        }
                        int puffs = 0;
                        for (const t_cloud& c : g_clouds)
                            puffs += c.m_active;
                        smoky_frames += puffs > 0;
                        // The upper text in place with the lower one sliding in, then
                        // the lower one in place with the upper one sliding out.
                        if (over_frames == 50 || over_frames == 138) shots.press();
                        if (over_frames > 145) plat::set_key(plat::vk::SPACE, true);
                        return;
                    }
                    if (g_player_input_on) driver.step();
                },
                1000.0 / 30, true);
            plat::options().audio_out.clear();
            plat::set_key(plat::vk::SPACE, false);

            // Wrecked: the game over of reason 0 ended the race on Space.
            EXPECT_EQ(g_game_over_reason, 0);
            EXPECT_GE(get_damage(), 99);
            EXPECT_EQ(g_game_state, GS_RACE_OVER);
            EXPECT_GT(over_frames, 140);
            EXPECT_GE(smoky_frames, over_frames - 1)
                << "the wreck smokes from the game over's first poll";
            EXPECT_EQ(plat::profile_get_int("PLAYER", "finished", -1, "game.ini"), 0);
            EXPECT_EQ(plat::profile_get_int("PLAYER", "lapcount", -1, "game.ini"), 0);

            // Crashes into the right rail dented the right side, into the left rail the left side.
            ASSERT_FALSE(driver.regions[0].empty());
            ASSERT_FALSE(driver.regions[1].empty());
            for (const int r : driver.regions[0])
                EXPECT_TRUE(r >= 1 && r <= 3) << "right rail, region " << r;
            for (const int r : driver.regions[1])
                EXPECT_TRUE(r >= 5 && r <= 7) << "left rail, region " << r;
            // Each region's level follows its value and stops at the last: a crashed
            // right region went up from the middle level, a crashed left one stayed at
            // the last with its value past 1.
            ASSERT_EQ(levels, 3);
            for (int r = 0; r < DAMAGE_REGIONS; ++r)
            {
                if (g_player_damage_mesh[r] < 0) continue;
                EXPECT_EQ(g_player_damage_mesh[r],
                          std::min(static_cast<int>(3 * g_player_damage_value[r]), 2))
                    << r;
            }
            for (const int r : driver.regions[0])
                EXPECT_EQ(g_player_damage_mesh[r], 2) << r;
            for (const int r : driver.regions[1])
            {
                EXPECT_GT(g_player_damage_value[r], 1.0f) << r;
                EXPECT_EQ(g_player_damage_mesh[r], 2) << r;
            }
            EXPECT_GT(dents, 0) << "the drawn body is dented";

            // The two texts of the game over, each where it comes to rest.
            const std::string first = read_file("lvl00_00.bmp"), second = read_file("lvl00_01.bmp");
            EXPECT_GT(text_pixels(first, 120, 150), 1500) << "\"CAR WRECKED\" in place";
            EXPECT_GT(text_pixels(second, 240, 270), 1500) << "\"GAME OVER\" in place";

            // Each fresh crash that cost damage points plays a crash sound of the
            // middle or hard class: one of them is found in the written sound there.
            const std::string wav = read_file("race.wav");
            const std::vector<float> mix = mono_mix(wav);
            ASSERT_FALSE(mix.empty());
            const double start = last_flip - static_cast<double>(mix.size()) / 44.1;
            std::vector<std::vector<float>> sounds;
            for (const char* name : {"carhit3.wav", "carhit4.wav", "carhit5.wav", "carhit6.wav"})
                sounds.push_back(played_twice_as_fast(read_file(name)));
            ASSERT_FALSE(fresh_crashes.empty());
            for (const double t : fresh_crashes)
            {
                double best = 0;
                for (const std::vector<float>& sound : sounds)
                    best = std::max(best,
                                    match(mix, sound, static_cast<long>((t - start) * 44.1), 4410));
                EXPECT_GT(best, 0.5) << "crash at " << t << " ms";
            }
        });
}

// Whether a police car is chasing the player.
bool chased()
{
    for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
    {
        const t_fsm_row& row = g_fsm_table[r];
        if (row.m_object >= 0 && row.m_target == g_player_object && row.m_state == AI_STATE_PURSUE)
            return true;
    }
    return false;
}

// The chunk where the next waiting police car ahead looks for speeders (two
// chunks behind it), as an offset from the player's chunk; a large value
// when none waits within 40 chunks.
int next_police_look_out()
{
    int best = 1000;
    for (int o = 0; o < main_objects.m_size; ++o)
    {
        if (!main_objects.m_used[o]) continue;
        const c_obj_main& m = main_objects[o];
        if (m.m_object_handler != ai_cop_handler || !m.m_active || ai_fsm_find_row(o) >= 0)
            continue;
        const int offset = ai_chunk_offset(rceng_wrap_chunk(m.m_chunk - 2), g_player_chunk);
        if (offset >= -2 && offset < 40) best = std::min(best, offset);
    }
    return best;
}

// A speeder who gives himself up: along the road as fast as the bends let
// him, past a waiting police car a little over its limit, until one chases
// him; then a stop, and off again once the police let him go. When a police
// car lets him pass, he backs up and passes it again. He backs out when he
// stands against a rail.
struct t_speeder
{
    int slow = 0, reverse = 0;
    bool backing = false;

    void keys(bool up, bool down, float d)
    {
        plat::set_key(plat::vk::UP, up);
        plat::set_key(plat::vk::DOWN, down);
        plat::set_key(plat::vk::LEFT, d > 30);
        plat::set_key(plat::vk::RIGHT, d < -30);
    }

    void step()
    {
        const float v = main_objects[g_player_object].m_velocity[2];
        if (chased())
        {
            keys(false, v > 0.5f, 0);
            slow = 0;
            backing = false;
            return;
        }
        const float d =
            std::remainder(heading_to_lane() -
                               _d3d_objects[main_objects[g_player_object].m_object3d].m_rotation[1],
                           4096.0f);
        const int look_out = next_police_look_out();
        // Let past: back up to a few chunks before the police car's look-out.
        if (look_out == -1 || look_out == -2) backing = true;
        if (backing)
        {
            if (look_out >= 3 && look_out < 1000) backing = false;
            keys(false, true, 0);
            return;
        }
        slow = std::fabs(v) < 1 ? slow + 1 : 0;
        if (slow > 25) reverse = 25;
        if (reverse > 0)
        {
            --reverse;
            slow = 0;
            keys(false, true, 0);
            return;
        }
        // Slower where the road bends in the next chunks, and just over the
        // 60 km/h limit where a police car looks out.
        const bool bend =
            std::fabs(std::remainder(road_direction(7) - road_direction(1), 4096.0f)) > 80;
        float target = bend ? 19.0f : 34.0f;
        if (look_out <= 8) target = 18.0f;
        keys(v < target && (std::fabs(d) < 250 || v < 8), v > target + 3, d);
    }
};

TEST_F(GameOverRun, TheThirdArrestEndsTheRaceThroughTheGameOver)
{
    race_run::in_own_process(
        [&]
        {
            t_screenshot_keys shots;
            t_speeder speeder;
            int arrest_views = 0, arrest_frames = 0, racing_frames = 0;
            int messages[3] = {-2, -2, -2};
            long over_frames = 0;
            int laps = -1;
            // 136 s: the player sets off 9.5 s in, after the race start's fly-by and
            // count-down; the third arrest comes some 126 s in.
            race_run::run(
                3400, 3,
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1 || g_player_object < 0) return;
                    shots.step();
                    if (g_game_state == GS_ARRESTED)
                    {
                        release_keys();
                        if (arrest_frames++ == 0) messages[arrest_views++] = g_hud_message;
                        // The first arrest seen from behind the police car.
                        if (arrest_views == 1 && arrest_frames == 10) shots.press();
                        racing_frames = 0;
                        return;
                    }
                    arrest_frames = 0;
                    if (g_game_state == GS_GAME_OVER)
                    {
                        release_keys();
                        if (over_frames++ == 0)
                        {
                            messages[2] = g_hud_message;
                            laps = g_laps_done;
                        }
                        if (over_frames == 40) shots.press();
                        if (over_frames > 40) plat::set_key(plat::vk::SPACE, true);
                        return;
                    }
                    // The first arrest's message once the race goes on. It blinks in
                    // slices of 100 ms: of three shots 80 ms apart, one falls into a
                    // slice where it shows, whatever the phase.
                    ++racing_frames;
                    if (racing_frames >= 4 && racing_frames <= 8 && racing_frames % 2 == 0 &&
                        arrest_views == 1)
                        shots.press();
                    if (g_player_input_on) speeder.step();
                },
                40.0, true);
            plat::set_key(plat::vk::SPACE, false);

            // Two arrests of 4 s each; the third went to the game over in its own
            // frame, with no arrest view and no arrest message.
            EXPECT_EQ(g_times_caught, 3);
            EXPECT_EQ(arrest_views, 2);
            EXPECT_EQ(messages[0], 49);
            EXPECT_EQ(messages[1], 50);
            EXPECT_EQ(messages[2], -1);
            EXPECT_EQ(g_game_over_reason, 2);
            EXPECT_EQ(g_game_state, GS_RACE_OVER);
            EXPECT_GT(over_frames, 40);
            EXPECT_EQ(plat::profile_get_int("PLAYER", "finished", -1, "game.ini"), 0);
            EXPECT_EQ(plat::profile_get_int("PLAYER", "lapcount", -1, "game.ini"), laps);

            // The arrest seen from behind the police car, the first arrest's message
            // (blinking: in one of three screenshots) and the game over's upper text.
            const std::string view = read_file("lvl00_00.bmp");
            EXPECT_GT(police_pixels(view), 2000) << "the police car in front of the camera";
            long warning = 0;
            for (const char* shot : {"lvl00_01.bmp", "lvl00_02.bmp", "lvl00_03.bmp"})
                warning = std::max(warning, light_text_pixels(read_file(shot), 70, 90));
            EXPECT_GT(warning, 150) << "\"FIRST WARNING\"";
            EXPECT_GT(text_pixels(read_file("lvl00_04.bmp"), 120, 150), 1000) << "\"BUSTED!\"";
        });
}
} // namespace
