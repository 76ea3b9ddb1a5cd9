/*
 * Turns keyboard, joystick or wheel state into action bits, and separately reads relative mouse
 * movement. init_input_module fills the key table and must run before set_input_devices or either
 * handle_input_module; set_input_devices then picks the mask passed to keyispressed. The overload
 * without arguments serves keyboard and joystick and the one with a size serves the wheel; calling
 * the wrong one for the wheel setting is fatal. CMouseInput shares none of this state.
 */
#include "game/input.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/pointer.h"

int g_input_keys[8] = {};
int g_input_device = INPUT_KEYBOARD;
int g_input_sensitivity = 0;

namespace
{
int g_input_mask = 1; // the device mask of keyispressed
int g_input_initialised = 0;

// Indexes into g_input_keys. They follow the INPUT_ bits, so index i belongs to bit 1 << i:
// KEY_EXTRA1 is 4 and INPUT_EXTRA1 is 0x10.
enum
{
    KEY_LEFT,
    KEY_RIGHT,
    KEY_UP,
    KEY_DOWN,
    KEY_EXTRA1,
    KEY_EXTRA2,
    KEY_EXTRA3,
    KEY_SPARE
};

void check_initialised(const char* function)
{
    if (!g_input_initialised)
        fatal_error("(%s) input module not inited (call init_input_module)", function);
}

int clamp(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}

const char* di_error_name(std::int32_t result)
{
    switch (result)
    {
    case plat::DIERR_INPUTLOST:
        return "DIERR_INPUTLOST";
    case plat::DIERR_NOTACQUIRED:
        return "DIERR_NOTACQUIRED";
    default:
        return "unknown error";
    }
}
} // namespace

void init_input_module(int left, int right, int up, int down, int extra1, int extra2, int extra3,
                       int spare, int sensitivity)
{
    const int keys[8] = {left, right, up, down, extra1, extra2, extra3, spare};
    // Keyboard keys and joystick 1 share one table: mapping type i is key i.
    for (int i = 0; i < 8; ++i)
    {
        g_input_keys[i] = keys[i];
        set_joystick_keys(1, i, keys[i]);
    }
    g_input_device = INPUT_KEYBOARD;
    g_input_mask = 1;
    g_input_sensitivity = sensitivity;
    g_input_initialised = 1;
}

void set_input_devices(int device)
{
    check_initialised("set_input_devices");
    switch (device)
    {
    case INPUT_KEYBOARD:
        g_input_mask = 1;
        break;
    case INPUT_JOYSTICK:
        g_input_mask = 2;
        // Accelerate with button 1, not the stick: stick up means nothing.
        set_joystick_keys(1, JOY_LEFT, g_input_keys[KEY_LEFT]);
        set_joystick_keys(1, JOY_RIGHT, g_input_keys[KEY_RIGHT]);
        set_joystick_keys(1, JOY_UP, 0);
        set_joystick_keys(1, JOY_DOWN, g_input_keys[KEY_DOWN]);
        // Button 1 reports the same key code as the up key, so handle_input_module sets INPUT_UP
        // for it without knowing about the button.
        set_joystick_keys(1, JOY_BUTTON1, g_input_keys[KEY_UP]);
        set_joystick_keys(1, JOY_BUTTON2, g_input_keys[KEY_EXTRA1]);
        // Button 3 carries extra3; none of the assignments here gives extra2 a button.
        set_joystick_keys(1, JOY_BUTTON3, g_input_keys[KEY_EXTRA3]);
        set_joystick_keys(1, JOY_BUTTON4, g_input_keys[KEY_SPARE]);
        break;
    case INPUT_STEERING_WHEEL:
    case INPUT_NONE:
        g_input_mask = 2;
        break;
    default:
        fatal_error("(set_input_devices) invalid device (%d)", device);
    }
    g_input_device = device;
}

int handle_input_module()
{
    check_initialised("handle_input_module");
    if (g_input_device == INPUT_STEERING_WHEEL)
        fatal_error("(handle_input_module) trying to read wrong input device (device is STEAR)");
    if (g_input_device == INPUT_JOYSTICK) poll_joysticks();
    // Left and up held together set bits 0 and 2, giving 0x05.
    int bits = 0;
    for (int i = 0; i < 8; ++i)
        if (keyispressed(g_input_keys[i], g_input_mask)) bits |= 1 << i;
    return bits;
}

int handle_input_module(int width, int height, int* x, int* y)
{
    check_initialised("handle_input_module");
    if (g_input_device != INPUT_STEERING_WHEEL)
        fatal_error(
            "(handle_input_module) trying to read wrong input device (device is not STEAR)");
    // Without a wheel the position stays at the centre with no buttons.
    int wx = width / 2, wy = height / 2;
    unsigned char flags = 0;
    get_joystick_position(1, width, height, &wx, &wy, &flags);
    *x = clamp(wx, 0, width);
    *y = clamp(wy, 0, height);
    // Reorders the low four button flags to match the action bits: flags 2 and 3 become left and
    // right, flags 0 and 1 become up and down, and the high four stay in place. Flags 0x11 thus
    // give 0x04 | 0x10 = 0x14.
    return ((flags >> 2) & 1) | (((flags >> 3) & 1) << 1) | ((flags & 1) << 2) |
           (((flags >> 1) & 1) << 3) | (flags & 0xF0);
}

// Must run before read, which tests m_device. Neither argument is used, and the capabilities are
// fixed values rather than queried ones.
void CMouseInput::init(void*, plat::HWND)
{
    m_dinput = 1;
    m_device = 1;
    plat::mouse_acquire();
    m_caps = {};
    m_caps.size = sizeof m_caps;
    m_caps.axes = 3;
    m_caps.buttons = 4;
    m_position = {0, 0, 0};
}

void CMouseInput::read()
{
    if (!m_device) fatal_error("%s[%d] : Mouse not initialised\n", SRC_FILE, __LINE__);
    plat::MouseState st;
    std::int32_t result = plat::mouse_get_state(st);
    // A lost or unacquired mouse is acquired again and read once more; only a second failure is
    // fatal.
    if (result == plat::DIERR_INPUTLOST || result == plat::DIERR_NOTACQUIRED)
    {
        plat::mouse_acquire();
        result = plat::mouse_get_state(st);
        if (result != plat::DI_OK)
            fatal_error("%s[%d] : DIError : Failed to get Mouse data\n[%s]\n", SRC_FILE, __LINE__,
                        di_error_name(result));
    }
    m_state = {st.dx, st.dy, st.dz, {st.buttons[0], st.buttons[1], st.buttons[2], st.buttons[3]}};
    m_last = {static_cast<float>(m_state.x), static_cast<float>(m_state.y),
              static_cast<float>(m_state.z)};
    // m_last holds the movement of this read alone, while m_position sums the movements since
    // init: reads of 3 and -1 in x leave m_last.x at -1 and m_position.x at 2.
    m_position.x += m_last.x;
    m_position.y += m_last.y;
    m_position.z += m_last.z;
}

// Only creates the object; the caller still has to call init before the first read.
CMouseInput* get_mouse_input()
{
    static CMouseInput* mouse = new CMouseInput(); // never freed, as the device stays
    return mouse;
}
