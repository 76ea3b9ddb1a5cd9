/*
 * Answers joystick queries from a per-index table of fakes first, and asks the current backend
 * only where no fake is set.
 */
#include "platform/core/joystick.h"
#include "platform/core/backend.h"

namespace plat
{
namespace
{
struct Fake
{
    // Kept apart from `state`: true with an empty `state` is an unplugged fake, false leaves the
    // index to the backend.
    bool set = false;
    std::optional<JoystickState> state;
};
Fake g_fake[JOYSTICK_COUNT];
} // namespace

int joystick_position(int index, JoystickState& out)
{
    if (index < 0 || index >= JOYSTICK_COUNT) return MMSYSERR_BADDEVICEID;
    if (g_fake[index].set)
    {
        if (!g_fake[index].state) return JOYERR_UNPLUGGED;
        out = *g_fake[index].state;
        return JOYERR_NOERROR;
    }
    Backend* b = backend();
    if (!b) return MMSYSERR_NODRIVER;
    // Pending input is taken in first, so the position read does not lag behind it.
    b->pump_events();
    return b->joystick_position(index, out);
}

int joystick_caps(int index, JoystickCaps& out)
{
    if (index < 0 || index >= JOYSTICK_COUNT) return MMSYSERR_BADDEVICEID;
    if (g_fake[index].set)
    {
        // Default ranges, even for an unplugged fake.
        out = JoystickCaps{};
        return JOYERR_NOERROR;
    }
    Backend* b = backend();
    return b ? b->joystick_caps(index, out) : MMSYSERR_NODRIVER;
}

void set_fake_joystick(int index, std::optional<JoystickState> state)
{
    // An index outside the table is ignored.
    if (index >= 0 && index < JOYSTICK_COUNT) g_fake[index] = Fake{true, state};
}

void clear_fake_joysticks()
{
    for (Fake& f : g_fake)
        f = Fake{};
}
} // namespace plat
