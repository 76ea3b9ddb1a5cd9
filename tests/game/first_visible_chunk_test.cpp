// The start of the drawn chunk range on the demo stage.
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/rd_main.h"
#include "game/cm_main.h"
#include "game/gm_settings.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class FirstVisibleChunk : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        const std::filesystem::path demo = std::filesystem::path(RARA_DEMO_DIR);
        for (const char* ext : {"cmp", "dmp", "pmp", "rmp", "omp", "INI"})
            std::filesystem::copy_file(demo / (std::string("DEMORING.") + ext),
                                       std::string("DEMORING.") + ext);
        math3d_init(4096);
        // Loaded for every test: an earlier test may have left another stage.
        rceng_init_engine(10, 0, 1, 3, 2);
        // The stage alone: the track objects of an earlier test's creator are not made.
        rceng_set_track_object_creator(nullptr);
        rceng_set_loading_step_callback(nullptr);
        rceng_load_etappe("DEMORING");
        init_game_cameras();
        g_visible_chunks = 40;
        g_active_camera_slot = 0;
    }

    // The active camera at chunk `chunk`, looking from the chunk's point
    // along (dx, dz) relative to the road's direction there.
    static void look(int chunk, float along, float across)
    {
        g_camera_slots[10] = chunk;
        const c_chunk& c = g_chunks[g_road.m_chunks[chunk]];
        const float px = c.m_position.x, py = c.m_position.y, pz = c.m_position.z;
        const float dx = c.m_direction.x, dz = c.m_direction.z;
        c_camera& cam = cameras[g_camera_slots[0]];
        cam.set_position(px, py, pz);
        // The side of a road direction (dx, dz) is (dz, -dx).
        cam.m_target = {px + along * dx + across * dz, py, pz + along * dz - across * dx};
    }
};

TEST_F(FirstVisibleChunk, DependsOnWhereTheCameraLooks)
{
    const int n = g_road.m_chunks.m_size;
    ASSERT_EQ(n, 150);
    look(0, 1, 0); // along the road
    EXPECT_EQ(first_visible_chunk(2), n - 2);
    look(60, 1, 0);
    EXPECT_EQ(first_visible_chunk(2), 58);
    look(60, -1, 0); // back along the road
    EXPECT_EQ(first_visible_chunk(2), 60 - 40 + 2);
    look(60, 0, 1); // across it
    EXPECT_EQ(first_visible_chunk(2), 40);
    look(5, 0, -1);
    EXPECT_EQ(first_visible_chunk(2), 5 - 20 + n);
    // A drawing range longer than the road still gives a chunk of the road.
    g_visible_chunks = 400;
    look(5, -1, 0);
    EXPECT_EQ(first_visible_chunk(2), 5 - 400 + 2 + 3 * n);
}

// Within 55 degrees of the road's direction the camera counts as looking
// along it (or back along it), beyond that as looking across.
TEST_F(FirstVisibleChunk, TheLookAlongConeIs55Degrees)
{
    struct Case
    {
        float degrees;
        int first;
    };
    for (const Case c : {Case{0, 58}, Case{52, 58}, Case{58, 40}, Case{90, 40}, Case{122, 40},
                         Case{128, 60 - 40 + 2}, Case{180, 60 - 40 + 2}})
    {
        const float a = c.degrees * 3.14159265f / 180.0f;
        look(60, std::cos(a), std::sin(a));
        EXPECT_EQ(first_visible_chunk(2), c.first) << c.degrees << " degrees";
    }
}
} // namespace
