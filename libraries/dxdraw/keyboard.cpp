/*
 * Tells whether a key is down, on the keyboard or through a joystick mapped to it, and turns stick
 * positions into screen coordinates. calibrate_joysticks has to run first to record which sticks
 * exist, their centres and their limits in xvga_joysticks. poll_joysticks then refreshes the
 * pressed flags that keyispressed searches, so these are as old as the last poll.
 * get_joystick_position reads the device itself but relies on the same calibration.
 */
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/backend.h"
#include "platform/core/joystick.h"
#include "platform/core/keys.h"

namespace
{
// Mappings start with key -1 instead of 0, so that an unassigned one is not taken for a key code.
constexpr t_joystick unmapped()
{
    t_joystick j{};
    for (t_joy_mapping& m : j.mapping)
        m = {-1, 0};
    return j;
}

constexpr double k_dead_zone = 0.1; // of the centre value, on each axis

void clear_pressed(t_joystick& j)
{
    for (t_joy_mapping& m : j.mapping)
        m.pressed = 0;
}

// Integer scale of a half range onto a half size; never 0, so that a centre
// at the end of an axis cannot divide by zero.
int scale(int range, int half)
{
    // Integer division: a range of 32768 over a half size of 320 gives 102 device units per pixel.
    const int s = half > 0 ? range / half : 0;
    return s > 0 ? s : 1;
}
} // namespace

t_joystick xvga_joysticks[2] = {unmapped(), unmapped()};

// The low byte is the virtual key and KEY_SHIFT_FLAG asks for shift. The shift state must match
// exactly, so a plain key does not count while shift is held. Bit 0x8000 means down at this
// moment.
int key_is_down(int key)
{
    const bool shift = (plat::get_async_key_state(plat::vk::SHIFT) & 0x8000) != 0;
    const bool wants_shift = (key & KEY_SHIFT_FLAG) != 0;
    if (wants_shift != shift) return 0;
    return (plat::get_async_key_state(key & 0xFF) & 0x8000) ? -1 : 0;
}

void wait_key_poll()
{
    if (plat::Backend* b = plat::backend()) b->wait_events(1);
}

// Also ends when the shift state changes, because key_is_down then returns 0 although the key
// itself may still be held.
void wait_key_released(int key)
{
    while (key_is_down(key))
        wait_key_poll();
}

// Mask bit 1 asks the keyboard and bit 2 both joysticks; 3 asks for either and 0 always gives 0.
// Returns -1 when pressed.
int keyispressed(int key, int device_mask)
{
    if (device_mask < 0 || device_mask > 3)
        fatal_error("(keyispressed) illegal device requested (%d)", device_mask);
    if (device_mask & 2)
        for (const t_joystick& j : xvga_joysticks)
            for (const t_joy_mapping& m : j.mapping)
                if (m.key == key && m.pressed) return -1;
    if ((device_mask & 1) && key_is_down(key)) return -1;
    return 0;
}

// The position read now becomes the centre, so the sticks must be at rest during the call.
void calibrate_joysticks()
{
    for (int n = 1; n <= 2; ++n)
    {
        t_joystick& j = xvga_joysticks[n - 1];
        plat::JoystickState st;
        const int r = plat::joystick_position(n - 1, st);
        if (r == plat::JOYERR_NOERROR)
        {
            j.found = 1;
            j.centre_x = static_cast<int>(st.x);
            j.centre_y = static_cast<int>(st.y);
            log_printf(n == 1 ? "Joystick One Found\n" : "Joystick Two Found\n");
            log_printf("(%d)Xbase : %d\n", n, j.centre_x);
            log_printf("(%d)Ybase : %d\n", n, j.centre_y);
        }
        else if (r == plat::MMSYSERR_INVALPARAM)
            fatal_error(n == 1 ? "Joystick invalid params\n" : "Joystick invalid param\n");
        else
            j.found = 0;
        plat::JoystickCaps caps;
        if (plat::joystick_caps(n - 1, caps) == plat::JOYERR_NOERROR)
        {
            j.x_min = static_cast<int>(caps.x_min);
            j.x_max = static_cast<int>(caps.x_max);
            j.y_min = static_cast<int>(caps.y_min);
            j.y_max = static_cast<int>(caps.y_max);
            log_printf("(%d)Xmin : %d\n", n, j.x_min);
            log_printf("(%d)Xmax : %d\n", n, j.x_max);
            log_printf("(%d)Ymin : %d\n", n, j.y_min);
            log_printf("(%d)Ymax : %d\n", n, j.y_max);
        }
    }
}

void poll_joysticks()
{
    for (int n = 0; n < 2; ++n)
    {
        t_joystick& j = xvga_joysticks[n];
        if (!j.found) continue;
        // Cleared before reading, so a failed read leaves nothing pressed from the last poll.
        clear_pressed(j);
        plat::JoystickState st;
        if (plat::joystick_position(n, st) != plat::JOYERR_NOERROR) continue;
        const double x = st.x, y = st.y;
        // With a centre of 32767 the margin is 3276.7: left begins below 29490.3 and right above
        // 36043.7.
        const double dx = k_dead_zone * j.centre_x, dy = k_dead_zone * j.centre_y;
        j.mapping[JOY_LEFT].pressed = x < j.centre_x - dx;
        j.mapping[JOY_RIGHT].pressed = x > j.centre_x + dx;
        j.mapping[JOY_UP].pressed = y < j.centre_y - dy;
        j.mapping[JOY_DOWN].pressed = y > j.centre_y + dy;
        for (int b = 0; b < 4; ++b)
            j.mapping[JOY_BUTTON1 + b].pressed = (st.buttons >> b) & 1;
    }
}

// joystick counts from 1, unlike the array. The key is later compared whole, shift flag included.
void set_joystick_keys(int joystick, int type, int key)
{
    if (joystick < 1 || joystick > 2)
        fatal_error("(set_joystick_keys) invalid joystick number (%d)\n", joystick);
    if (type < 0 || type >= JOY_MAPPINGS)
        fatal_error("(set_joystick_keys) invalid joystick key type. (%d)\n", type);
    xvga_joysticks[joystick - 1].mapping[type].key = key;
}

// Returns 0 without touching x and y when the stick is absent or cannot be read. Inside the dead
// zone the result is half the width and height.
int get_joystick_position(int joystick, int width, int height, int* x, int* y, unsigned char* flags)
{
    if (joystick < 1 || joystick > 2)
        fatal_error("(get_joystick_position) invalid joystick number (%d)\n", joystick);
    const t_joystick& j = xvga_joysticks[joystick - 1];
    if (!j.found) return 0;
    *flags = 0;
    plat::JoystickState st;
    if (plat::joystick_position(joystick - 1, st) != plat::JOYERR_NOERROR) return 0;
    const int w = width / 2, h = height / 2;
    const int px = static_cast<int>(st.x), py = static_cast<int>(st.y);
    const double dx = k_dead_zone * j.centre_x, dy = k_dead_zone * j.centre_y;
    if (px > j.centre_x + dx)
    {
        *x = px / scale(j.x_max - j.centre_x, w);
        *flags |= JOYPOS_RIGHT;
    }
    else if (px < j.centre_x - dx)
    {
        *x = px / scale(j.centre_x - j.x_min, w);
        *flags |= JOYPOS_LEFT;
    }
    else
        *x = w;
    // The y axis is turned round: with height 480, centre 32768 and minimum 0, the scale is 136,
    // and a reading of 10000 gives 480 - 73 = 407.
    if (py > j.centre_y + dy)
    {
        *y = 2 * h - py / scale(j.y_max - j.centre_y, h);
        *flags |= JOYPOS_DOWN;
    }
    else if (py < j.centre_y - dy)
    {
        *y = 2 * h - py / scale(j.centre_y - j.y_min, h);
        *flags |= JOYPOS_UP;
    }
    else
        *y = h;
    // Device button bits 0 to 3 move to four consecutive flag bits starting at JOYPOS_BUTTON1.
    for (int b = 0; b < 4; ++b)
        if ((st.buttons >> b) & 1) *flags |= static_cast<unsigned char>(JOYPOS_BUTTON1 << b);
    return 1;
}
