// The box test's turn check at the edge of what it can reach: a turn is held
// only by a box that the moved and turned own box reaches into, however far
// the step carried the box first and however close to touching the corners
// come.
#include "tests/engine/obj_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace obj_test;

class TurnCheck : public testing::Test
{
  protected:
    void SetUp() override { reset_world(0); }
};

// Table units of a turn at this rate for this time, before the rounding
// away from zero.
float units(float rate, float dt)
{
    return dt * rate * 4096.0f / (2 * k_math_pi);
}

// Two squares of half-side 10, both standing on a corner towards each other
// along x at the end of the own square's turn (heading 45 degrees): their
// corners reach 10 sqrt 2 from their origins, and the tips overlap by
// `overlap` (a gap when negative). Before the turn the own square stands 10
// degrees short of it, clear of the other.
TEST_F(TurnCheck, CornersTurnedTipToTipHoldTheTurnOnlyWhenTheyOverlap)
{
    const float reach = 10 * std::sqrt(2.0f);
    const float dt = 0.1f;
    const float rate = 1.71f; // 111.5 units, 112 when rounded away from zero
    ASSERT_GT(units(rate, dt), 111.0f);
    ASSERT_LT(units(rate, dt), 112.0f);
    const struct
    {
        float overlap;
        int held;
    } cases[] = {{1.0f, 1}, {0.4f, 1}, {-0.5f, 0}, {-2.5f, 0}};
    for (const auto& c : cases)
    {
        reset_world(0);
        const int own = add_car(box_mesh(10, 10), 0, 400, 0, 0);
        _d3d_objects[main_objects[own].m_object3d].m_rotation[1] = 512 - 112;
        main_objects[own].m_angular_velocity[1] = rate;
        const float distance = 2 * reach - c.overlap;
        add_car(box_mesh(10, 10), distance, 400, 45, 0);
        int no_turn = -1;
        EXPECT_EQ(bbox_test(own, no_turn, dt), 1.0f) << "nothing hit before the turn";
        EXPECT_EQ(no_turn, c.held) << "overlap " << c.overlap;
    }
}

// A box driving head-on into another stops at its face; the turn of the
// whole step then swings a front corner into it, however long the path to
// the face was and even where the boxes started farther apart than both
// their reaches. With a gap longer than the step's path nothing holds it.
TEST_F(TurnCheck, AHeadOnContactAtTheEndOfALongPathHoldsTheTurn)
{
    const float dt = 0.05f, rate = 2.0f; // a turn of about 6 degrees
    const struct
    {
        float speed, gap;
        int held;
    } cases[] = {{60, 20, 1}, {60, 28, 1}, {60, 2, 1}, {60, 32, 0}, {20, 20, 0}};
    for (const auto& c : cases)
    {
        reset_world(0);
        // Half-width 10 and half-length 20 ahead of a square of half-side 10.
        const int own = add_car(box_mesh(10, 20), 0, 400, 0, c.speed);
        main_objects[own].m_angular_velocity[1] = rate;
        add_car(box_mesh(10, 10), 0, 400 + 20 + c.gap + 10, 0, 0);
        int no_turn = -1;
        const float t = bbox_test(own, no_turn, dt);
        const float path = c.speed * dt * 10;
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " gap " << c.gap);
        if (c.gap < path)
        {
            EXPECT_NEAR(t, c.gap / path, 1e-4f);
        }
        else
        {
            EXPECT_EQ(t, 1.0f);
        }
        EXPECT_EQ(no_turn, c.held);
    }
}
} // namespace
