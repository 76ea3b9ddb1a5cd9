/*
 * Drives the keyboard, joystick and library mouse code on a headless platform whose keys, sticks
 * and cursor the tests set by hand. The stick tests share the global xvga_joysticks: plug()
 * calibrates it, and a test then swaps in a new fake state and calls poll_joysticks() before it
 * reads pressed flags or asks keyispressed(). get_joystick_position() gives the new state without
 * a poll in between. Fatal checks run as death tests in a child process, so nothing they change
 * reaches the lines after them.
 */
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/mouse.h"
#include "platform/core/app.h"
#include "platform/core/joystick.h"
#include "platform/core/keys.h"
#include "platform/core/pointer.h"

#include <gtest/gtest.h>

namespace
{
class Input : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Keys and fake sticks belong to the platform, not to the fixture, so a key held by one
        // test would still be down in the next without this reset.
        plat::start_headless();
        plat::release_all_keys();
        plat::clear_fake_joysticks();
    }
    void TearDown() override { plat::clear_fake_joysticks(); }

    // Calibrates with stick `index` at the centre (the other unplugged unless given).
    static void plug(int index, bool other = false)
    {
        // Calibration takes the state set at this moment as the centre, so the sticks must be set
        // first. The expression 1 - index picks the other stick only for 0 and 1.
        plat::set_fake_joystick(index, plat::JoystickState{});
        plat::set_fake_joystick(1 - index,
                                other ? std::optional(plat::JoystickState{}) : std::nullopt);
        calibrate_joysticks();
    }
};

TEST_F(Input, ShiftRuleOfKeyIsDown)
{
    plat::set_key('A', true);
    // A held key answers -1, not 1. Shift must match the flag both ways: pressing it turns the
    // plain key off and the flagged one on.
    EXPECT_EQ(key_is_down('A'), -1);
    EXPECT_EQ(key_is_down('A' | KEY_SHIFT_FLAG), 0);
    plat::set_key(plat::vk::SHIFT, true);
    EXPECT_EQ(key_is_down('A'), 0);
    EXPECT_EQ(key_is_down('A' | KEY_SHIFT_FLAG), -1);
    plat::set_key('A', false);
    EXPECT_EQ(key_is_down('A' | KEY_SHIFT_FLAG), 0);
    EXPECT_DEATH(keyispressed('A', 4), "\\(keyispressed\\) illegal device requested \\(4\\)");
}

TEST_F(Input, DeadZoneIsATenthOfTheCentre)
{
    plug(0);
    ASSERT_EQ(xvga_joysticks[0].found, 1);
    EXPECT_EQ(xvga_joysticks[0].centre_x, 32768);
    EXPECT_EQ(xvga_joysticks[1].found, 0);
    struct Case
    {
        std::uint32_t x;
        int left, right;
    };
    // A tenth of 32768 is 3276 in whole numbers, so 29492 to 36044 is dead, both ends included,
    // and 29491 and 36045 are the first pressed values.
    const Case cases[] = {
        {29491, 1, 0}, {29492, 0, 0}, {32768, 0, 0}, {36044, 0, 0}, {36045, 0, 1}};
    for (const Case& c : cases)
    {
        plat::set_fake_joystick(0, plat::JoystickState{c.x, 32768, 0});
        poll_joysticks();
        EXPECT_EQ(xvga_joysticks[0].mapping[JOY_LEFT].pressed, c.left) << c.x;
        EXPECT_EQ(xvga_joysticks[0].mapping[JOY_RIGHT].pressed, c.right) << c.x;
    }
}

TEST_F(Input, MappedJoystickAnswersTheKeyTest)
{
    plug(1); // only joystick 2 is there
    // Sticks are numbered from 1 here but from 0 in the fake sticks and in xvga_joysticks, so
    // joystick 2 is index 1.
    set_joystick_keys(2, JOY_BUTTON1, plat::vk::SPACE);
    set_joystick_keys(2, JOY_UP, plat::vk::UP);
    plat::set_fake_joystick(1, plat::JoystickState{32768, 0, 1});
    poll_joysticks();
    EXPECT_EQ(keyispressed(plat::vk::SPACE, 2), -1);
    EXPECT_EQ(keyispressed(plat::vk::UP, 2), -1);
    EXPECT_EQ(keyispressed(plat::vk::SPACE, 1), 0); // the keyboard is not held
    plat::set_key(plat::vk::RETURN, true);
    EXPECT_EQ(keyispressed(plat::vk::RETURN, 2), 0); // mask 2 does not read the keyboard
    EXPECT_EQ(keyispressed(plat::vk::RETURN, 3), -1);
    // A stick that stops answering reads as nothing pressed.
    plat::set_fake_joystick(1, std::nullopt);
    poll_joysticks();
    EXPECT_EQ(keyispressed(plat::vk::SPACE, 2), 0);

    // Each call has just one bad argument, the stick and then the key type, so each message can
    // come only from its own check.
    EXPECT_DEATH(set_joystick_keys(3, 0, 1),
                 "\\(set_joystick_keys\\) invalid joystick number \\(3\\)");
    EXPECT_DEATH(set_joystick_keys(1, 8, 1), "invalid joystick key type. \\(8\\)");
}

TEST_F(Input, ScaledPositionForSteering)
{
    plug(0);
    int x = -1, y = -1;
    // The start values are ones the call should not return, so an output it leaves unwritten fails
    // the test.
    unsigned char flags = 0xFF;
    ASSERT_EQ(get_joystick_position(1, 640, 480, &x, &y, &flags), 1);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(flags, 0);

    // Full right and button 2: the half range 32767 over 320 gives a scale of 102.
    plat::set_fake_joystick(0, plat::JoystickState{65535, 32768, 2});
    get_joystick_position(1, 640, 480, &x, &y, &flags);
    // This is 642, beyond the width of 640, because 32767 / 320 is rounded down to 102.
    EXPECT_EQ(x, 65535 / 102);
    EXPECT_EQ(flags, JOYPOS_RIGHT | 0x20);

    // A centre at the end of the axis must not divide by zero.
    xvga_joysticks[0].x_max = xvga_joysticks[0].centre_x;
    plat::set_fake_joystick(0, plat::JoystickState{40000, 32768, 0});
    get_joystick_position(1, 640, 480, &x, &y, &flags);
    EXPECT_EQ(flags, JOYPOS_RIGHT);

    EXPECT_EQ(get_joystick_position(2, 640, 480, &x, &y, &flags), 0); // not found
    EXPECT_DEATH(get_joystick_position(0, 640, 480, &x, &y, &flags),
                 "invalid joystick number \\(0\\)");
}

TEST_F(Input, LibraryMouseNeedsInit)
{
    int x, y, b;
    EXPECT_DEATH(get_mouse_type(), "\\(get_mouse_type\\) mouse not initialised");
    EXPECT_DEATH(mouse_off(), "\\(mouse_off\\) Mouse is not initialised");
    EXPECT_DEATH(handle_mouse(), "\\(handle_mouse\\) Mouse is not initialised");
    EXPECT_DEATH(set_mouse_type(3), "\\(set_mouse_type\\) Unknow mouse type \\(3\\)");
    // The type 2 set here stays in the child process, so the init_mouse() below still starts with
    // type 1.
    EXPECT_DEATH((set_mouse_type(2), init_mouse()), "No mouse_anim initialised");
    init_mouse();
    EXPECT_EQ(get_mouse_type(), 1);
    EXPECT_DEATH(set_mouse_type(1), "Can't change type if mouse is already initialised");
    plat::set_cursor_position(100, 50);
    plat::set_key(plat::vk::RBUTTON, true);
    get_mouse_pos(&x, &y, &b);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(b, 2);
}
} // namespace
