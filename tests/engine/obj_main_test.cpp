// The engine interface's tables, the main objects' sub-objects and mesh
// damage, and the alpha list, on the straight test road.
#include "engine/obj_dmg.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"
#include "tests/engine/obj_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace obj_test;

std::vector<int> g_order; // 1 first trigger id, 2 second, of the expected chunk
int g_wrong = 0;          // calls of any other id
void on_first(int)
{
    g_order.push_back(1);
}
void on_second(int)
{
    g_order.push_back(2);
}
void on_other(int)
{
    ++g_wrong;
}

class Engine : public testing::Test
{
  protected:
    void SetUp() override
    {
        reset_world(0);
        m_mesh = box_mesh(9, 22);
        m_car = add_car(m_mesh, 0, 100, 0, 0);
        for (int c = 0; c < k_chunks; ++c)
        {
            c_chunk& chunk = g_chunks[g_road.m_chunks[c]];
            chunk.m_triggers[0] = 2 * c;
            chunk.m_triggers[1] = 2 * c + 1;
        }
    }
    int m_mesh = -1, m_car = -1;
};

TEST_F(Engine, ChunkTriggersFireTheFarSideOfTheBoundaryCrossed)
{
    struct Row
    {
        int previous, chunk, fired; // -1: nothing fires
    };
    const int n = k_chunks;
    const Row rows[] = {
        {4, 5, 5},         {5, 4, 5},     // forwards and back over one boundary
        {n - 1, 0, 0},     {0, n - 1, 0}, // the start line, both ways
        {3, 9, 9},         {9, 3, 9},     // a jump fires only the far chunk
        {n - 3, 2, n - 3}, {7, 7, -1},    // a jump across the wrap; standing still
    };
    for (const Row& r : rows)
    {
        for (int id = 0; id < 256; ++id)
            rceng_set_trigger_handler(id, on_other);
        if (r.fired >= 0)
        {
            rceng_set_trigger_handler(2 * r.fired, on_first);
            rceng_set_trigger_handler(2 * r.fired + 1, on_second);
        }
        g_order.clear();
        g_wrong = 0;
        main_objects[m_car].m_previous_chunk = r.previous;
        main_objects[m_car].m_chunk = r.chunk;
        rceng_check_chunk_triggers(m_car);
        SCOPED_TRACE(testing::Message() << r.previous << " -> " << r.chunk);
        EXPECT_EQ(g_wrong, 0);
        const std::vector<int> expected =
            r.fired >= 0 ? std::vector<int>{1, 2} : std::vector<int>{};
        EXPECT_EQ(g_order, expected);
    }
    // Ids without a handler do nothing.
    rceng_set_trigger_handler(10, nullptr);
    main_objects[m_car].m_previous_chunk = 4;
    main_objects[m_car].m_chunk = 5;
    rceng_check_chunk_triggers(m_car);
    main_objects[m_car].m_chunk = -1;
    EXPECT_EXIT(rceng_check_chunk_triggers(m_car), testing::ExitedWithCode(1),
                "object has illegal chunk index");
}

TEST_F(Engine, HandlerTablesRefuseIdsOutsideTheirRange)
{
    rceng_set_static_handler(255, on_first, on_second);
    EXPECT_EQ(rceng_get_static_object_handler(255), &on_first);
    EXPECT_EQ(rceng_get_static_collision_handler(255), &on_second);
    EXPECT_EXIT(rceng_set_static_handler(256, nullptr, nullptr), testing::ExitedWithCode(1),
                "trying to set an illegal static handler: 256");
    EXPECT_EXIT(rceng_get_static_object_handler(-1), testing::ExitedWithCode(1),
                "trying to get an illegal static object handler: -1");
    EXPECT_EXIT(rceng_get_static_collision_handler(256), testing::ExitedWithCode(1),
                "trying to get an illegal static collision handler: 256");
    EXPECT_EXIT(rceng_set_trigger_handler(256, nullptr), testing::ExitedWithCode(1),
                "trying to set an illegal trigger handler: 256");
    // A stage chunk whose id lies outside the table is refused, not called.
    g_chunks[g_road.m_chunks[5]].m_triggers[0] = 300;
    main_objects[m_car].m_previous_chunk = 4;
    main_objects[m_car].m_chunk = 5;
    EXPECT_EXIT(rceng_check_chunk_triggers(m_car), testing::ExitedWithCode(1),
                "illegal trigger id: 300");
}

TEST_F(Engine, ChunkNumbersWrapIntoTheRoadAndDistancesGoTheShortWay)
{
    const int n = k_chunks;
    EXPECT_EQ(rceng_wrap_chunk(n), 0);
    EXPECT_EQ(rceng_wrap_chunk(-1), n - 1);
    EXPECT_EQ(rceng_wrap_chunk(n + 3), 3);
    EXPECT_EQ(rceng_wrap_chunk(5), 5);
    // More than a lap off either way.
    EXPECT_EQ(rceng_wrap_chunk(-2 * n - 1), n - 1);
    EXPECT_EQ(rceng_wrap_chunk(3 * n + 2), 2);
    EXPECT_EQ(rceng_chunk_distance(1, n - 1), 2);
    EXPECT_EQ(rceng_chunk_distance(n - 1, 1), 2);
    EXPECT_EQ(rceng_chunk_distance(10, 20), 10);
    EXPECT_EQ(rceng_chunk_distance(0, n / 2), n / 2);
}

TEST_F(Engine, WaypointLanesClampToTheOutermostAndBadArgumentsAreFatal)
{
    c_chunk& c = g_chunks[g_road.m_chunks[3]];
    c.m_left_count = 2;
    c.m_left_waypoints[0] = 0;
    c.m_left_waypoints[1] = 0;
    c.m_right_count = 0;
    EXPECT_EQ(rceng_get_waypoint_index(3, 7, 0), c.m_left_waypoints[1]);
    EXPECT_EXIT(rceng_get_waypoint_index(3, -1, 0), testing::ExitedWithCode(1),
                "\\(rceng_get_waypoint_position\\) illegal lane: -1");
    EXPECT_EXIT(rceng_get_waypoint_index(3, 0, 2), testing::ExitedWithCode(1),
                "\\(rceng_get_waypoint_position\\) illegal side: 2");
    EXPECT_EXIT(rceng_get_waypoint_index(k_chunks, 0, 0), testing::ExitedWithCode(1),
                "\\(rceng_get_waypoint_index\\) illegal chunk: 60");
    // An empty side has no lane to give.
    EXPECT_EXIT(rceng_get_waypoint_index(3, 0, 1), testing::ExitedWithCode(1),
                "chunk 3 has no waypoints on side 1");
}

TEST_F(Engine, ChunkAngleAgainstTheRoadIsHalfATurnFromAlongIt)
{
    rceng_set_object_to_chunk_angle(m_car, 4, 1);
    const float along = _d3d_objects[main_objects[m_car].m_object3d].m_rotation[1];
    rceng_set_object_to_chunk_angle(m_car, 4, 0);
    const float against = _d3d_objects[main_objects[m_car].m_object3d].m_rotation[1];
    EXPECT_NEAR(against - along, 2048.0f, 0.01f);
    EXPECT_NEAR(along, 0.0f, 0.01f); // the road runs along +z, the car's forward axis
    EXPECT_EXIT(rceng_set_object_to_chunk_angle(m_car, 4, 2), testing::ExitedWithCode(1),
                "\\(rceng_get_chunk_angle\\) illegal direction: 2");
}

TEST_F(Engine, ThePhysicsListHoldsFiveHundred)
{
    for (auto& e : g_physics_list)
        e = t_physics_entry{};
    for (int i = 0; i < RCENG_MAX_PHYSICS; ++i)
        get_free_physics_list_entry(m_car);
    EXPECT_EXIT(get_free_physics_list_entry(m_car), testing::ExitedWithCode(1),
                "\\(get_free_physics_list_entry\\) no more free entry's");
}

TEST_F(Engine, TenSubObjectsFitAndAllTenAreFreed)
{
    for (int i = 0; i < OBJ_MAX_SUB_OBJECTS; ++i)
        rceng_add_mesh_sub_object(m_car, m_mesh, -1, 1.0f * i, 0, 0, 0, 0, 0);
    EXPECT_EQ(main_objects[m_car].m_sub_object_count, 10);
    const int last = rceng_get_sub_object(m_car, 9);
    EXPECT_EQ(_d3d_objects[last].m_owner, m_car);
    EXPECT_EQ(_d3d_objects[last].m_matrix_mode, OBJ3D_MATRIX_OWNER);
    EXPECT_EXIT(rceng_add_mesh_sub_object(m_car, m_mesh, -1, 0, 0, 0, 0, 0, 0),
                testing::ExitedWithCode(1), "No more sub-objects available");
    EXPECT_EXIT(rceng_get_sub_object(m_car, 10), testing::ExitedWithCode(1),
                "Sub-object not yet initialized \\(10\\)");
    rceng_free_sub_objects(m_car);
    EXPECT_EQ(main_objects[m_car].m_sub_object_count, 0);
    EXPECT_FALSE(_d3d_objects.get_used(last));
    rceng_free_sub_objects(m_car); // none left: only the count
    EXPECT_EQ(main_objects[m_car].m_sub_object_count, 0);
}

TEST_F(Engine, MeshDamageMovesTheListedVerticesOfOneCarsOwnMeshOnly)
{
    init_damages(50);
    auto* model = new c_damage(2);
    // Region 1, level 0 moves vertex 7 by 1 back; level 1 by 3 back and 1 down.
    model->get_changes(0, 1)->m_changes = {{7, 0, 0, -1}};
    model->get_changes(1, 1)->m_changes = {{7, 0, -1, -3}, {5, 0, 0, -3}};
    dmg_register(m_mesh, model);
    const int a = add_car(m_mesh, 0, 200, 0, 0);
    const int b = add_car(m_mesh, 0, 300, 0, 0);
    const int own_a = main_objects[a].m_damaged_mesh, own_b = main_objects[b].m_damaged_mesh;
    ASSERT_NE(own_a, -1);
    ASSERT_NE(own_a, own_b);
    EXPECT_EQ(main_objects[a].m_damage_mesh, m_mesh);
    EXPECT_EQ(rceng_get_damage_levels(a), 2);
    const D3DLVERTEX base7 = _d3d_mesh_ptr[m_mesh].get_lvertex(7);
    rceng_apply_damage(a, 1, 0);
    rceng_apply_damage(a, 1, 1); // levels do not add up
    const D3DLVERTEX& v7 = _d3d_mesh_ptr[own_a].get_lvertex(7);
    EXPECT_FLOAT_EQ(v7.z, base7.z - 3);
    EXPECT_FLOAT_EQ(v7.y, base7.y - 1);
    EXPECT_EQ(v7.color, base7.color);
    EXPECT_FLOAT_EQ(_d3d_mesh_ptr[own_a].get_lvertex(5).z,
                    _d3d_mesh_ptr[m_mesh].get_lvertex(5).z - 3);
    EXPECT_FLOAT_EQ(_d3d_mesh_ptr[own_a].get_lvertex(6).z, _d3d_mesh_ptr[m_mesh].get_lvertex(6).z);
    // Neither the base mesh nor the other car's copy moved.
    EXPECT_FLOAT_EQ(_d3d_mesh_ptr[m_mesh].get_lvertex(7).z, base7.z);
    EXPECT_FLOAT_EQ(_d3d_mesh_ptr[own_b].get_lvertex(7).z, base7.z);
    rceng_apply_damage(a, 3, -1); // level -1: nothing
    EXPECT_EXIT(rceng_apply_damage(a, 1, 2), testing::ExitedWithCode(1),
                "Invalid parameter: m_levels = 2, p_level = 2, p_region = 1.");
    EXPECT_EXIT(rceng_apply_damage(a, 8, 0), testing::ExitedWithCode(1),
                "Invalid parameter: m_levels = 2, p_level = 0, p_region = 8.");
    free_damages();
}

TEST_F(Engine, DamageWithoutAModelIsOnlyLogged)
{
    set_log_output(1, 1);
    testing::internal::CaptureStderr();
    rceng_apply_damage(m_car, 0, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    set_log_output(0, 0);
    EXPECT_NE(log.find("Cannot apply damage to uninitialised object."), std::string::npos);
}

TEST_F(Engine, AReusedSlotStartsFromTheDefaults)
{
    main_objects[m_car].m_active = 0;
    main_objects[m_car].m_physics_type = 1;
    main_objects[m_car].m_alignment_handler = on_first;
    rceng_remove_object(m_car);
    main_objects.m_search_start = m_car;
    const int again = rceng_add_mesh_object(0, 0, 0, 0, 0, 0, m_mesh, -1, nullptr, nullptr, 1, 2);
    ASSERT_EQ(again, m_car);
    EXPECT_EQ(main_objects[again].m_active, 1);
    EXPECT_EQ(main_objects[again].m_physics_type, 0);
    EXPECT_EQ(main_objects[again].m_alignment_handler, nullptr);
    EXPECT_EQ(main_objects[again].m_user1, 1);
    EXPECT_EQ(main_objects[again].m_user2, 2);
}

TEST_F(Engine, ADeactivatedObjectLeavesItsObstacleListAtOnce)
{
    main_objects[m_car].m_obstacle_waypoint = 0;
    g_driver_map[0].add_obstacle(m_car);
    main_objects[m_car].m_active = 0;
    frame(m_car, -1, 0.02f);
    EXPECT_EQ(g_driver_map[0].m_obstacle_count, 0);
}

// An object without an alignment handler on a chunk that climbs along the
// road: turned across the road, its own heading goes first and the chunk's
// tilt after it, so its nose stays level and its side takes the slope.
TEST_F(Engine, AnObjectAcrossAClimbingChunkKeepsItsNoseLevel)
{
    c_obj_main& o = main_objects[m_car];
    c_chunk& chunk = g_chunks[g_road.m_chunks[o.m_chunk]];
    chunk.m_direction = {0, 0.5f, std::sqrt(0.75f)}; // 30 degrees up along +z
    chunk.calc_matrix();
    c_3dobject& d = _d3d_objects[o.m_object3d];
    d.m_rotation[1] = 1024; // a quarter turn: across the road
    obj3d_calc_matrix(o.m_object3d);
    const D3DMATRIX before = d.m_world;
    rceng_align_object(m_car);
    const D3DMATRIX& w = d.m_world;
    EXPECT_NEAR(w._32, 0, 1e-5) << "the nose stays level";
    EXPECT_NEAR(std::fabs(w._31), 1, 1e-5);
    EXPECT_NEAR(std::fabs(w._12), 0.5f, 1e-5) << "the side takes the slope";
    EXPECT_NEAR(w._22, std::sqrt(0.75f), 1e-5);
    // The position stays where it was.
    EXPECT_EQ(w._41, before._41);
    EXPECT_EQ(w._42, before._42);
    EXPECT_EQ(w._43, before._43);
}

// A frame with more blended objects than the list holds: the 100th and every
// later one go to the last position, and that position is drawn too.
TEST_F(Engine, AFullAlphaListKeepsTheLatestInItsLastPosition)
{
    main_objects.alloc(110);
    g_alpha_list.m_count = 0;
    int last = -1;
    for (int i = 0; i < 103; ++i)
    {
        const int o = rceng_add_mesh_object(0, 0, 30, 0, 0, 0, m_mesh, -1, nullptr, nullptr, 0, 0);
        _d3d_objects[main_objects[o].m_object3d].m_blend_mode = 1;
        main_objects[o].draw();
        last = main_objects[o].m_object3d;
        if (i == 98)
        {
            EXPECT_EQ(g_alpha_list.m_count, 99);
        }
    }
    EXPECT_EQ(g_alpha_list.m_count, OBJ_MAX_ALPHA) << "all 100 positions are drawn";
    EXPECT_EQ(g_alpha_list.m_objects[OBJ_MAX_ALPHA - 1], last);
    g_alpha_list.m_count = 0;
}

TEST_F(Engine, TheAlphaListIsSortedBackToFront)
{
    const float depths[] = {10, 50, 30, 50};
    g_alpha_list.m_count = 0;
    for (float z : depths)
    {
        const int o = rceng_add_mesh_object(0, 0, z, 0, 0, 0, m_mesh, -1, nullptr, nullptr, 0, 0);
        g_alpha_list.m_objects[g_alpha_list.m_count++] = main_objects[o].m_object3d;
    }
    const int first_far = g_alpha_list.m_objects[1];
    D3DMATRIX view;
    matrix_identity(view);
    rceng_sort_alpha_list(view);
    std::vector<float> order;
    for (int i = 0; i < g_alpha_list.m_count; ++i)
        order.push_back(_d3d_objects[g_alpha_list.m_objects[i]].m_world._43);
    EXPECT_EQ(order, (std::vector<float>{50, 50, 30, 10}));
    EXPECT_EQ(g_alpha_list.m_objects[0], first_far); // equal depths keep their order
    g_alpha_list.m_count = 0;
}

// A car's wheels and lights are sub-objects placed in the car's own frame:
// drawn, each is turned with the car and then moved to where it stands.
TEST(ObjectDraw, SubObjectsAreTurnedAndPlacedByTheirOwner)
{
    plat::start_headless();
    plat::clear_message_queue();
    set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
    ASSERT_EQ(init_xvga_lib(nullptr, 1, "test", "test"), 1);
    d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
    reset_world(0);
    g_road.m_draw_mode = 1;
    const int mesh = box_mesh(2, 2);
    // The car at (100, 0, 200), a quarter turn about y; its wheel 10 to its
    // right and 20 ahead in its own frame.
    const int car =
        rceng_add_mesh_object(100, 0, 200, 0, 1024, 0, mesh, -1, nullptr, nullptr, 0, 0);
    main_objects[car].m_chunk = 2;
    main_objects[car].m_custom_draw = 0;
    _d3d_objects[main_objects[car].m_object3d].m_visible = 0;
    rceng_add_mesh_sub_object(car, mesh, -1, 10, 0, 20, 0, 0, 0);
    const int wheel = rceng_get_sub_object(car, 0);
    _d3d_objects[wheel].m_visible = 0; // counted, not drawn
    d3dlib_begin_scene();
    rceng_draw_objects(0, 10);
    d3dlib_end_scene();
    const D3DMATRIX& c = _d3d_objects[main_objects[car].m_object3d].m_world;
    const D3DMATRIX& w = _d3d_objects[wheel].m_world;
    // The wheel's place: the car's position plus its offset turned by the car.
    EXPECT_NEAR(w._41, 100 + 10 * c._11 + 20 * c._31, 1e-3f);
    EXPECT_NEAR(w._42, 0 + 10 * c._12 + 20 * c._32, 1e-3f);
    EXPECT_NEAR(w._43, 200 + 10 * c._13 + 20 * c._33, 1e-3f);
    EXPECT_GT(std::fabs(w._41 - 110) + std::fabs(w._43 - 220), 1.0f); // the turn moved it
    // Its axes are the car's.
    for (float a : {w._11 - c._11, w._13 - c._13, w._31 - c._31, w._33 - c._33})
        EXPECT_NEAR(a, 0, 1e-5f);
    d3dlib_exit();
    exit_xvga_lib();
    plat::clear_message_queue(); // the window's close leaves its quit message
}

// A texture of the demo's art, loaded from a folder of the test's own.
int demo_texture(const char* name)
{
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("rara_objdraw_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(RARA_DEMO_DIR) / name, dir / name);
    fs::current_path(dir);
    text_set_source_type(TEXT_SOURCE_PCX);
    text_init(5);
    const int texture = text_add_texture(name);
    fs::current_path(old);
    fs::remove_all(dir);
    return texture;
}

// Drawing on the headless device: 120 blended objects in one frame overflow
// the list of 100, so the alpha pass draws 100 of them; every one is counted,
// and objects outside the visible chunks are neither drawn, counted nor
// called back.
TEST(ObjectDraw, CountsAndTheAlphaListOverflow)
{
    plat::start_headless();
    set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
    ASSERT_EQ(init_xvga_lib(nullptr, 1, "test", "test"), 1);
    d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
    reset_world(0);
    main_objects.alloc(130);
    g_road.m_draw_mode = 1;
    const int mesh = box_mesh(2, 2);
    const int texture = demo_texture("SIGN_A.pcx");
    static int callbacks = 0;
    callbacks = 0;
    rceng_set_object_draw_callback([](int) { ++callbacks; });
    for (int i = 0; i < 120; ++i)
    {
        const int o =
            rceng_add_mesh_object(0, 0, 40.0f + i, 0, 0, 0, mesh, texture, nullptr, nullptr, 0, 0);
        main_objects[o].m_chunk = 2;
        main_objects[o].m_custom_draw = 0;
        c_3dobject& d = _d3d_objects[main_objects[o].m_object3d];
        d.m_blend_mode = 1; // deferred to the alpha pass
    }
    const int away =
        rceng_add_mesh_object(0, 0, 900, 0, 0, 0, mesh, texture, nullptr, nullptr, 0, 0);
    main_objects[away].m_chunk = 45;
    main_objects[away].m_custom_draw = 0;
    set_log_output(1, 1);
    testing::internal::CaptureStderr();
    d3dlib_begin_scene();
    d3d_device.device()->reset_stats();
    rceng_draw_objects(0, 10);
    const plat::RasterStats drawn = d3d_device.device()->stats();
    d3dlib_end_scene();
    const std::string log = testing::internal::GetCapturedStderr();
    set_log_output(0, 0);
    // What reached the device: the 100 boxes of the alpha list, 8 corners each.
    EXPECT_EQ(drawn.vertices_transformed, 100u * 8);
    EXPECT_EQ(rceng_get_drawn_triangles(), 120 * 12);
    EXPECT_EQ(rceng_get_drawn_vertices(), 120 * 36);
    EXPECT_EQ(callbacks, 120);
    EXPECT_NE(log.find("num alphaobjects > max = 100"), std::string::npos);
    EXPECT_NE(log.find("drawing normal\n"), std::string::npos);
    EXPECT_NE(log.find("Ready drawing\n"), std::string::npos);
    EXPECT_EQ(g_alpha_list.m_count, 0);
    rceng_set_object_draw_callback(nullptr);
    // The engine's assertion releases the library and ends with fatal_error's code.
    rceng_assert(1, "not shown");
    EXPECT_EXIT(rceng_assert(0, "broken %d", 7), testing::ExitedWithCode(1), "broken 7");
}
} // namespace
