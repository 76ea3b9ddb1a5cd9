// The joystick and the steering wheel through the real SDL backend: SDL's
// virtual joystick stands in for the device, on SDL's dummy video driver so
// that no display is needed. What the game reads is the input module's
// actions and the wheel's steer, throttle and brake.
#include "engine/tmg_main.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/plr_car.h"
#include "game/plr_drive.h"
#include "libraries/dxdraw/keyboard.h"
#include "platform/core/app.h"
#include "platform/core/backend.h"
#include "platform/core/joystick.h"
#include "platform/core/keys.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/common/own_process.h"

#include <gtest/gtest.h>

#if RARA_TEST_SDL
#include <SDL.h>

#include <cstdlib>
#include <string>

namespace
{
namespace vk = plat::vk;

class SdlJoystick : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        plat::clear_fake_joysticks();
        plat::release_all_keys();
        std::string error;
        auto backend = plat::make_sdl_backend(error);
        if (!backend) GTEST_SKIP() << "no SDL video: " << error;
        plat::set_backend(std::move(backend));
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_WHEEL, 2, 4, 0);
        ASSERT_GE(m_index, 0) << SDL_GetError();
        m_stick = SDL_JoystickOpen(m_index);
        ASSERT_NE(m_stick, nullptr) << SDL_GetError();
        set(0, 0, 0);
        calibrate_joysticks();
        init_input_module(vk::LEFT, vk::RIGHT, vk::UP, vk::DOWN, 'A', 'B', 'C', 'D', 5);
    }
    void TearDown() override
    {
        set_input_devices(INPUT_KEYBOARD);
        if (m_stick) SDL_JoystickClose(m_stick);
        if (m_index >= 0) SDL_JoystickDetachVirtual(m_index);
        plat::set_backend(nullptr);
        plat::start_headless(); // the next test's backend
    }
    // Axes in SDL's range -32768..32767, buttons as bits; read at the next
    // update of SDL's joysticks, as its event pump does.
    void set(int x, int y, int buttons)
    {
        SDL_JoystickSetVirtualAxis(m_stick, 0, static_cast<Sint16>(x));
        SDL_JoystickSetVirtualAxis(m_stick, 1, static_cast<Sint16>(y));
        for (int b = 0; b < 4; ++b)
            SDL_JoystickSetVirtualButton(m_stick, b, (buttons >> b) & 1);
        SDL_JoystickUpdate();
    }
    int m_index = -1;
    SDL_Joystick* m_stick = nullptr;
};

// The device is found at its centre with its ranges; a tenth of the centre
// either way is the dead zone; button 1 accelerates, 2 is the turbo, 3 and 4
// the other extras, and the stick forward does nothing.
TEST_F(SdlJoystick, TheStickAndItsButtonsAreTheJoysticksActions)
{
    ASSERT_EQ(xvga_joysticks[0].found, 1);
    EXPECT_NEAR(xvga_joysticks[0].centre_x, 32768, 1);
    set_input_devices(INPUT_JOYSTICK);
    const struct
    {
        int x, y, buttons, bits;
    } cases[] = {
        {0, 0, 0, 0},
        {-3270, 0, 0, 0},           // inside the dead zone
        {-3300, 0, 0, INPUT_LEFT},  // just past it
        {-32768, 0, 0, INPUT_LEFT}, // full left
        {32767, 0, 0, INPUT_RIGHT}, // full right
        {0, 32767, 0, INPUT_DOWN},  // pulled back: brake
        {0, -32768, 0, 0},          // pushed forward: nothing
        {0, 0, 1, INPUT_UP},        // button 1
        {0, 0, 2, INPUT_EXTRA1},    // button 2: the turbo
        {0, 0, 4, INPUT_EXTRA3},    // button 3
        {0, 0, 8, INPUT_SPARE},     // button 4
        {-32768, 0, 3, INPUT_LEFT | INPUT_UP | INPUT_EXTRA1},
    };
    for (const auto& c : cases)
    {
        set(c.x, c.y, c.buttons);
        EXPECT_EQ(handle_input_module(), c.bits) << c.x << "," << c.y << " buttons " << c.buttons;
    }
    // With the joystick chosen the keyboard is not read.
    set(0, 0, 0);
    plat::set_key(vk::LEFT, true);
    EXPECT_EQ(handle_input_module(), 0);
    plat::set_key(vk::LEFT, false);
}

// The wheel: its axis steers, its pedal axis is throttle above the middle
// and brake below it, in two halves of 0 to 100; button 5 of the module's
// bits (the stick's button 1) pulls the handbrake.
TEST_F(SdlJoystick, TheWheelSteersAndItsPedalSplitsIntoThrottleAndBrake)
{
    race_run::in_own_process(
        [&]
        {
            set_input_devices(INPUT_STEERING_WHEEL);
            g_stuur_model = 0;
            g_input_sensitivity = 75; // the steer divisor (100 - 75 + 25) x 0.04 = 2
            const struct
            {
                int axis, pedal, buttons;
                float steer, throttle;
                int brake, handbrake;
            } cases[] = {
                {0, 0, 0, 0, 0, 0, 0},             // centred: no throttle, no brake
                {0, -32768, 0, 0, 100, 0, 0},      // pedal down: full throttle
                {0, 32767, 0, 0, 0, 100, 0},       // pedal up: full brake
                {-32768, 0, 0, -50, 0, 0, 0},      // full left: (0 - 100) / 2
                {32767, -32768, 1, 50, 100, 0, 1}, // full right, throttle, button 1
            };
            for (const auto& c : cases)
            {
                set(c.axis, c.pedal, c.buttons);
                plr_input_wheel(-1);
                const std::string at = std::to_string(c.axis) + "," + std::to_string(c.pedal);
                EXPECT_NEAR(g_player_steer, c.steer, 1.01f) << at;
                EXPECT_NEAR(g_player_throttle, c.throttle, 2.01f) << at;
                EXPECT_NEAR(g_player_brake, c.brake, 2) << at;
                EXPECT_EQ(g_handbrake, c.handbrake) << at;
            }
        });
}
// The joystick drives: steering starts at 15 and grows by 200 x 2 x
// (1 - |steer| / 100) a second, button 1 opens the throttle by 70 a second,
// button 2 runs the turbo's reserve and the stick's other extra or Space the
// handbrake.
TEST_F(SdlJoystick, TheJoystickSteersFromFifteenAndAcceleratesOnButtonOne)
{
    race_run::in_own_process(
        [&]
        {
            set_input_devices(INPUT_JOYSTICK);
            g_stuur_model = 0;
            g_timer.m_elapsed = 0.01f;
            g_player_steer = 0;
            g_player_throttle = 0;
            set(-32768, 0, 1); // full left, button 1
            plr_input_joystick(-1);
            EXPECT_NEAR(g_player_steer, -15 - 200 * 2 * 0.01f, 1e-4f);
            EXPECT_NEAR(g_player_throttle, 0.7f, 1e-4f);
            plr_input_joystick(-1);
            EXPECT_NEAR(g_player_steer, -19 - 200 * 2 * (1 - 0.19f) * 0.01f, 1e-3f);
            EXPECT_NEAR(g_player_throttle, 1.4f, 1e-4f);
            EXPECT_EQ(g_handbrake, 0);
            set(0, 0, 0); // let go: the throttle closes, the steer returns
            plr_input_joystick(-1);
            EXPECT_EQ(g_player_throttle, 0);
            EXPECT_NEAR(g_player_steer, -19 - 200 * 2 * (1 - 0.19f) * 0.01f + 4, 1e-3f);
            plat::set_key(vk::SPACE, true);
            plr_input_joystick(-1);
            EXPECT_EQ(g_handbrake, 1);
            plat::set_key(vk::SPACE, false);
        });
}
} // namespace
#endif
