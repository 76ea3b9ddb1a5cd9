#include "game/menuanim.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"
#include "tests/common/own_process.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{
class HudAnims : public TempDirTest
{
};

TEST_F(HudAnims, TableAndSetsOverTheDemoArchive)
{
    // The first check needs a program that has never set up its HUD animations.
    race_run::in_own_process(
        [&]
        {
            EXPECT_DEATH(menuanim_load_hud_set_16bit(), "please call init_anims \\(\\) first");
            for (const char* f : {"rc.img", "rc.ind"})
                std::filesystem::copy_file(std::string(RARA_DEMO_DIR) + "/" + f, f);
            plat::start_headless();
            set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
            ASSERT_EQ(init_xvga_lib(nullptr, 1, "c", "t"), 1);
            set_pixel_conversion(PIXCONV_8_TO_16);
            init_anims(MEMIMG_SURFACE_IMAGE);

            // 45 animations, every frame {2, image}, images 1 to 186, then the end record.
            std::set<int> images;
            for (int a = 0; a < HUD_ANIM_COUNT; ++a)
            {
                EXPECT_EQ(g_hud_anims[a].value, 1);
                for (int f = 0; f < g_hud_anims[a].frame_count; ++f)
                {
                    EXPECT_EQ(g_hud_anims[a].frames[f].value, 2);
                    images.insert(g_hud_anims[a].frames[f].image);
                }
            }
            EXPECT_EQ(g_hud_anims[HUD_ANIM_COUNT].frame_count, -1);
            EXPECT_EQ(g_hud_anims[20].frame_count, 11);
            EXPECT_EQ(g_hud_anims[26].frames[2].image, 109);
            EXPECT_EQ(*images.begin(), 1); // image 0 has no index entry and is never used
            EXPECT_EQ(*images.rbegin(), 186);
            EXPECT_GE(maxmemimages, 187);

            // The 16-bit set: animation 44 is images 31 to 33.
            ASSERT_EQ(menuanim_load_hud_set_16bit(), 0);
            EXPECT_EQ(mem_image[32].allocated, 1);
            EXPECT_GT(mem_image[32].mem_xsize, 0);
            EXPECT_EQ(mem_image[63].allocated, 0); // animation 1 is only in the 8-bit set
            EXPECT_EQ(menuanim_free_hud_set_16bit(), 0);
            EXPECT_EQ(mem_image[32].allocated, 0);
            exit_xvga_lib();
            plat::clear_message_queue(); // the window's quit message would end the next exit
        });
}
} // namespace
