// The game's joystick and wheel read through the real SDL backend. SDL
// attaches virtual devices in the test's own process, and the test moves
// their axes and presses their buttons as a player would. The game's window
// is open, as in a race; SDL's dummy video driver never gives it keyboard
// focus, as a desktop that sends no focus event would not.
#include "engine/tmg_main.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/plr_car.h"
#include "game/plr_drive.h"
#include "game/plr_state.h"
#include "libraries/dxdraw/keyboard.h"
#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/joystick.h"
#include "platform/core/keys.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#ifdef RARA_TEST_WITH_SDL
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <list>
#include <memory>
#include <string>

namespace
{
namespace vk = plat::vk;

// A device that SDL attaches in this process. The test holds it open to
// move it; unplugging detaches it as pulling its cable would.
class VirtualDevice
{
  public:
    VirtualDevice(SDL_JoystickType type, int axes, int buttons)
    {
        const int index = SDL_JoystickAttachVirtual(type, axes, buttons, 0);
        if (index < 0) return;
        m_id = SDL_JoystickGetDeviceInstanceID(index);
        m_handle = SDL_JoystickOpen(index);
    }
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;
    ~VirtualDevice() { unplug(); }

    bool attached() const { return m_handle != nullptr; }
    // SDL's own axis values, -32768..32767.
    void axis(int a, int value)
    {
        SDL_JoystickSetVirtualAxis(m_handle, a, static_cast<Sint16>(value));
    }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(m_handle, b, down ? 1 : 0); }
    // Buttons by bits, bit 0 the first.
    void buttons(unsigned bits, int count)
    {
        for (int b = 0; b < count; ++b)
            button(b, (bits >> b) & 1);
    }
    void unplug()
    {
        if (!m_handle) return;
        SDL_JoystickClose(m_handle);
        m_handle = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == m_id)
            {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }

  private:
    SDL_JoystickID m_id = -1;
    SDL_Joystick* m_handle = nullptr;
};

// The demo's keys: turbo on Ctrl, handbrake on Alt, horn on H.
const char* const k_game_ini = "[INPUT]\n"
                               "DEVICE=%d\n"
                               "LEFT=37\nRIGHT=39\nUP=38\nDOWN=40\n"
                               "EXTRA1=17\nEXTRA2=18\nEXTRA3=72\n"
                               "SENSITIVITY=50\n";

// What the game's input keeps between frames, kept aside by each test and
// put back after it, so that no test sees another's sticks or keys.
struct InputState
{
    t_joystick sticks[2];
    int keys[8];
    int device, sensitivity, turbo, stuur_model;
    float elapsed;

    static InputState now()
    {
        InputState s{};
        std::copy(std::begin(xvga_joysticks), std::end(xvga_joysticks), s.sticks);
        std::copy(std::begin(g_input_keys), std::end(g_input_keys), s.keys);
        s.device = g_input_device;
        s.sensitivity = g_input_sensitivity;
        s.turbo = get_turbo();
        s.stuur_model = g_stuur_model;
        s.elapsed = g_timer.m_elapsed;
        return s;
    }
    void restore(bool input_module_set) const
    {
        if (input_module_set) set_input_devices(device);
        std::copy(std::begin(sticks), std::end(sticks), xvga_joysticks);
        std::copy(std::begin(keys), std::end(keys), g_input_keys);
        g_input_sensitivity = sensitivity;
        set_turbo(turbo);
        g_stuur_model = stuur_model;
        g_timer.m_elapsed = elapsed;
    }
};

class SdlJoystick : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_saved = InputState::now();
        // As a program starts: no stick found, nothing mapped or pressed.
        for (t_joystick& j : xvga_joysticks)
        {
            j = t_joystick{};
            for (t_joy_mapping& m : j.mapping)
                m = {-1, 0};
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        std::string error;
        std::unique_ptr<plat::Backend> b = plat::make_sdl_backend(error);
        if (!b) GTEST_SKIP() << "no SDL video: " << error;
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is plugged in";
        b->open_window(plat::WindowConfig{"Torvane Game", 640, 480});
        plat::set_backend(std::move(b));
        plat::clear_fake_joysticks();
        plat::release_all_keys();
        plat::clock_set_virtual(true);
        g_stuur_model = 0;
        g_timer.m_elapsed = 0.05f; // 20 frames a second: the schemes' steps are whole numbers
        g_player_steer = 0;
        g_player_throttle = 0;
        g_player_brake = 0;
        plr_turbo(0, 0);
    }
    void TearDown() override
    {
        m_devices.clear();
        plr_turbo(0, 0);
        plat::start_headless();
        plat::release_all_keys();
        SDL_Quit();
        m_saved.restore(m_input_set);
        TempDirTest::TearDown();
    }

    VirtualDevice& plug(SDL_JoystickType type = SDL_JOYSTICK_TYPE_FLIGHT_STICK, int axes = 2,
                        int buttons = 6)
    {
        VirtualDevice& d = m_devices.emplace_back(type, axes, buttons);
        EXPECT_TRUE(d.attached()) << SDL_GetError();
        return d;
    }
    // The game's input set-up from its settings file, as at the start of a race.
    void input_from_game_ini(int device)
    {
        m_input_set = true;
        char text[256];
        std::snprintf(text, sizeof text, k_game_ini, device);
        write_file("GAME.INI", text);
        set_game_input();
        ASSERT_EQ(g_input_device, device);
    }
    // One turbo tick later, the next press of the turbo counts.
    static void next_turbo_tick() { plat::clock_advance(100); }

    std::list<VirtualDevice> m_devices;
    InputState m_saved{};
    bool m_input_set = false;
};

TEST_F(SdlJoystick, CalibrationFindsTheSticksPluggedInAtTheStart)
{
    VirtualDevice& one = plug();
    one.axis(0, 8000); // held a little to the right while the game starts
    calibrate_joysticks();
    ASSERT_EQ(xvga_joysticks[0].found, 1);
    EXPECT_EQ(xvga_joysticks[0].centre_x, 32768 + 8000) << "the centre is where the stick was";
    EXPECT_EQ(xvga_joysticks[0].centre_y, 32768);
    EXPECT_EQ(xvga_joysticks[0].x_min, 0);
    EXPECT_EQ(xvga_joysticks[0].x_max, 65535);
    EXPECT_EQ(xvga_joysticks[0].y_min, 0);
    EXPECT_EQ(xvga_joysticks[0].y_max, 65535);
    EXPECT_EQ(xvga_joysticks[1].found, 0);
    // The dead zone is a tenth of that centre: 36691.2 to 44844.8.
    struct Case
    {
        int x, left, right;
    };
    for (const Case c : {Case{3923, 1, 0}, Case{3924, 0, 0}, Case{12076, 0, 0}, Case{12077, 0, 1}})
    {
        one.axis(0, c.x);
        poll_joysticks();
        EXPECT_EQ(xvga_joysticks[0].mapping[JOY_LEFT].pressed, c.left) << 32768 + c.x;
        EXPECT_EQ(xvga_joysticks[0].mapping[JOY_RIGHT].pressed, c.right) << 32768 + c.x;
    }

    // A stick plugged in during the race is not noticed.
    VirtualDevice& two = plug();
    set_joystick_keys(2, JOY_BUTTON1, 'X');
    two.button(0, true);
    poll_joysticks();
    EXPECT_EQ(xvga_joysticks[1].found, 0);
    EXPECT_EQ(keyispressed('X', 2), 0);

    calibrate_joysticks();
    EXPECT_EQ(xvga_joysticks[1].found, 1);
    poll_joysticks();
    EXPECT_EQ(keyispressed('X', 2), -1) << "found at the next start";
}

// DEVICE 2: the stick steers and brakes, button 1 accelerates, and the dead
// zone is a tenth of the centre (32768: SDL's -3276 to 3276 mean nothing).
TEST_F(SdlJoystick, TheStickAndItsButtonsGiveTheDrivingActions)
{
    VirtualDevice& stick = plug();
    calibrate_joysticks();
    input_from_game_ini(INPUT_JOYSTICK);
    struct Case
    {
        int x, y;
        unsigned buttons;
        int actions;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {-3276, 0, 0, 0},
        {-3277, 0, 0, INPUT_LEFT},
        {-32768, 0, 0, INPUT_LEFT},
        {3276, 0, 0, 0},
        {3277, 0, 0, INPUT_RIGHT},
        {32767, 0, 0, INPUT_RIGHT},
        // Stick forward and button 4 are mapped to key 0, the spare key the
        // game's set-up gives: the spare bit, which no scheme reads.
        {0, -32768, 0, INPUT_SPARE},
        {0, 3276, 0, 0},
        {0, 3277, 0, INPUT_DOWN},
        {0, 32767, 0, INPUT_DOWN},
        {0, 0, 1, INPUT_UP},
        {0, 0, 2, INPUT_EXTRA1},
        {0, 0, 4, INPUT_EXTRA3},
        {0, 0, 8, INPUT_SPARE},
        {0, 0, 0x30, 0}, // buttons 5 and 6 mean nothing
        {0, 0, 0x3F, INPUT_UP | INPUT_EXTRA1 | INPUT_EXTRA3 | INPUT_SPARE}, // never extra2
        {-32768, 32767, 1, INPUT_LEFT | INPUT_DOWN | INPUT_UP},
    };
    for (const Case& c : cases)
    {
        stick.axis(0, c.x);
        stick.axis(1, c.y);
        stick.buttons(c.buttons, 6);
        EXPECT_EQ(handle_input_module(), c.actions)
            << "axes " << c.x << ", " << c.y << " buttons " << c.buttons;
    }
    // With the joystick the keyboard's arrows are not read.
    stick.buttons(0, 6);
    stick.axis(0, 0);
    stick.axis(1, 0);
    plat::set_key(vk::LEFT, true);
    EXPECT_EQ(handle_input_module(), 0);
}

TEST_F(SdlJoystick, TheJoystickSchemeSteersFromFifteenAndAcceleratesOnButtonOne)
{
    VirtualDevice& stick = plug();
    calibrate_joysticks();
    input_from_game_ini(INPUT_JOYSTICK);
    // Right: the first frame starts at 15, then 200 x k x dt with k = 2 x (1 - |steer| / 100).
    stick.axis(0, 32767);
    plr_input_joystick(0);
    EXPECT_FLOAT_EQ(g_player_steer, 15 + 20);
    plr_input_joystick(0);
    EXPECT_FLOAT_EQ(g_player_steer, 35 + 200 * 2 * (1 - 0.35f) * 0.05f);
    // Left while steering right: straight first, then from -15.
    stick.axis(0, -32768);
    plr_input_joystick(0);
    EXPECT_EQ(g_player_steer, 0.0f);
    plr_input_joystick(0);
    EXPECT_FLOAT_EQ(g_player_steer, -35);
    // Let go: back toward straight by 400 x dt, not past it.
    stick.axis(0, 0);
    plr_input_joystick(0);
    EXPECT_FLOAT_EQ(g_player_steer, -15);
    plr_input_joystick(0);
    EXPECT_EQ(g_player_steer, 0.0f);

    // Button 1 opens the throttle by 70 a second; letting go shuts it.
    stick.button(0, true);
    plr_input_joystick(0);
    plr_input_joystick(0);
    EXPECT_FLOAT_EQ(g_player_throttle, 7);
    stick.button(0, false);
    plr_input_joystick(0);
    EXPECT_EQ(g_player_throttle, 0.0f);

    // Stick back: the brake by 40 a second.
    stick.axis(1, 32767);
    for (int i = 0; i < 3; ++i)
        plr_input_joystick(0);
    EXPECT_EQ(g_player_brake, 6);
    stick.axis(1, 0);
    plr_input_joystick(0);
    EXPECT_EQ(g_player_brake, 0);

    // Button 2 is the turbo and also accelerates; Space is the handbrake.
    set_turbo(50);
    next_turbo_tick();
    stick.button(1, true);
    plat::set_key(vk::SPACE, true);
    plr_input_joystick(0);
    EXPECT_EQ(g_turbo_active, 1);
    EXPECT_EQ(get_turbo(), 49);
    EXPECT_FLOAT_EQ(g_player_throttle, 3.5f);
    EXPECT_EQ(g_handbrake, 1);
    stick.button(1, false);
    plat::set_key(vk::SPACE, false);
    plr_input_joystick(0);
    EXPECT_EQ(g_turbo_active, 0);
    EXPECT_EQ(g_handbrake, 0);
}

// DEVICE 3: the wheel's axis steers and its pedal axis (forward the
// throttle, back the brake) is split at its middle.
TEST_F(SdlJoystick, TheWheelSteersAndSplitsItsPedal)
{
    VirtualDevice& wheel = plug(SDL_JOYSTICK_TYPE_WHEEL, 2, 4);
    calibrate_joysticks();
    input_from_game_ini(INPUT_STEERING_WHEEL);
    EXPECT_EQ(g_input_sensitivity, 50);
    // Sensitivity 50: steer = (2 x axis - 100) / 3. The position is scaled
    // by the half range over 50 (655), the pedal read from its top.
    struct Case
    {
        int wheel, pedal;
        float steer;
        float throttle;
        int brake;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {32767, 0, 100 / 3.0f, 0, 0},            // 65535 / 655 = 100
        {-32768, 0, -100 / 3.0f, 0, 0},          // 0
        {16384, 0, (2 * 75 - 100) / 3.0f, 0, 0}, // 49152 / 655 = 75
        {3276, 0, 0, 0, 0},                      // inside the dead zone
        {0, -32768, 0, 100, 0},                  // pedal forward: full throttle
        {0, -3277, 0, 10, 0},                    // 100 - 29491 / 655 = 55
        {0, -3276, 0, 0, 0},
        {0, 3277, 0, 0, 10}, // 100 - 36045 / 655 = 45
        {0, 32767, 0, 0, 100},
    };
    for (const Case& c : cases)
    {
        wheel.axis(0, c.wheel);
        wheel.axis(1, c.pedal);
        plr_input_wheel(0);
        EXPECT_FLOAT_EQ(g_player_steer, c.steer) << "wheel " << c.wheel << " pedal " << c.pedal;
        EXPECT_EQ(g_player_throttle, c.throttle) << "wheel " << c.wheel << " pedal " << c.pedal;
        EXPECT_EQ(g_player_brake, c.brake) << "wheel " << c.wheel << " pedal " << c.pedal;
    }

    // Button 1 the handbrake, button 2 the turbo.
    set_turbo(50);
    next_turbo_tick();
    wheel.axis(1, 0);
    wheel.buttons(3, 4);
    plr_input_wheel(0);
    EXPECT_EQ(g_handbrake, 1);
    EXPECT_EQ(g_turbo_active, 1);

    // A wheel whose cable comes out reads as centred with nothing pressed:
    // the car rolls on, straight, with no pedal.
    wheel.axis(0, 32767);
    wheel.axis(1, -32768);
    plr_input_wheel(0);
    wheel.unplug();
    plr_input_wheel(0);
    EXPECT_EQ(g_player_steer, 0.0f);
    EXPECT_EQ(g_player_throttle, 0.0f);
    EXPECT_EQ(g_player_brake, 0);
    EXPECT_EQ(g_handbrake, 0);
    EXPECT_EQ(g_turbo_active, 0);
}

// Joystick numbers stay with their sticks, as the multimedia joystick's
// numbers did: pulling out the first stick leaves the second as joystick 2,
// and the first plugged in again is joystick 1 once more.
TEST_F(SdlJoystick, AStickPulledOutAndPluggedInAgainKeepsItsNumber)
{
    plug();
    VirtualDevice& two = plug();
    calibrate_joysticks();
    ASSERT_EQ(xvga_joysticks[0].found, 1);
    ASSERT_EQ(xvga_joysticks[1].found, 1);
    input_from_game_ini(INPUT_JOYSTICK);
    set_joystick_keys(2, JOY_BUTTON1, 'X');

    two.button(0, true);
    EXPECT_EQ(handle_input_module(), 0) << "the second stick's button is not the first's";
    EXPECT_EQ(keyispressed('X', 2), -1);

    VirtualDevice& one = m_devices.front();
    one.button(0, true);
    EXPECT_EQ(handle_input_module(), INPUT_UP);
    one.unplug();
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ(handle_input_module(), 0) << "frame " << frame << ": joystick 1 is out";
        EXPECT_EQ(keyispressed('X', 2), -1) << "frame " << frame << ": joystick 2 reads on";
    }

    VirtualDevice& again = plug();
    two.button(0, false);
    again.button(0, true);
    EXPECT_EQ(handle_input_module(), INPUT_UP) << "plugged in again, it is joystick 1";
    EXPECT_EQ(keyispressed('X', 2), 0);
    again.button(0, false);
    two.button(0, true);
    EXPECT_EQ(handle_input_module(), 0);
    EXPECT_EQ(keyispressed('X', 2), -1);
}
} // namespace

#else

TEST(SdlJoystick, NeedsSdl)
{
    GTEST_SKIP() << "built without SDL2";
}

#endif
