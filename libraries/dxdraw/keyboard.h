// Key tests straight from the asynchronous key state (no keyboard messages),
// and the joysticks mapped onto key codes so one test answers for both.
#pragma once

// Bit 0x100 on a key code: the key counts only while Shift is held.
constexpr int KEY_SHIFT_FLAG = 0x100;

// Joystick mapping types.
constexpr int JOY_LEFT = 0, JOY_RIGHT = 1, JOY_UP = 2, JOY_DOWN = 3;
constexpr int JOY_BUTTON1 = 4, JOY_BUTTON2 = 5, JOY_BUTTON3 = 6, JOY_BUTTON4 = 7;
constexpr int JOY_MAPPINGS = 8;

struct t_joy_mapping
{
    int key; // -1 until set
    int pressed;
};

struct t_joystick
{
    int found;
    t_joy_mapping mapping[JOY_MAPPINGS];
    int centre_x;
    int centre_y;
    int x_max;
    int x_min;
    int y_max;
    int y_min;
};
extern t_joystick xvga_joysticks[2]; // joystick numbers 1 and 2

// Flag bits of get_joystick_position.
constexpr int JOYPOS_UP = 0x01, JOYPOS_DOWN = 0x02, JOYPOS_LEFT = 0x04, JOYPOS_RIGHT = 0x08;
constexpr int JOYPOS_BUTTON1 = 0x10; // buttons 2..4: 0x20, 0x40, 0x80

int key_is_down(int key); // -1 while held (with the Shift rule), else 0
// Between two polls of a loop that waits for keys: the desktop's events come
// in without a core spinning (headless, the virtual clock moves on instead).
void wait_key_poll();
void wait_key_released(int key);
int keyispressed(int key, int device_mask); // bit 0 keyboard, bit 1 joystick
void calibrate_joysticks();
void poll_joysticks();
void set_joystick_keys(int joystick, int type, int key);
int get_joystick_position(int joystick, int width, int height, int* x, int* y,
                          unsigned char* flags);
