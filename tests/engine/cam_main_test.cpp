#include "engine/cam_main.h"

#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "tests/common/expect_vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Two 3D objects: 0 at the origin, 1 at (100, 0, 0) turned a quarter to the
// right (its forward axis is world +x).
class Camera : public testing::Test
{
  protected:
    void SetUp() override
    {
        math3d_init(4096);
        _d3d_objects.alloc(2);
        for (int i = 0; i < 2; ++i)
            matrix_identity(_d3d_objects[_d3d_objects.get_new()].m_world);
        c_3dobject& o = _d3d_objects[1];
        o.m_position = {100, 0, 0};
        matrix_set_row0(o.m_world, 0, 0, -1);
        matrix_set_row2(o.m_world, 1, 0, 0);
        init_cameras(2);
        cam = &cameras[add_camera()];
    }
    c_camera* cam = nullptr;
};

TEST_F(Camera, DampingMovesAFactorOfTheRemainingWay)
{
    for (float factor : {1.0f, 0.5f})
    {
        SCOPED_TRACE(factor);
        cam->release_position_lock();
        cam->set_position(0, 0, 0);
        cam->enable_dampening(factor);
        cam->set_position_lock(-1, 8, 0, 0);
        cam->update();
        EXPECT_NEAR(cam->m_position.x, 8 * factor, 1e-5);
        cam->update();
        EXPECT_NEAR(cam->m_position.x, 8 - 8 * (1 - factor) * (1 - factor), 1e-5);
        cam->disable_dampening();
    }
}

TEST_F(Camera, LockedToAMovingObjectItKeepsLookingAtAFixedPoint)
{
    cam->set_position_lock(1, 0, 5, -10); // 10 behind the object, 5 above
    cam->set_target_lock(-1, 0, 0, 50);
    cam->update();
    expect_vector(cam->m_position, 90, 5, 0);
    expect_vector(cam->m_target, 0, 0, 50);
    _d3d_objects[1].m_position = {200, 0, 0};
    cam->update();
    expect_vector(cam->m_position, 190, 5, 0);
    expect_vector(cam->m_target, 0, 0, 50);
    // The rebuilt orientation looks at the target, with right and up square to it.
    const D3DVECTOR f = matrix_get_row2(cam->m_orientation);
    const float l = std::sqrt(190.0f * 190.0f + 25.0f + 2500.0f);
    expect_vector(f, -190 / l, -5 / l, 50 / l);
    const D3DVECTOR u = matrix_get_row1(cam->m_orientation);
    EXPECT_NEAR(u.x * f.x + u.y * f.y + u.z * f.z, 0, 1e-5);
    EXPECT_GT(u.y, 0.9f);
}

TEST_F(Camera, ATargetLockLocksTheTargetToTheObjectsFrame)
{
    cam->set_position(100, 10, -20);
    cam->set_target_lock(1, 0, 0, 30); // 30 ahead of object 1: world +x
    cam->update();
    expect_vector(cam->m_target, 130, 0, 0);
    // Released and set again with -1, the offset is a world point.
    cam->release_target_lock();
    cam->set_target_lock(-1, 0, 0, 30);
    cam->update();
    expect_vector(cam->m_target, 0, 0, 30);
}

// Until the trail is full the camera shows the state the object had when
// following began.
TEST_F(Camera, FollowingShowsTheObjectFiveUpdatesAgo)
{
    cam->m_follow = 1;
    cam->m_follow_object = 0;
    cam->m_follow_offset = {0, 2, 0};
    for (int i = 0; i < 8; ++i)
    {
        _d3d_objects[0].m_position = {static_cast<float>(i), 0, 0};
        cam->update();
        expect_vector(cam->m_position, static_cast<float>(i >= 5 ? i - 5 : 0), 2, 0);
    }
}

// A camera with no direction to look in (its target on itself, or a view
// straight along its up vector) keeps the orientation it had, and the view
// built from it afterwards is a real one.
TEST_F(Camera, WithoutADirectionTheOrientationIsKept)
{
    cam->m_use_orientation_up = 0;
    cam->set_position(0, 0, 0);
    cam->set_target_lock(-1, 10, 0, 10); // look right and ahead
    cam->update();
    const D3DMATRIX looking = cam->m_orientation;
    struct Case
    {
        const char* what;
        D3DVECTOR target;
    };
    for (const Case& c : {Case{"target on the camera", {0, 0, 0}}, Case{"along up", {0, 7, 0}}})
    {
        SCOPED_TRACE(c.what);
        cam->set_target_lock(-1, c.target.x, c.target.y, c.target.z);
        cam->update();
        cam->release_target_lock();
        cam->update();
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(cam->m_orientation.m[r][k], looking.m[r][k]) << r << "," << k;
        D3DMATRIX view;
        matrix_identity(view);
        d3du_view_matrix(view, cam->m_position, cam->m_target, cam->m_up, 0.0f);
        EXPECT_NEAR(view._13, std::sqrt(0.5f), 1e-5); // the view still looks right and ahead
    }
}

// Following the same object again after a pause starts from its state now,
// not from the trail it left.
TEST_F(Camera, FollowingAgainRefillsTheTrail)
{
    cam->m_follow = 1;
    cam->m_follow_object = 0;
    _d3d_objects[0].m_position = {1, 0, 0};
    cam->update();
    cam->m_follow = 0;
    cam->update();
    _d3d_objects[0].m_position = {50, 0, 0};
    cam->m_follow = 1;
    cam->update();
    expect_vector(cam->m_position, 50, 0, 0);
}

TEST_F(Camera, ModeConflictsAreFatalAndNameTheFlags)
{
    cam->set_target_lock(-1, 0, 0, 0);
    cam->set_position(1, 2, 3); // allowed under a target lock alone
    expect_vector(cam->m_position, 1, 2, 3);
    float m[16] = {};
    EXPECT_EXIT(
        cam->set_orientation(m), testing::ExitedWithCode(1),
        "Cannot set orientation in current camera mode.\n\tMode flags:\n\t\tm_dampening      "
        "0\n\t\tm_position_lock  0\n\t\tm_target_lock    1\n");
    EXPECT_EXIT(cam->get_position_lock_offset(), testing::ExitedWithCode(1),
                "Cannot get position lock offset in current camera mode.");
    cam->set_position_lock(0, 0, 0, 0);
    EXPECT_EXIT(cam->set_position(0, 0, 0), testing::ExitedWithCode(1),
                "Cannot set position in current camera mode.\n\tMode flags:\n\t\tm_dampening      "
                "0\n\t\tm_position_lock  1\n");
    cam->release_target_lock();
    EXPECT_EXIT(cam->get_target_lock_offset(), testing::ExitedWithCode(1),
                "Cannot get target lock offset in current camera mode.");
}
} // namespace
