// The developer's waypoint view on the demo race.
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "game/anm_main.h"
#include "game/car_light.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dlib.h"
#include "tests/game/race_fixture.h"

#include <cstring>

namespace
{
class WaypointView : public RaceTest
{
  protected:
    // In the test's own process: a started race cannot be started again.
    void start() { start_race(); }
    // The first chunk of the road that has waypoints.
    static int chunk_with_waypoints()
    {
        for (int i = 0; i < g_road.m_chunks.m_size; ++i)
        {
            const c_chunk& c = g_chunks[g_road.m_chunks[i]];
            if (c.m_left_count + c.m_right_count > 0) return i;
        }
        return -1;
    }
};

// The marker's animation is found by name at each draw: once the animation
// system holds other animations, an index kept from an earlier frame would
// draw whatever now stands there.
TEST_F(WaypointView, TheMarkerIsLookedUpAgainAtEachDraw)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int chunk = chunk_with_waypoints();
            ASSERT_GE(chunk, 0);
            d3dlib_begin_scene();
            draw_chunk_waypoints(chunk);
            d3dlib_end_scene();
            const int pilon = g_anim_system.find_anim_name_index("TEST_PILON");
            std::strcpy(g_anim_system.Animnamelist.m_data[pilon].name, "OTHER");
            EXPECT_EXIT(draw_chunk_waypoints(chunk), testing::ExitedWithCode(1),
                        "anim <TEST_PILON> not found");
        });
}
} // namespace
