// The 3D library on the headless 640 x 480 x 16 display (started for each
// test), fresh mesh, texture and 3D-object tables per test, and the
// demo's meshes and textures copied into the test's folder.
#pragma once
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"
#include "tests/common/device_reset.h"
#include "tests/common/display_reset.h"
#include "tests/common/temp_dir.h"

#include <filesystem>
#include <string>

class Game3d : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        const std::filesystem::path demo = std::filesystem::path(RARA_DEMO_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(demo))
        {
            const std::string ext = entry.path().extension().string();
            if (ext == ".MSH" || ext == ".tga" || ext == ".pcx")
                std::filesystem::copy_file(entry.path(), entry.path().filename());
        }
        plat::start_headless();
        plat::clear_message_queue();
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
        ASSERT_EQ(init_xvga_lib(nullptr, 0, "game3d", "game3d"), 1);
        set_pixel_conversion(PIXCONV_8_TO_16);
        d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
        // As the game's 3D start-up does on the hardware device.
        obj3d_set_rotation_order(0);
        mesh_init(1000);
        text_init(100);
        text_set_source_type(1);
        set_transparent_color(0x7F00FF);
        obj3d_init(2500);
    }
    void TearDown() override
    {
        stop_3d_device();
        stop_display();
        TempDirTest::TearDown();
    }
};
