/*
 * Gathers mouse movement fed in by the backend and hands it out as a sum that each successful read
 * resets, so motions of (3, 0) and (2, -1) arrive as dx 5, dy -1. Button states come from the key
 * table instead. Both reading calls pump events first, so that they see the latest input.
 */
#include "platform/core/pointer.h"
#include "platform/core/backend.h"
#include "platform/core/keys.h"

namespace plat
{
namespace
{
MouseState g_gathered;
bool g_lost = false;
bool g_acquired = true;
int g_cursor_x = 0, g_cursor_y = 0;
} // namespace

std::int32_t mouse_get_state(MouseState& out)
{
    if (Backend* b = backend()) b->pump_events();
    // Tested before g_acquired, so a loss is reported once as such; later reads answer
    // DIERR_NOTACQUIRED until mouse_acquire(). Neither answer touches out.
    if (g_lost)
    {
        // Reported once; the caller takes the device back and reads again.
        g_lost = false;
        g_acquired = false;
        return DIERR_INPUTLOST;
    }
    if (!g_acquired) return DIERR_NOTACQUIRED;
    out = g_gathered;
    out.buttons[0] = key_down_now(vk::LBUTTON) ? 0x80 : 0;
    out.buttons[1] = key_down_now(vk::RBUTTON) ? 0x80 : 0;
    out.buttons[2] = key_down_now(vk::MBUTTON) ? 0x80 : 0;
    out.buttons[3] = 0;
    g_gathered = MouseState{};
    return DI_OK;
}

std::int32_t mouse_acquire()
{
    g_acquired = true;
    g_gathered = MouseState{}; // movement while away is not the game's
    return DI_OK;
}

void cursor_position(int& x, int& y)
{
    if (Backend* b = backend()) b->pump_events();
    x = g_cursor_x;
    y = g_cursor_y;
}

void add_mouse_motion(int dx, int dy, int dz)
{
    g_gathered.dx += dx;
    g_gathered.dy += dy;
    g_gathered.dz += dz;
}

void set_mouse_input_lost()
{
    g_lost = true;
}

void set_cursor_position(int x, int y)
{
    g_cursor_x = x;
    g_cursor_y = y;
}

namespace
{
bool g_cursor_shown = true;
} // namespace

void set_cursor_shown(bool shown)
{
    g_cursor_shown = shown;
    if (Backend* b = backend()) b->show_cursor(shown);
}

bool cursor_shown()
{
    return g_cursor_shown;
}
} // namespace plat
