// The game's input module (the eight driving actions on keyboard, joystick or
// steering wheel) and the relative system mouse of the cameras.
#pragma once
#include "platform/core/msg.h"

// Action bits of handle_input_module, in the order of the keys.
constexpr int INPUT_LEFT = 0x01, INPUT_RIGHT = 0x02, INPUT_UP = 0x04, INPUT_DOWN = 0x08;
constexpr int INPUT_EXTRA1 = 0x10, INPUT_EXTRA2 = 0x20, INPUT_EXTRA3 = 0x40, INPUT_SPARE = 0x80;

// Devices of set_input_devices.
constexpr int INPUT_KEYBOARD = 1, INPUT_JOYSTICK = 2, INPUT_STEERING_WHEEL = 3, INPUT_NONE = 4;

// The device set_input_devices chose, and the steering-wheel sensitivity (0..100).
extern int g_input_device;
extern int g_input_sensitivity;

// Action keys in the order left, right, up, down, extra1, extra2, extra3, spare.
extern int g_input_keys[8];

void init_input_module(int left, int right, int up, int down, int extra1, int extra2, int extra3,
                       int spare, int sensitivity);
void set_input_devices(int device);
int handle_input_module();                                      // 8 action bits
int handle_input_module(int width, int height, int* x, int* y); // steering wheel: 8 button bits

struct t_mouse_vector
{
    float x, y, z;
};

// The DirectInput-style system mouse: relative movement, read once a frame.
// One instance, made on first use by get_mouse_input and never freed.
class CMouseInput
{
  public:
    void init(void* instance, plat::HWND window);
    void read();
    t_mouse_vector get_delta() const { return m_last; }

  private:
    struct t_mouse_state
    {
        int x, y, z;
        unsigned char buttons[4];
    };
    struct t_mouse_caps
    {
        unsigned size, flags, device_type, axes, buttons, povs, ff_sample_period,
            ff_min_time_resolution, firmware_revision, hardware_revision, ff_driver_version;
    };
    static_assert(sizeof(t_mouse_caps) == 44);

    int m_dinput = 0; // the input system, 1 once made
    int m_device = 0; // the mouse device, 1 once made
    t_mouse_state m_state{};
    t_mouse_vector m_position{};
    t_mouse_vector m_last{};
    t_mouse_caps m_caps{};
};

CMouseInput* get_mouse_input();
