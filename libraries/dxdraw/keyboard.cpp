#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/keys.h"

int key_is_down(int key)
{
    const bool shift = (plat::get_async_key_state(plat::vk::SHIFT) & 0x8000) != 0;
    const bool wants_shift = (key & KEY_SHIFT_FLAG) != 0;
    if (wants_shift != shift)
        return 0;
    return (plat::get_async_key_state(key & 0xFF) & 0x8000) ? -1 : 0;
}

int keyispressed(int key, int device_mask)
{
    if (device_mask < 0 || device_mask > 3)
        fatal_error("(keyispressed) illegal device requested (%d)", device_mask);
    // Joystick mappings come with the joystick module.
    if ((device_mask & 1) && key_is_down(key))
        return -1;
    return 0;
}
