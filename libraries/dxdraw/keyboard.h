// Key tests straight from the asynchronous key state (no keyboard messages),
// and the joysticks mapped onto key codes so one test answers for both.
#pragma once

// Bit 0x100 on a key code: the key counts only while Shift is held.
constexpr int KEY_SHIFT_FLAG = 0x100;

int key_is_down(int key);                 // -1 while held (with the Shift rule), else 0
int keyispressed(int key, int device_mask); // bit 0 keyboard, bit 1 joystick
