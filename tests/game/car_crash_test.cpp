// Two cars of the demo race running into each other: the contact point seen
// from the other car, the dents of both, the pause of a hit traffic car, the
// coasting of a racer the player hit, and the crash and scrape sounds.
#include "engine/obj_main.h"
#include "game/ai_fsm.h"
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/car_dmg.h"
#include "game/gm_settings.h"
#include "game/plr_state.h"
#include "game/snd_main.h"
#include "libraries/dx3d/mesh.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "tests/game/race_fixture.h"

#include <algorithm>
#include <string>

namespace
{
class CarCrash : public RaceTest
{
  protected:
    // In the test's own process: a started race cannot be started again.
    void start()
    {
        start_race();
        g_difficulty = 0;
        m_racer = g_racers[0].m_object;
        ASSERT_GE(m_racer, 0);
        ASSERT_NE(m_racer, g_player_object);
        for (int r = 0; r < DAMAGE_REGIONS; ++r)
        {
            g_player_damage_value[r] = 0;
            g_player_damage_mesh[r] = -1;
            g_racers[0].m_val[r] = 0;
            g_racers[0].m_dam[r] = -1;
        }
    }
    static c_3dobject& body_of(int object) { return _d3d_objects[main_objects[object].m_object3d]; }
    static void place(int object, float x, float z, float heading)
    {
        body_of(object).m_position = D3DVECTOR{x, 0, z};
        body_of(object).m_rotation[1] = heading;
    }
    // A point given in an object's frame (metres), in the world (tenths).
    static D3DVECTOR to_world(int object, const D3DVECTOR& p)
    {
        D3DVECTOR w;
        rotate_vector_y(w, D3DVECTOR{p.x * 10, p.y * 10, p.z * 10},
                        static_cast<int>(body_of(object).m_rotation[1]));
        const D3DVECTOR& at = body_of(object).m_position;
        return D3DVECTOR{w.x + at.x, p.y * 10 + at.y, w.z + at.z};
    }
    static float half_length(int object)
    {
        float z = 0;
        for (const D3DVECTOR& c :
             _d3d_mesh_ptr[main_objects[object].m_damage_mesh].m_bbox.m_corners)
            z = std::max(z, c.z);
        return z;
    }
    static c_collision contact(int first, int second, const D3DVECTOR& point, float strength)
    {
        c_collision c;
        c.m_collided = 1;
        c.m_kind = 1;
        c.m_object1 = first;
        c.m_object2 = second;
        c.m_point = point;
        c.m_impulse = strength;
        return c;
    }
    int m_racer = -1;
};

// The contact point of the second car is the same place on the road, seen
// from that car: at any headings and places of the two, turned back into the
// first car's frame it is the point given; the record's other fields and its
// height come along as they were.
TEST_F(CarCrash, TheInvertedPointIsTheSamePlaceSeenFromTheOtherCar)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int a = g_player_object, b = m_racer;
            struct
            {
                float ax, az, ah, bx, bz, bh;
                D3DVECTOR point;
            } const cases[] = {
                {100, 200, 0, 100, 240, 2048, {0, 0.5f, 2}},
                {0, 0, 0, 30, 10, 1024, {1.5f, 0, 1}},
                {-500, 800, 300, -480, 790, -700, {-0.8f, 0.2f, -1.9f}},
                {1000, -300, 3000, 1020, -330, 4100, {0.9f, 0, 2.2f}},
            };
            for (const auto& c : cases)
            {
                place(a, c.ax, c.az, c.ah);
                place(b, c.bx, c.bz, c.bh);
                const c_collision source = contact(a, b, c.point, 23456);
                c_collision inverted;
                invert_collision(inverted, source);
                EXPECT_EQ(inverted.m_object1, b);
                EXPECT_EQ(inverted.m_object2, a);
                EXPECT_EQ(inverted.m_kind, 1);
                EXPECT_EQ(inverted.m_collided, 1);
                EXPECT_FLOAT_EQ(inverted.m_impulse, 23456);
                EXPECT_FLOAT_EQ(inverted.m_point.y, c.point.y);
                const D3DVECTOR w1 = to_world(a, source.m_point);
                const D3DVECTOR w2 = to_world(b, inverted.m_point);
                EXPECT_NEAR(w1.x, w2.x, 0.05f) << c.ah << " " << c.bh;
                EXPECT_NEAR(w1.z, w2.z, 0.05f) << c.ah << " " << c.bh;
                c_collision back;
                invert_collision(back, inverted);
                EXPECT_NEAR(back.m_point.x, c.point.x, 0.005f);
                EXPECT_NEAR(back.m_point.z, c.point.z, 0.005f);
            }
            // Head-on, nose to nose: the front of both.
            place(a, 100, 200, 0);
            place(b, 100, 240, 2048);
            c_collision inverted;
            invert_collision(inverted, contact(a, b, {0, 0, 2}, 30000));
            EXPECT_NEAR(inverted.m_point.x, 0, 0.005f);
            EXPECT_NEAR(inverted.m_point.z, 2, 0.005f);
        });
}

// The player's car running into the back of a racer: the player's front and
// the racer's rear are dented, the player gets damage points, and the racer
// coasts for a while. Called for the second car of the same contact in the
// same frame, nothing is counted again.
TEST_F(CarCrash, RunningIntoARacerDentsTheFrontOfOneAndTheBackOfTheOther)
{
    race_run::in_own_process(
        [&]
        {
            start();
            ASSERT_EQ(main_objects[m_racer].m_collision_handler, mesh_damage_collision_func);
            ASSERT_GE(main_objects[m_racer].m_damage_mesh, 0);
            const int p = g_player_object;
            const float lp = half_length(p), lr = half_length(m_racer);
            // Both face +z, the racer just ahead: the player's nose at its tail.
            place(p, 0, 1000, 0);
            place(m_racer, 0, 1000 + 0.9f * lp + 0.9f * lr, 0);
            set_damage(0);
            g_frame_count += 1;
            g_collision = contact(p, m_racer, {0, 0, 0.09f * lp}, 40000);
            mesh_damage_collision_func(p);
            mesh_damage_collision_func(m_racer); // the engine calls both cars' handlers
            for (int r = 0; r < DAMAGE_REGIONS; ++r)
            {
                EXPECT_FLOAT_EQ(g_player_damage_value[r], r == 0 ? 0.025f : 0) << "region " << r;
                EXPECT_FLOAT_EQ(g_racers[0].m_val[r], r == 4 ? 0.025f : 0) << "region " << r;
            }
            EXPECT_EQ(get_damage(), 5);
            const int row = ai_fsm_find_row(m_racer);
            ASSERT_GE(row, 0);
            EXPECT_FLOAT_EQ(g_fsm_table[row].m_hold_timer, 4.0f);

            // The racer hit by someone else does not coast.
            g_fsm_table[row].m_hold_timer = 0;
            const int other = g_racers[1].m_object;
            g_frame_count += 1;
            g_collision = contact(other, m_racer, {0, 0, 2}, 40000);
            mesh_damage_collision_func(other);
            EXPECT_FLOAT_EQ(g_fsm_table[row].m_hold_timer, 0);
            EXPECT_EQ(get_damage(), 5);
        });
}

// A traffic car that anything runs into stops for two seconds and leaves the
// road's guidance: either car of the contact, and against a rail too; a car
// that stands is only touched.
TEST_F(CarCrash, AHitTrafficCarPausesWhicheverSideOfTheContactItIs)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int traffic = g_racers[1].m_object;
            ai_nwtrf_reset_table();
            ASSERT_TRUE(ai_nwtrf_add_traffic(traffic, 0, 0, 1, 0));
            const int entry = ai_nwtrf_traffic_index(traffic);
            ASSERT_GE(entry, 0);
            struct
            {
                int first, second, kind;
            } const cases[] = {
                {traffic, g_player_object, 1},
                {g_player_object, traffic, 1},
                {m_racer, traffic, 1},
                {traffic, -1, 0},
            };
            for (const auto& c : cases)
            {
                g_traffic_table[entry].m_state = 0;
                g_traffic_table[entry].m_timer = 0;
                main_objects[traffic].m_on_track = 1;
                main_objects[traffic].m_velocity[2] = 10;
                g_frame_count += 1;
                g_collision = contact(c.first, c.second, {0, 0, 2}, 10000);
                g_collision.m_kind = c.kind;
                mesh_damage_collision_func(c.first);
                EXPECT_EQ(g_traffic_table[entry].m_state, 3) << c.first << " " << c.second;
                EXPECT_FLOAT_EQ(g_traffic_table[entry].m_timer, 2.0f);
                EXPECT_EQ(main_objects[traffic].m_on_track, 0);
            }
            // A car that stands is not thrown off its course by a touch.
            g_traffic_table[entry].m_state = 0;
            main_objects[traffic].m_on_track = 1;
            main_objects[traffic].m_velocity[2] = 0;
            g_frame_count += 1;
            g_collision = contact(g_player_object, traffic, {0, 0, 2}, 10000);
            mesh_damage_collision_func(g_player_object);
            EXPECT_EQ(g_traffic_table[entry].m_state, 0);
            EXPECT_EQ(main_objects[traffic].m_on_track, 1);
            // A car not in the traffic table keeps its guidance.
            main_objects[m_racer].m_on_track = 1;
            g_collision = contact(m_racer, g_player_object, {0, 0, 2}, 10000);
            mesh_damage_collision_func(m_racer);
            EXPECT_EQ(main_objects[m_racer].m_on_track, 1);
        });
}

class CarCrashSound : public CarCrash
{
  protected:
    void SetUp() override
    {
        CarCrash::SetUp();
        plat::profile_write_string("SOUND", "ON", "1", "varno.ini");
    }
    static bool playing(const char* name)
    {
        const int s = snd_find_static_source(name);
        return s >= 0 && g_snd_engine.m_Sources.Get(g_static_sounds[s].source)->IsPlaying();
    }
    static std::string heard()
    {
        std::string s;
        for (const char* n : {"SCHUUR", "SOFT_CAR_HIT1", "SOFT_CAR_HIT2", "MID_CAR_HIT1",
                              "MID_CAR_HIT2", "HARD_CAR_HIT1", "HARD_CAR_HIT2"})
            if (playing(n)) s += std::string(s.empty() ? "" : " ") + n;
        return s;
    }
    static void silence()
    {
        for (const char* n : {"SCHUUR", "SOFT_CAR_HIT1", "SOFT_CAR_HIT2", "MID_CAR_HIT1",
                              "MID_CAR_HIT2", "HARD_CAR_HIT1", "HARD_CAR_HIT2"})
            g_snd_engine.m_Sources.Get(g_static_sounds[snd_find_static_source(n)].source)->Stop();
    }
};

// A crash is heard by its strength; a soft rail contact within 300 ms of the
// last crash sound is a scrape, and a car contact then is silent. Every
// contact, heard or not, starts the 300 ms again.
TEST_F(CarCrashSound, SoftRailContactsSoonAfterACrashScrape)
{
    race_run::in_own_process(
        [&]
        {
            plat::clock_set_virtual(true); // the test moves the clock
            start();
            ASSERT_NE(g_static_sounds, nullptr);
            struct
            {
                double after_ms; // since the contact before
                int kind;
                float strength;
                const char* heard; // "SOFT", "MID", "HARD", "SCHUUR" or ""
            } const steps[] = {
                {1000, 0, 17999, "SOFT"}, {100, 0, 17999, "SCHUUR"}, {299, 0, 10000, "SCHUUR"},
                {250, 1, 10000, ""},      {250, 0, 18000, ""},       {250, 0, 17000, "SCHUUR"},
                {301, 0, 17999, "SOFT"},  {400, 0, 18000, "MID"},    {400, 1, 24999, "MID"},
                {400, 0, 25000, "HARD"},  {500, 1, 60000, "HARD"},
            };
            for (const auto& s : steps)
            {
                silence();
                plat::clock_advance(s.after_ms);
                g_collision = contact(g_player_object, m_racer, {0, 0, 2}, s.strength);
                g_collision.m_kind = s.kind;
                plr_crash_sound();
                const std::string h = heard();
                const std::string want = s.heard;
                const std::string why = "after " + std::to_string(s.after_ms) + " ms, kind " +
                                        std::to_string(s.kind) + ", strength " +
                                        std::to_string(s.strength) + ": " + h;
                if (want.empty() || want == "SCHUUR")
                    EXPECT_EQ(h, want) << why;
                else
                    EXPECT_TRUE(h == want + "_CAR_HIT1" || h == want + "_CAR_HIT2") << why;
            }
        });
}
} // namespace
