// The physics step on a straight road without a renderer: box cars against
// one rail and against each other.
#include "tests/engine/obj_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace obj_test;

constexpr float k_rail_x = 60.0f; // the rail's slab is x 50 .. 60
constexpr float k_face = k_rail_x - 10.0f;

class Physics : public testing::Test
{
  protected:
    void SetUp() override
    {
        reset_world(1);
        make_rail(k_rail_x, -100.0f, 1300.0f);
        m_mesh = box_mesh(9, 22);
    }
    int m_mesh = -1;
};

TEST_F(Physics, NoCornerCrossesTheRailAtAnyAngleSpeedOrFrameTime)
{
    for (const bool player : {false, true})
        for (const float angle : {5.0f, 30.0f, 90.0f})
            for (const float speed : {5.0f, 50.0f, 120.0f})
                for (const float dt : {0.1f, 0.0167f, 0.002f})
                {
                    main_objects.free_all();
                    for (auto& e : g_physics_list)
                        e = t_physics_entry{};
                    // Its nearest corner half a metre from the rail, heading into it.
                    const int car = add_car(m_mesh, 0, 200, -angle, speed);
                    _d3d_objects[main_objects[car].m_object3d].m_position.x +=
                        k_face - 5 - max_corner_x(car);
                    const int p = player ? car : -1;
                    float worst = -1e30f;
                    // Twice the time it needs to reach the rail.
                    const float path = 5.0f / std::sin(angle / 57.29578f);
                    const int frames = static_cast<int>(2 * path / (10 * speed) / dt) + 20;
                    for (int f = 0; f < frames; ++f)
                    {
                        frame(car, p, dt);
                        worst = std::fmax(worst, max_corner_x(car));
                    }
                    SCOPED_TRACE(testing::Message() << "player " << player << " angle " << angle
                                                    << " speed " << speed << " dt " << dt);
                    EXPECT_LE(worst, k_face + 0.01f);
                    // It did meet the rail: it no longer drives into it. (The
                    // player's push-back turns it away a sub-step before contact.)
                    EXPECT_LE(world_velocity(car).x, 0.0f);
                    if (!player)
                    {
                        EXPECT_GT(worst, k_face - 2.0f);
                    }
                }
}

TEST_F(Physics, APlayerSlidesAlongTheRailUnderASteadyInwardForce)
{
    const float dt = 1.0f / 60.0f, speed = 30.0f;
    float progress[2] = {0, 0};
    for (const int rail : {0, 1})
    {
        main_objects.free_all();
        for (auto& e : g_physics_list)
            e = t_physics_entry{};
        // Touching the rail, 5 degrees into it, without bounce.
        const int car = add_car(m_mesh, 0, 100, -5, speed, 0.0f);
        _d3d_objects[main_objects[car].m_object3d].m_position.x += k_face - max_corner_x(car);
        main_objects[car].m_on_track = rail ? 0 : 1;
        const float z0 = _d3d_objects[main_objects[car].m_object3d].m_position.z;
        for (int f = 0; f < 120; ++f)
        {
            // A steady push towards the rail, in the car's own frame.
            rceng_clear_object_forces(car);
            rceng_add_object_force(car, 8000.0f, 0, 0, 0, 0, 0);
            frame(car, car, dt);
        }
        progress[rail] = _d3d_objects[main_objects[car].m_object3d].m_position.z - z0;
        if (rail)
        {
            EXPECT_LE(max_corner_x(car), k_face + 0.01f);
        }
    }
    // Well over half: a push-back that skipped contacts at parameter 0 would
    // let the car stick to the rail for a fifth of the way.
    EXPECT_GT(progress[1], 0.9f * progress[0]) << "free " << progress[0];
}

TEST_F(Physics, HeadOnEqualMassesReverseWithRestitutionOneAndStopWithZero)
{
    for (const float e : {1.0f, 0.0f})
    {
        main_objects.free_all();
        for (auto& entry : g_physics_list)
            entry = t_physics_entry{};
        const int a = add_car(m_mesh, 0, 300, 0, 20, e);
        const int b = add_car(m_mesh, 0, 380, 180, 20, e);
        for (int f = 0; f < 60; ++f)
            frame(a, -1, 1.0f / 60.0f);
        SCOPED_TRACE(testing::Message() << "restitution " << e);
        const D3DVECTOR va = world_velocity(a), vb = world_velocity(b);
        const float expected = e == 1.0f ? -20.0f : 0.0f;
        EXPECT_NEAR(va.z, expected, 0.5f);
        EXPECT_NEAR(vb.z, -expected, 0.5f);
        // They never pass through each other.
        const float za = _d3d_objects[main_objects[a].m_object3d].m_position.z;
        const float zb = _d3d_objects[main_objects[b].m_object3d].m_position.z;
        EXPECT_GE(zb - za, 44.0f - 0.01f);
    }
}

// A nose that hits another car's tail off its middle turns that car by the
// lever of the contact about its own centre: the centres' distance in metres
// (a tenth of world units) plus the contact's place on the hitting car.
TEST_F(Physics, AnOffCentreHitTurnsTheStruckCarByItsLeverInMetres)
{
    const int a = add_car(m_mesh, 0, 300, 0, 10, 0.5f);
    const int b = add_car(m_mesh, 10, 344, 0, 0, 0.5f);
    g_collision = c_collision{};
    g_collision.m_collided = 1;
    g_collision.m_kind = 1;
    g_collision.m_object1 = a;
    g_collision.m_object2 = b;
    g_collision.m_point = {0, 0, 22}; // a's nose, in its own frame
    g_collision.m_normal = {0, 0, -1};
    collision_response();
    const float j = g_collision.m_impulse;
    ASSERT_GT(j, 0);
    const c_obj_main& mb = main_objects[b];
    EXPECT_NEAR(mb.m_velocity[2], j * mb.m_inverse_mass, 1e-4f); // pushed ahead
    // The lever: (0 - 10) x 0.1 + 0 across, (300 - 344) x 0.1 + 2.2 along.
    const float lever = -1.0f * -1.0f - (-2.2f) * 0.0f;
    const float turn = j * mb.m_inverse_inertia * lever * 0.34f;
    ASSERT_LT(std::fabs(turn), 6.0f) << "below the limit of a turn";
    EXPECT_NEAR(mb.m_angular_velocity[1], -turn, 1e-4f * std::fabs(turn) + 1e-6f);
}

// Another car's corner in the player's side: its normal, in that car's
// frame and pointing away from the player, pushes the player back out.
TEST_F(Physics, ThePlayerHitByAnotherCarsCornerIsPushedAwayFromIt)
{
    const int player = add_car(m_mesh, 0, 300, 0, 10);
    const int other = add_car(m_mesh, 0, 346, 0, 0);
    g_collision = c_collision{};
    g_collision.m_collided = 1;
    g_collision.m_kind = 1;
    g_collision.m_object1 = other;
    g_collision.m_object2 = player;
    g_collision.m_point = {0, 0, -22};
    g_collision.m_normal = {0, 0, 1}; // in the other's frame, away from the player
    D3DVECTOR move{};
    int no_turn = 0;
    EXPECT_EQ(rceng_push_back(player, 1.0f / 60, move, 0, no_turn), 1);
    EXPECT_LT(move.z, 0) << "back, away from the other car";
    EXPECT_FLOAT_EQ(main_objects[player].m_velocity[2], 10) << "its velocity is kept";
    // Moving away already, it is not pushed.
    main_objects[player].m_velocity[2] = -5;
    g_collision.m_collided = 1;
    EXPECT_EQ(rceng_push_back(player, 1.0f / 60, move, 0, no_turn), 0);
}

TEST_F(Physics, IntegrateKeepsTheWorldDirectionOfTheVelocityThroughATurn)
{
    g_collision_detection = 0;
    const int car = add_car(m_mesh, 0, 200, 0, 10);
    main_objects[car].m_angular_velocity[1] = 1.0f; // radians per second
    // A quarter turn at 60 frames a second.
    for (int f = 0; f < 94; ++f)
        frame(car, -1, 1.0f / 60.0f);
    const D3DVECTOR v = world_velocity(car);
    const float heading = _d3d_objects[main_objects[car].m_object3d].m_rotation[1];
    EXPECT_GT(heading, 1000.0f); // it did turn
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 10.0f, 0.05f);
    // The turn-back goes by whole table units: a few degrees are lost at 60 Hz.
    EXPECT_GT(v.z, 10.0f * std::cos(10.0f / 57.3f));
}

TEST_F(Physics, AnObjectOutOfThePhysicsListIsNotMoved)
{
    const int car = add_car(m_mesh, 0, 200, 0, 10);
    frame(car, -1, 0.05f);
    const D3DVECTOR moved = _d3d_objects[main_objects[car].m_object3d].m_position;
    EXPECT_GT(moved.z, 200.0f);
    g_physics_list[0].m_in_use = 0;
    frame(car, -1, 0.05f);
    EXPECT_EQ(_d3d_objects[main_objects[car].m_object3d].m_position.z, moved.z);
}

// The own box as the box test makes it: four of the mesh's corners, the
// heading rounded away from zero.
c_bbox own_box(int object)
{
    const c_3dobject& d = _d3d_objects[main_objects[object].m_object3d];
    const t_bounding_box& bb = _d3d_mesh_ptr[d.m_mesh].m_bbox;
    c_bbox b;
    const int corner[4] = {0, 1, 5, 4};
    for (int i = 0; i < 4; ++i)
        b.m_corners[i] = D3DVECTOR{bb.m_corners[corner[i]].x, 0, bb.m_corners[corner[i]].z};
    b.m_position = d.m_position;
    const float h = d.m_rotation[1];
    b.m_heading = static_cast<int>(h > 0 ? std::ceil(h) : std::floor(h));
    b.m_owner = object;
    b.m_is_object = 1;
    return b;
}

// One placement of the sweep below: a turning car and a long box around it.
struct t_placement
{
    float own_heading, other_heading, speed, distance, angle;
};

// Puts the car and the other box where the placement has them, runs the
// box test and then clips its boxes pairwise, with marker lines around each
// on the log (stderr); returns both results.
std::pair<float, float> test_and_clip_all(int car, int other, const t_placement& p, int n)
{
    c_3dobject& c = _d3d_objects[main_objects[car].m_object3d];
    c.m_rotation[1] = p.own_heading * k_degree;
    main_objects[car].m_velocity[2] = p.speed;
    c_3dobject& b = _d3d_objects[main_objects[other].m_object3d];
    b.m_position = {p.distance * std::sin(p.angle), 0,
                    c.m_position.z + p.distance * std::cos(p.angle)};
    b.m_rotation[1] = p.other_heading * k_degree;
    main_objects[other].m_chunk = chunk_at(b.m_position.z);
    const float dt = 1.0f / 60.0f;
    int no_turn = 0;
    std::fprintf(stderr, "#%d test\n", n);
    const float t = bbox_test(car, no_turn, dt);
    std::fprintf(stderr, "#%d all\n", n);
    const c_bbox own = own_box(car);
    const D3DVECTOR v{main_objects[car].m_velocity[0], 0, main_objects[car].m_velocity[2]};
    float t_all = 1;
    for (int i = 0; i < g_bbox_count; ++i)
    {
        const c_bbox& box = g_bboxes[i];
        D3DVECTOR d;
        rotate_vector_y(d, v, own.m_heading - box.m_heading);
        t_all = std::fmin(t_all, bbox_clip(box, own, D3DVECTOR{d.x * dt * 10, 0, d.z * dt * 10}));
        t_all = std::fmin(t_all, bbox_clip(own, box, D3DVECTOR{-v.x * dt * 10, 0, -v.z * dt * 10}));
    }
    std::fprintf(stderr, "#%d end\n", n);
    return {t, t_all};
}

// The box test leaves out the pairs that cannot meet; around a car, at every
// distance and angle near and past the reach of the clip's broad test, it
// must still log every line and find the contact that clipping every pair
// both ways finds.
TEST_F(Physics, TheBoxTestLogsAndHitsAsClippingEveryPairBothWays)
{
    std::vector<t_placement> sweep;
    for (const float own_heading : {0.0f, 45.0f, 100.0f})
        for (const float other_heading : {0.0f, 30.0f, 215.0f})
            for (const float speed : {0.0f, 40.0f, 300.0f})
                for (int ring = 0; ring < 20; ++ring)
                    for (int step = 0; step < 16; ++step)
                        sweep.push_back({own_heading, other_heading, speed,
                                         20.0f + 5.0f * static_cast<float>(ring),
                                         static_cast<float>(step) * 0.3927f});
    const int car = add_car(m_mesh, 0, 400, 0, 0);
    main_objects[car].m_angular_velocity[1] = 0.5f;
    const int other = add_car(box_mesh(4, 30), 0, 400, 0, 10);
    std::vector<std::pair<float, float>> results;
    set_log_output(1, 1);
    testing::internal::CaptureStderr();
    for (size_t n = 0; n < sweep.size(); ++n)
        results.push_back(test_and_clip_all(car, other, sweep[n], static_cast<int>(n)));
    const std::string log = testing::internal::GetCapturedStderr();
    set_log_output(0, 0);
    int logged = 0, hits = 0;
    size_t from = 0;
    for (size_t n = 0; n < sweep.size(); ++n)
    {
        const std::string mark = "#" + std::to_string(n) + " ";
        const size_t test = log.find(mark + "test\n", from), all = log.find(mark + "all\n", test);
        const size_t end = log.find(mark + "end\n", all);
        ASSERT_NE(end, std::string::npos);
        from = end;
        const std::string tested = log.substr(test + mark.size() + 5, all - test - mark.size() - 5);
        const std::string clipped = log.substr(all + mark.size() + 4, end - all - mark.size() - 4);
        const t_placement& p = sweep[n];
        SCOPED_TRACE(testing::Message()
                     << "headings " << p.own_heading << " " << p.other_heading << " speed "
                     << p.speed << " at " << p.distance << " angle " << p.angle);
        ASSERT_EQ(tested, clipped);
        ASSERT_EQ(results[n].first, results[n].second);
        logged += !clipped.empty();
        hits += results[n].second < 1;
    }
    // The sweep does reach both sides of the broad test, and real contacts.
    EXPECT_GT(logged, 500);
    EXPECT_LT(logged, static_cast<int>(sweep.size()) - 500);
    EXPECT_GT(hits, 50);
}

// A turning car is held where its box already reaches into a neighbour's,
// also at the far end of a long box, and turns freely a little farther off.
TEST_F(Physics, TheTurnIsHeldOnlyByABoxItReachesInto)
{
    const int car = add_car(m_mesh, 0, 400, 0, 0);
    main_objects[car].m_angular_velocity[1] = 0.5f;
    const int other = add_car(box_mesh(4, 30), 0, 400, 0, 0);
    const struct
    {
        float x, z;
        int held;
    } cases[] = {{0, 50, 1}, {0, 60, 0}, {12, 0, 1}, {20, 0, 0}, {-12, 0, 1}, {0, -51, 1}};
    for (const auto& c : cases)
    {
        D3DVECTOR& at = _d3d_objects[main_objects[other].m_object3d].m_position;
        at = {c.x, 0, 400 + c.z};
        main_objects[other].m_chunk = chunk_at(at.z);
        int no_turn = -1;
        bbox_test(car, no_turn, 1.0f / 60.0f);
        EXPECT_EQ(no_turn, c.held) << c.x << " " << c.z;
    }
}

// A car left with its front corner a unit inside the rail's slab, nose 5
// degrees into the rail: a move or a turn that takes the corner out, or no
// deeper, goes through; one that takes it deeper is held. Holding them all
// froze a racer there for the rest of the race.
TEST_F(Physics, ACornerLeftInsideTheRailGetsOutAndIsHeldOnlyGoingDeeper)
{
    const float dt = 1.0f / 60.0f;
    const struct
    {
        float vx, vz, turn; // own frame, m/s and rad/s
        float t;
        int no_turn;
    } cases[] = {
        {-3, 0, 0, 1, 0},    // straight out, still inside at the end
        {0, -20, 0, 1, 0},   // reversing, away from the rail
        {3, 0, 0, 0, 0},     // into the rail
        {0, 20, 0, 0, 0},    // on, nose into the rail
        {0, -1, 0.5f, 1, 0}, // nose turning away from the rail
        {0, -1, -0.5f, 1, 1} // nose turning into it
    };
    for (const auto& c : cases)
    {
        main_objects.free_all();
        for (auto& e : g_physics_list)
            e = t_physics_entry{};
        const int car = add_car(m_mesh, 0, 400, -5, 0);
        _d3d_objects[main_objects[car].m_object3d].m_position.x += k_face + 1 - max_corner_x(car);
        c_obj_main& o = main_objects[car];
        o.m_velocity[0] = c.vx;
        o.m_velocity[2] = c.vz;
        o.m_angular_velocity[1] = c.turn;
        int no_turn = -1;
        SCOPED_TRACE(testing::Message() << c.vx << " " << c.vz << " " << c.turn);
        EXPECT_EQ(bbox_test(car, no_turn, dt), c.t);
        EXPECT_EQ(no_turn, c.no_turn);
    }
    // Steered out, it gets out.
    main_objects.free_all();
    for (auto& e : g_physics_list)
        e = t_physics_entry{};
    const int car = add_car(m_mesh, 0, 400, -5, 0, 0.0f);
    _d3d_objects[main_objects[car].m_object3d].m_position.x += k_face + 1 - max_corner_x(car);
    for (int f = 0; f < 60 && max_corner_x(car) > k_face; ++f)
    {
        main_objects[car].m_velocity[0] = -3;
        main_objects[car].m_velocity[2] = 5;
        main_objects[car].m_angular_velocity[1] = 0.3f;
        frame(car, -1, dt);
    }
    EXPECT_LE(max_corner_x(car), k_face);
}

TEST_F(Physics, AHeadingOfALongRaceOrARateBeyondAnyCarStaysWithinTheIntRange)
{
    // A million turns, and rates that turn millions of times a frame: the
    // box test and the step take them as their part of one turn.
    const int car = add_car(m_mesh, 0, 400, 0, 10);
    const int other = add_car(box_mesh(4, 30), 0, 400, 0, 0);
    _d3d_objects[main_objects[other].m_object3d].m_position = {12, 0, 400};
    main_objects[other].m_chunk = chunk_at(400);
    float& heading = _d3d_objects[main_objects[car].m_object3d].m_rotation[1];
    for (float rate : {0.5f, 1.0e12f, -3.0e38f})
    {
        main_objects[car].m_angular_velocity[1] = rate;
        int near_zero = -1, far_out = -1;
        heading = 0;
        bbox_test(car, near_zero, 1.0f / 60.0f);
        heading = 4096.0f * 1.0e6f;
        bbox_test(car, far_out, 1.0f / 60.0f);
        EXPECT_EQ(far_out, near_zero) << rate;
        main_objects[car].integrate(1.0f / 60.0f, 1, 0, 0, D3DVECTOR{});
        EXPECT_TRUE(std::isfinite(main_objects[car].m_velocity[2])) << rate;
    }
}

TEST_F(Physics, StandingStillIsNotTestedAndTinyVelocitiesAreCut)
{
    const int car = add_car(m_mesh, 0, 200, 0, 0);
    int no_turn = 0;
    EXPECT_EQ(bbox_test(car, no_turn, 0.1f), 0.0f);
    EXPECT_EQ(no_turn, 1);
    main_objects[car].m_velocity[0] = 0.00009f;
    frame(car, -1, 0.1f);
    EXPECT_EQ(main_objects[car].m_velocity[0], 0.0f);
}

TEST_F(Physics, ARailHitCallsTheCollisionHandlerOncePerContact)
{
    static int calls = 0;
    static c_collision seen;
    static float strongest = 0;
    calls = 0;
    strongest = 0;
    const int car = add_car(m_mesh, 0, 200, -30, 20);
    _d3d_objects[main_objects[car].m_object3d].m_position.x += k_face - 3 - max_corner_x(car);
    main_objects[car].m_collision_handler = [](int)
    {
        ++calls;
        seen = g_collision;
        strongest = std::fmax(strongest, g_collision.m_impulse);
    };
    for (int f = 0; f < 30; ++f)
        frame(car, car, 1.0f / 60.0f);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 3);
    EXPECT_EQ(seen.m_kind, 0);
    EXPECT_EQ(seen.m_object1, car);
    EXPECT_GT(strongest, 0.0f);
    // The car's own corner, in its frame: on its right side (+x).
    EXPECT_GT(seen.m_point.x, 0.0f);
}

TEST_F(Physics, ImpulsesAndInvalidValues)
{
    // An immovable object keeps its velocity against a rail.
    const int wall = add_car(m_mesh, k_face - 10, 200, -90, 5, 0.5f, 0.05f);
    EXPECT_EQ(main_objects[wall].m_inverse_mass, 0.0f);
    for (int f = 0; f < 30; ++f)
        frame(wall, -1, 1.0f / 60.0f);
    EXPECT_EQ(main_objects[wall].m_velocity[2], 5.0f);
    EXPECT_EXIT(rceng_init_object_physics(wall, 0, 0, 0, 0, 1, 1.01f, 1, 1),
                testing::ExitedWithCode(1), "Invalid coef. of restitution \\[1.010000\\]");
    EXPECT_EXIT(main_objects[wall].integrate(-0.1f, 1, 0, 0, D3DVECTOR{}),
                testing::ExitedWithCode(1), "Illegal dt \\[-0.100000\\] while integrating");
    g_collision.m_collided = 1;
    g_collision.m_kind = 2;
    EXPECT_EXIT(collision_response(), testing::ExitedWithCode(1), "Unknown collision type \\[2\\]");
}
} // namespace
