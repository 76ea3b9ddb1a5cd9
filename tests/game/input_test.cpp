#include "game/input.h"
#include "libraries/dxdraw/keyboard.h"
#include "platform/core/app.h"
#include "platform/core/joystick.h"
#include "platform/core/keys.h"
#include "platform/core/pointer.h"

#include <gtest/gtest.h>

namespace
{
using plat::JoystickState;
namespace vk = plat::vk;

class InputModule : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        plat::start_headless();
        plat::release_all_keys();
        plat::set_fake_joystick(0, JoystickState{});
        plat::set_fake_joystick(1, std::nullopt);
        calibrate_joysticks();
        init_input_module(vk::LEFT, vk::RIGHT, vk::UP, vk::DOWN, 'A', 'B', 'C', 'D', 5);
    }
    void TearDown() override
    {
        plat::clear_fake_joysticks();
        plat::release_all_keys(); // the keys a test held would drive the next one
    }
    static void stick(std::uint32_t x, std::uint32_t y, std::uint32_t buttons)
    {
        plat::set_fake_joystick(0, JoystickState{x, y, buttons});
    }
};

TEST_F(InputModule, KeyboardGivesOneBitPerAction)
{
    EXPECT_EQ(handle_input_module(), 0);
    plat::set_key(vk::LEFT, true);
    plat::set_key('C', true);
    EXPECT_EQ(handle_input_module(), INPUT_LEFT | INPUT_EXTRA3);
    plat::set_key('B', true);
    plat::set_key(vk::DOWN, true);
    EXPECT_EQ(handle_input_module(), INPUT_LEFT | INPUT_EXTRA3 | INPUT_EXTRA2 | INPUT_DOWN);
}

TEST_F(InputModule, JoystickAcceleratesWithButtonOneNotTheStick)
{
    set_input_devices(INPUT_JOYSTICK);
    struct Case
    {
        std::uint32_t x, y, buttons;
        int bits;
    };
    const Case cases[] = {
        {32768, 0, 0, 0}, // stick forward: nothing
        {32768, 65535, 0, INPUT_DOWN},
        {0, 32768, 0, INPUT_LEFT},
        {65535, 32768, 0, INPUT_RIGHT},
        {32768, 32768, 1, INPUT_UP},
        {32768, 32768, 2, INPUT_EXTRA1},
        {32768, 32768, 4, INPUT_EXTRA3},
        {32768, 32768, 8, INPUT_SPARE},
        {32768, 32768, 15, INPUT_UP | INPUT_EXTRA1 | INPUT_EXTRA3 | INPUT_SPARE}, // never extra2
    };
    for (const Case& c : cases)
    {
        stick(c.x, c.y, c.buttons);
        EXPECT_EQ(handle_input_module(), c.bits) << c.x << "," << c.y << " buttons " << c.buttons;
    }
    // The keyboard is not read with the joystick.
    stick(32768, 32768, 0);
    plat::set_key(vk::LEFT, true);
    EXPECT_EQ(handle_input_module(), 0);
}

TEST_F(InputModule, SteeringWheelPositionAndButtons)
{
    set_input_devices(INPUT_STEERING_WHEEL);
    int x = -1, y = -1;
    stick(65535, 32768, 1);
    const int bits = handle_input_module(640, 480, &x, &y);
    EXPECT_EQ(x, 640); // clamped to the width
    EXPECT_EQ(y, 240);
    EXPECT_EQ(bits, 0x02 | 0x10); // right (flag 8 -> bit 1), button 1 unchanged

    // No wheel at all: the centre and no buttons.
    plat::set_fake_joystick(0, std::nullopt);
    calibrate_joysticks();
    EXPECT_EQ(handle_input_module(640, 480, &x, &y), 0);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    EXPECT_DEATH(
        handle_input_module(),
        "\\(handle_input_module\\) trying to read wrong input device \\(device is STEAR\\)");
    set_input_devices(INPUT_KEYBOARD);
    EXPECT_DEATH(handle_input_module(640, 480, &x, &y), "\\(device is not STEAR\\)");
    EXPECT_DEATH(set_input_devices(7), "\\(set_input_devices\\) invalid device \\(7\\)");
}

TEST(InputModuleStart, UseBeforeInitIsFatal)
{
    // The child starts the program afresh, so that the module is not yet
    // initialised even when other tests of this program ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(set_input_devices(INPUT_JOYSTICK),
                 "\\(set_input_devices\\) input module not inited \\(call init_input_module\\)");
    EXPECT_DEATH(handle_input_module(), "\\(handle_input_module\\) input module not inited");
}

TEST(MouseInput, DeltasAccumulateAndLostInputIsTakenBack)
{
    plat::start_headless();
    CMouseInput mouse;
    EXPECT_DEATH(mouse.read(), "Mouse not initialised");
    mouse.init(nullptr, 0);
    plat::add_mouse_motion(3, -2, 0);
    mouse.read();
    EXPECT_EQ(mouse.get_delta().x, 3.0f);
    EXPECT_EQ(mouse.get_delta().y, -2.0f);
    mouse.read();
    EXPECT_EQ(mouse.get_delta().x, 0.0f);
    // Focus lost: the next read takes the device back and goes on.
    plat::set_mouse_input_lost();
    plat::add_mouse_motion(5, 0, 0);
    mouse.read();
    EXPECT_EQ(mouse.get_delta().x, 0.0f); // movement while away is dropped
}

// The start-up initialises the mouse, the frame reads it and the cameras take
// its movement, each through get_mouse_input: all three reach one object.
TEST(MouseInput, TheGameSharesOneMouse)
{
    plat::start_headless();
    get_mouse_input()->init(nullptr, 0);
    plat::add_mouse_motion(7, 0, -4);
    get_mouse_input()->read(); // fatal if this were a mouse that was never initialised
    EXPECT_EQ(get_mouse_input()->get_delta().x, 7.0f);
    EXPECT_EQ(get_mouse_input()->get_delta().z, -4.0f);
    get_mouse_input()->read(); // the mouse is left still: the cameras read its last motion
    EXPECT_EQ(get_mouse_input()->get_delta().x, 0.0f);
}
} // namespace
