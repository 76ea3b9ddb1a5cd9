// The effects on the headless 640 x 480 x 16 display with the hardware
// device: the demo's effects texture, particle, radar and shadow meshes in
// a fresh folder, the animation system holding them, one camera, and a car
// (a main object with four wheel sub-objects) on a straight road of chunks.
// A fixture may ask for the software renderer's set-up instead (PCX
// pictures packed as cells of texture 0) and for the draw tap.
#pragma once
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_fsm.h"
#include "game/anm_main.h"
#include "game/cm_main.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/rcpcx.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"
#include "tests/common/device_reset.h"
#include "tests/common/display_reset.h"
#include "tests/common/temp_dir.h"
#include "tests/game/draw_tap.h"

#include <filesystem>

class Effects : public TempDirTest
{
  protected:
    static constexpr int k_chunks = 40;
    // Set by a derived fixture's constructor.
    bool m_software = false; // the software renderer's textures, not the hardware one's
    bool m_tap = false;      // draws go through draw_tap
    int m_was_hardware_3d = 0, m_was_8bit_mode = 0;
    static constexpr float k_chunk_length = 50.0f;

    void SetUp() override
    {
        TempDirTest::SetUp();
        m_was_hardware_3d = g_hardware_3d;
        m_was_8bit_mode = g_8bit_mode;
        const std::filesystem::path demo(RARA_DEMO_DIR);
        for (const char* f :
             {"S_SFX.tga",   "S_SFX.pcx",   "P_LEAF.MSH",  "P_BIRD0.MSH", "P_BIRD1.MSH",
              "P_BIRD2.MSH", "P_MAIL.MSH",  "P_TRASH.MSH", "P_PAPER.MSH", "RADAR0.MSH",
              "RADAR0.tga",  "RADAR1.MSH",  "RADAR1.tga",  "hiradar.tga", "S_SHADOW.MSH",
              "SHADOW.tga",  "pallow.pcx",  "RADAR0.pcx",  "RADAR1.pcx",  "hiradar.pcx",
              "loradar.pcx", "loradar.tga", "SHADOW.pcx",  "init.pcx"})
            std::filesystem::copy_file(demo / f, f);
        plat::start_headless();
        plat::clear_message_queue();
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
        ASSERT_EQ(init_xvga_lib(nullptr, 0, "fx", "fx"), 1);
        set_pixel_conversion(PIXCONV_8_TO_16);
        if (m_tap) draw_tap::install();
        d3dlib_force_software_device(m_software ? 1 : 0);
        d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
        // A new device starts unblended and untextured, but the library's
        // cache of those states outlives the device an earlier test started.
        d3d_device.m_alpha_blending = 0;
        d3d_device.m_texture = -1;
        ASSERT_EQ(load_pcx_palette("pallow.pcx", 1), 0);
        if (m_software)
        {
            // What the game's start does for the software renderer.
            text_set_partition(6.0f);
            g_anim_system.animsys_set_software_textures(1);
            text_set_source_type(TEXT_SOURCE_PCX);
        }
        else
        {
            text_set_source_type(TEXT_SOURCE_TGA);
            set_transparent_color(0x7F00FF);
        }
        text_init(40);
        if (m_software) text_add_main_texture("init.pcx");
        mesh_init(60);
        obj3d_init(60);
        if (g_anim_system.m_initialised) g_anim_system.animsys_exit();
        g_anim_system.animsys_init(40, 20, 40, 20);
        add_anim("SFX", {{"RADAR0.MSH", "S_SFX.PCX"}});
        add_anim("RADARMAP", {{"RADAR0.MSH", "loradar.pcx"}, {"RADAR0.MSH", "hiradar.pcx"}});
        add_anim("RadarItems", {{"RADAR0.MSH", "RADAR0.PCX"}, {"RADAR1.MSH", "RADAR1.PCX"}});
        add_anim("S_SHADOW", {{"S_SHADOW.MSH", "SHADOW.PCX"}});
        add_anim("par_Leaf", {{"P_LEAF.MSH", "S_SFX.PCX"}});
        add_anim("par_Bird", {{"P_BIRD0.MSH", "S_SFX.PCX"},
                              {"P_BIRD1.MSH", "S_SFX.PCX"},
                              {"P_BIRD2.MSH", "S_SFX.PCX"}});
        add_anim("par_mail", {{"P_MAIL.MSH", "S_SFX.PCX"}});
        add_anim("par_trash", {{"P_TRASH.MSH", "S_SFX.PCX"}});
        add_anim("par_paper", {{"P_PAPER.MSH", "S_SFX.PCX"}});
        g_hardware_3d = m_software ? 0 : 1;
        g_8bit_mode = 0;
        g_gfx_alpha_blending = 1;
        g_timer.m_elapsed = 1.0f / 60.0f;
        make_road();
        make_camera();
        make_car();
    }

    void TearDown() override
    {
        g_player_object = -1;
        stop_3d_device();
        d3dlib_force_software_device(0);
        g_anim_system.animsys_set_software_textures(0);
        text_set_partition(16.0f);
        draw_tap::draws().clear();
        g_hardware_3d = m_was_hardware_3d;
        g_8bit_mode = m_was_8bit_mode;
        stop_display();
        TempDirTest::TearDown();
    }

    static void add_anim(const char* name,
                         std::initializer_list<std::pair<const char*, const char*>> frames)
    {
        const int a = g_anim_system.animsys_add_anim(name, static_cast<int>(frames.size()));
        for (const auto& [mesh, texture] : frames)
            g_anim_system.animsys_add_frame(a, mesh, texture);
    }

    // A straight road along +z, one chunk every 50 units.
    static void make_road()
    {
        g_chunks.alloc(k_chunks);
        g_road.m_chunks.alloc(k_chunks);
        for (int i = 0; i < k_chunks; ++i)
        {
            const int slot = g_chunks.get_new();
            g_road.m_chunks[g_road.m_chunks.get_new()] = slot;
            g_chunks[slot].m_position = {0.0f, 0.0f, k_chunk_length * static_cast<float>(i)};
        }
    }

    // The active camera 40 behind and 25 above the origin, looking along +z.
    static void make_camera()
    {
        init_cameras(2);
        g_active_camera_slot = 0;
        g_camera_slots[0] = add_camera();
        c_camera& c = cameras[g_camera_slots[0]];
        c.m_position = {0.0f, 25.0f, -40.0f};
        matrix_identity(c.m_orientation);
        D3DMATRIX view;
        d3du_view_matrix(view, c.m_position, {0.0f, 0.0f, 100.0f}, {0.0f, 1.0f, 0.0f}, 0.0f);
        d3d_device.set_view_transform(view);
        d3dlib_set_game_projection(1.5f, 12500.0f, 0.45f * 3.14159265f);
    }

    // The player's car at the origin, heading +z, wheels 2 and 3 at the rear.
    void make_car()
    {
        main_objects.alloc(4);
        // The player alone: no computer car rows are left from an earlier test.
        for (t_fsm_row& r : g_fsm_table)
            r = t_fsm_row{};
        g_player_object = main_objects.get_new();
        c_obj_main& o = main_objects[g_player_object];
        o = c_obj_main{};
        o.m_object3d = obj3d_add_mesh_object(0, 0, 0, 0, 0, 0, shadow_mesh(), 0, nullptr);
        o.m_chunk = 0;
        const float wheels[4][2] = {{-8, 15}, {8, 15}, {-8, -15}, {8, -15}};
        for (const auto& w : wheels)
            o.m_sub_objects[o.m_sub_object_count++] =
                obj3d_add_mesh_object(w[0], 0, w[1], 0, 0, 0, shadow_mesh(), 0, nullptr);
        obj3d_calc_matrix(o.m_object3d);
    }

    static int shadow_mesh()
    {
        const int anim = g_anim_system.find_anim_name_index("S_SHADOW");
        return frame3d_ptr[anim_frame_slot(anim, 0)].mesh;
    }

    static void move_car(float z)
    {
        c_3dobject& o = _d3d_objects[main_objects[g_player_object].m_object3d];
        o.m_position.z = z;
        obj3d_calc_matrix(main_objects[g_player_object].m_object3d);
        main_objects[g_player_object].m_chunk = static_cast<int>(z / k_chunk_length);
    }

    static std::uint64_t triangles_of(void (*draw)())
    {
        d3d_device.device()->reset_stats();
        draw();
        return d3d_device.device()->stats().triangles;
    }
};
