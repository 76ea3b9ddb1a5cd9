// The traffic of the demo race as the race field places it at the start:
// how many cars on each side, where they stand, which way they face and how
// they wait for the recycling to bring them to the player.
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/gm_settings.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/profile.h"
#include "tests/game/race_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{
class TrafficPlacement : public RaceTest
{
  protected:
    void SetUp() override
    {
        RaceTest::SetUp();
        plat::profile_write_string("Options", "traffic", "1", "game.ini");
    }
    // Sets MAX_TRAFFIC_LEFT and MAX_TRAFFIC_RIGHT in every stage file.
    static void limits(int left, int right)
    {
        for (const auto& e : std::filesystem::directory_iterator("."))
        {
            const std::string name = e.path().filename().string();
            if (name.rfind("ETAPPE", 0) != 0) continue;
            std::string text = read_file(name);
            text = std::regex_replace(text, std::regex("MAX_TRAFFIC_LEFT=[0-9]+"),
                                      "MAX_TRAFFIC_LEFT=" + std::to_string(left));
            text = std::regex_replace(text, std::regex("MAX_TRAFFIC_RIGHT=[0-9]+"),
                                      "MAX_TRAFFIC_RIGHT=" + std::to_string(right));
            write_file(name, text);
        }
    }
    // The heading of a car at the chunk driving along the road (direction 1).
    static float along(int chunk)
    {
        rceng_set_object_to_chunk_angle(g_player_object, chunk, 1);
        return _d3d_objects[car().m_object3d].m_rotation[1];
    }
    static float turns_apart(float a, float b)
    {
        const float d = std::fmod(std::fabs(a - b), 4096.0f);
        return std::min(d, 4096.0f - d) / 4096.0f;
    }
};

// Six cars on the left and eight on the right (as the table asks): per side
// two queues of L/2 and R/2 cars, 3 chunks apart, the nearest
// g_visible_chunks + 8 chunks behind the start; on the waypoint of lane 0 of
// their side, facing their side's way, switched off, with four lights.
TEST_F(TrafficPlacement, TwoQueuesPerSideThreeChunksApartBehindTheStart)
{
    race_run::in_own_process(
        [&]
        {
            limits(6, 8);
            start_race();
            std::map<int, std::vector<int>> chunks; // by side
            const float player_heading = _d3d_objects[car().m_object3d].m_rotation[1];
            int cars = 0;
            for (const t_traffic_entry& e : g_traffic_table)
            {
                if (e.m_object < 0) continue;
                ++cars;
                const c_obj_main& m = main_objects[e.m_object];
                const c_3dobject& b = _d3d_objects[m.m_object3d];
                EXPECT_EQ(e.m_side, m.m_side);
                EXPECT_EQ(e.m_state, 0);
                EXPECT_EQ(m.m_active, 0) << "car " << e.m_object;
                EXPECT_EQ(m.m_flags & 3, 3);
                EXPECT_EQ(m.m_sub_object_count, 4);
                EXPECT_EQ(m.m_chunk, e.m_chunk);
                chunks[m.m_side].push_back(m.m_chunk);
                const D3DVECTOR at = rceng_get_waypoint_position(m.m_chunk, 0, m.m_side);
                EXPECT_FLOAT_EQ(b.m_position.x, at.x);
                EXPECT_FLOAT_EQ(b.m_position.z, at.z);
                // Side 0 drives along the road when the stage runs forward,
                // side 1 the other way.
                const bool forward = (m.m_side == 0) == (g_direction != 0);
                EXPECT_NEAR(turns_apart(b.m_rotation[1], along(m.m_chunk)), forward ? 0 : 0.5f,
                            1e-3f)
                    << "car " << e.m_object << " side " << m.m_side;
            }
            _d3d_objects[car().m_object3d].m_rotation[1] = player_heading;
            EXPECT_EQ(cars, 14);
            const int back = g_visible_chunks + 5;
            auto queue = [&](int n)
            {
                std::vector<int> v;
                for (int i = n; i >= 1; --i)
                    for (int k = 0; k < 2; ++k)
                        v.push_back(rceng_wrap_chunk(g_start_chunk - 3 * i - back));
                std::sort(v.begin(), v.end());
                return v;
            };
            for (auto& [side, list] : chunks)
                std::sort(list.begin(), list.end());
            EXPECT_EQ(chunks[0], queue(3));
            EXPECT_EQ(chunks[1], queue(4));
        });
}

// An odd number of cars for a side cannot be split into two queues.
TEST_F(TrafficPlacement, AnOddNumberOfCarsOnASideEndsTheProgram)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            limits(5, 8);
            EXPECT_EXIT(init_traffic(), testing::ExitedWithCode(1),
                        "Number of vehicles on left side of the road isn't an even number");
            limits(6, 7);
            EXPECT_EXIT(init_traffic(), testing::ExitedWithCode(1),
                        "Number of vehicles on right side of the road isn't an even number");
        });
}
} // namespace
