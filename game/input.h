// The game's input module (the eight driving actions on keyboard, joystick or
// steering wheel) and the relative system mouse of the cameras.
#pragma once
#include "platform/core/msg.h"

// Action bits of handle_input_module, in the order of the keys.
constexpr int INPUT_LEFT = 0x01, INPUT_RIGHT = 0x02, INPUT_UP = 0x04, INPUT_DOWN = 0x08;
constexpr int INPUT_EXTRA1 = 0x10, INPUT_EXTRA2 = 0x20, INPUT_EXTRA3 = 0x40, INPUT_SPARE = 0x80;

// Devices of set_input_devices.
constexpr int INPUT_KEYBOARD = 1, INPUT_JOYSTICK = 2, INPUT_STEERING_WHEEL = 3, INPUT_NONE = 4;

extern int g_input_keys[8];

void init_input_module(int left, int right, int up, int down, int extra1, int extra2, int extra3,
                       int spare, int sensitivity);
void set_input_devices(int device);
int handle_input_module();
int handle_input_module(int width, int height, int* x, int* y); // steering wheel

struct t_mouse_vector
{
    float x, y, z;
};

// The DirectInput-style mouse: relative movement, read once per frame.
class CMouseInput
{
  public:
    void init(void* instance, plat::HWND window);
    void read();
    t_mouse_vector get_delta() const { return m_last; }
    t_mouse_vector get_position() const { return m_position; }

  private:
    int m_acquired = 0;    // the device (0 until init)
    int m_lost_before = 0; // the last read found the input lost
    struct
    {
        int x, y, z;
        unsigned char buttons[4];
    } m_state{};
    t_mouse_vector m_position{};
    t_mouse_vector m_last{};
    int m_caps_size = 44;
};

CMouseInput* get_mouse_input();
