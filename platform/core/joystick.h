// Joysticks 0 and 1, answered as the multimedia joystick calls answer:
// positions 0..65535, button bits, capabilities; a missing stick answers
// JOYERR_UNPLUGGED. The backend reads the devices; tests put in fake ones.
#pragma once
#include <cstdint>
#include <optional>

namespace plat
{
// Published result numbers.
constexpr int JOYERR_NOERROR = 0;
constexpr int MMSYSERR_BADDEVICEID = 2;
constexpr int MMSYSERR_NODRIVER = 6;
constexpr int MMSYSERR_INVALPARAM = 11;
constexpr int JOYERR_PARMS = 165;
constexpr int JOYERR_NOCANDO = 166;
constexpr int JOYERR_UNPLUGGED = 167;

struct JoystickState
{
    std::uint32_t x = 32768;
    std::uint32_t y = 32768;
    std::uint32_t buttons = 0; // bit 0 is button 1
};

struct JoystickCaps
{
    std::uint32_t x_min = 0, x_max = 65535;
    std::uint32_t y_min = 0, y_max = 65535;
    int buttons = 4;
};

constexpr int JOYSTICK_COUNT = 2;

// joyGetPosEx: JOYERR_NOERROR with the state, or an error number. An index
// outside 0..1 gives MMSYSERR_BADDEVICEID.
int joystick_position(int index, JoystickState& out);
// joyGetDevCaps: JOYERR_NOERROR with the capabilities (also for a stick that
// is not plugged in, as the driver reports its ranges), or an error number.
int joystick_caps(int index, JoystickCaps& out);

// Test hook: a fake stick in place of the backend's (nullopt: unplugged).
// Fake sticks stay until cleared with clear_fake_joysticks().
void set_fake_joystick(int index, std::optional<JoystickState> state);
void clear_fake_joysticks();
} // namespace plat
