// The road's light on the cars: a car drawn over the road takes the colour
// of the road triangle under it, the faster it drives the sooner, on the mesh
// that is drawn, which for every demo car is its own damaged copy.
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "libraries/dx3d/mesh.h"
#include "tests/game/race_fixture.h"

#include <algorithm>
#include <cstdint>

namespace
{
using Recolour = RaceTest;

int channel(std::uint32_t colour, int c)
{
    return static_cast<int>((colour >> (16 - 8 * c)) & 0xff);
}

TEST_F(Recolour, ACarTakesTheRoadsColourOnTheMeshItIsDrawnWith)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            c_obj_main& o = car();
            ASSERT_NE(o.m_damaged_mesh, -1) << "the demo's cars have a damage model";
            const c_chunk& chunk = g_chunks[g_road.m_chunks[o.m_chunk]];
            int index = -1, kind = -1, triangle = -1;
            chunk.find_plane(body().m_position.x, body().m_position.y, body().m_position.z, index,
                             kind, triangle);
            const std::uint32_t road = chunk.get_plane_colour(kind, index);
            int brightest = 0;
            for (int c = 0; c < 3; ++c)
                brightest = std::max(brightest, channel(road, c));
            ASSERT_GE(brightest, 60) << "a road colour to move toward";
            o.m_flags |= OBJ_FLAG_RECOLOUR;
            g_timer.m_elapsed = 0.1f;
            // At a stand the colour moves a tenth of the way in 0.1 s; at 10 m/s
            // forward twice as far.
            for (const float speed : {0.0f, 10.0f})
            {
                SCOPED_TRACE(speed);
                o.m_colour = 0;
                o.m_velocity[2] = speed;
                d3dlib_begin_scene();
                o.draw();
                d3dlib_end_scene();
                const float share = 0.1f * (1 + speed * 0.1f);
                std::uint32_t drawn = 0;
                for (int c = 0; c < 3; ++c)
                {
                    const int moved =
                        static_cast<int>(share * static_cast<float>(channel(road, c)));
                    EXPECT_EQ(channel(o.m_colour, c), moved) << "channel " << c;
                    const int lit = std::clamp(
                        static_cast<int>(static_cast<float>(moved) + g_ambient_colour[c]), 0, 255);
                    drawn |= static_cast<std::uint32_t>(lit) << (16 - 8 * c);
                }
                const c_mesh& own = _d3d_mesh_ptr[o.m_damaged_mesh];
                ASSERT_GT(own.m_lvertex_count, 0);
                for (int i = 0; i < own.m_lvertex_count; ++i)
                    ASSERT_EQ(own.m_lvertices[i].color & 0xffffffu, drawn) << "vertex " << i;
            }
        });
}
} // namespace
