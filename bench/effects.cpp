// The effects' share of a race frame at 640 x 480 on the hardware path:
// a frame's worth of particle stepping and drawing with about 200 live
// particles of every kind, and the 20 skid marks at their full 98 vertices.
// Compare with the race frame itself (a headless race with --no-vsync).
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/tmg_main.h"
#include "game/anm_main.h"
#include "game/cm_main.h"
#include "game/gfx_skid.h"
#include "game/gm_settings.h"
#include "game/par_main.h"
#include "game/plr_car.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/rcpcx.h"
#include "platform/core/app.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
void add_anim(const char* name, std::initializer_list<const char*> meshes)
{
    const int a = g_anim_system.animsys_add_anim(name, static_cast<int>(meshes.size()));
    for (const char* m : meshes)
        g_anim_system.animsys_add_frame(a, m, "S_SFX.PCX");
}

// The library on a 640 x 480 x 16 headless screen in the demo data folder,
// a camera behind the origin and a car standing there.
void start()
{
    static bool started = false;
    if (started) return;
    started = true;
    std::filesystem::current_path(RARA_DEMO_DIR);
    plat::start_headless();
    set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
    init_xvga_lib(nullptr, 0, "bench", "bench");
    set_pixel_conversion(PIXCONV_8_TO_16);
    d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
    load_pcx_palette("pallow.pcx", 1);
    text_set_source_type(1);
    set_transparent_color(0x7F00FF);
    text_init(40);
    mesh_init(60);
    obj3d_init(60);
    g_anim_system.animsys_init(40, 20, 40, 20);
    add_anim("SFX", {"RADAR0.MSH"});
    add_anim("par_Leaf", {"P_LEAF.MSH"});
    add_anim("par_Bird", {"P_BIRD0.MSH", "P_BIRD1.MSH", "P_BIRD2.MSH"});
    add_anim("par_mail", {"P_MAIL.MSH"});
    add_anim("par_trash", {"P_TRASH.MSH"});
    add_anim("par_paper", {"P_PAPER.MSH"});
    g_hardware_3d = 1;
    g_gfx_particles = g_gfx_skidmarks = g_gfx_alpha_blending = 1;
    g_timer.m_elapsed = 1.0f / 60.0f;
    init_cameras(2);
    g_camera_slots[0] = add_camera();
    cameras[g_camera_slots[0]].m_position = {0.0f, 25.0f, -40.0f};
    D3DMATRIX view;
    d3du_view_matrix(view, {0.0f, 25.0f, -40.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 1.0f, 0.0f}, 0.0f);
    d3d_device.set_view_transform(view);
    d3dlib_set_game_projection(1.5f, 12500.0f, 0.45f * 3.14159265f);
    main_objects.alloc(2);
    g_player_object = main_objects.get_new();
    c_obj_main& car = main_objects[g_player_object];
    const int anim = g_anim_system.find_anim_name_index("par_mail");
    const int mesh = frame3d_ptr[anim_frame_slot(anim, 0)].mesh;
    car.m_object3d = obj3d_add_mesh_object(0, 0, 0, 0, 0, 0, mesh, 0, nullptr);
    const float wheels[4][2] = {{-8, 15}, {8, 15}, {-8, -15}, {8, -15}};
    for (const auto& w : wheels)
        car.m_sub_objects[car.m_sub_object_count++] =
            obj3d_add_mesh_object(w[0], 0, w[1], 0, 0, 0, mesh, 0, nullptr);
    obj3d_calc_matrix(car.m_object3d);
    init_skidmarks();
}

int live_particles()
{
    int n = 0;
    for (CEmitter* e = g_emitters; e; e = e->GetNext())
        for (CParticle* p = e->m_particles; p; p = p->GetNext())
            ++n;
    return n;
}

// About 200 particles: one system of each kind, topped up as they die.
void keep_particles()
{
    bool (*const kinds[])(int, int) = {create_spark_system_at, create_leaf_system_at,
                                       create_bird_system_at,  create_mail_system_at,
                                       create_trash_system_at, create_paper_system_at};
    for (int k = 0; live_particles() < 200; k = (k + 1) % 6)
        kinds[k](g_player_object, g_player_object);
}

// Every mark active with 98 vertices, as a car leaves them skidding along
// the road: 49 pairs 3 units apart (60 km/h at 60 frames a second), the
// marks one after another ahead of the camera, fading on.
void fill_skidmarks()
{
    D3DMATRIX& world = _d3d_objects[main_objects[g_player_object].m_object3d].m_world;
    for (int m = 0; m < SKID_MARKS; ++m)
    {
        g_skid_previous_level = 0;
        world._41 = static_cast<float>(m % 3 - 1) * 20.0f;
        for (int i = 0; i < 50; ++i)
        {
            world._43 = static_cast<float>(m * 150 + i * 3);
            handle_skidmarks(g_player_object, 5);
        }
    }
}

void BM_ParticlesAndSkidmarks(benchmark::State& state)
{
    start();
    const bool particles = state.range(0) != 0, skids = state.range(1) != 0;
    if (skids) fill_skidmarks();
    const D3DMATRIX player = par_identity();
    for (auto _ : state)
    {
        if (particles) keep_particles();
        d3dlib_begin_scene();
        if (particles)
        {
            UpdateParticleSystems(1.0f / 60.0f, &player._11);
            DrawParticleSystems();
        }
        if (skids)
        {
            for (t_skidmark& m : g_skidmarks)
                m.m_age = 0; // they stay for the whole run
            draw_skidmarks();
        }
        d3dlib_end_scene();
    }
    state.counters["particles"] = live_particles();
    DeleteParticleSystems();
    init_skidmarks();
}
BENCHMARK(BM_ParticlesAndSkidmarks)
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
