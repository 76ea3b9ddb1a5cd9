// The mouse: relative movement and buttons (the DirectInput mouse of the game's
// cameras) and the cursor position in logical screen pixels.
#pragma once
#include <cstdint>

namespace plat
{
// Published DirectInput results.
constexpr std::int32_t DI_OK = 0;
constexpr std::int32_t DIERR_NOTACQUIRED = static_cast<std::int32_t>(0x8007000Cu);
constexpr std::int32_t DIERR_INPUTLOST = static_cast<std::int32_t>(0x8007001Eu);

struct MouseState
{
    int dx = 0, dy = 0, dz = 0;   // movement since the last read
    std::uint8_t buttons[4] = {}; // 0x80 while held
};

// The movement gathered since the previous read. After the window lost the
// input focus the next read answers DIERR_INPUTLOST once; mouse_acquire()
// takes the device back, so input is never lost twice in a row.
std::int32_t mouse_get_state(MouseState& out);
std::int32_t mouse_acquire();

// GetCursorPos: the cursor in logical screen pixels.
void cursor_position(int& x, int& y);

// SetCursor: the system cursor over the window on or off (on at start).
void set_cursor_shown(bool shown);
bool cursor_shown();

// Backends (and tests) feed movement, focus loss and the cursor through these.
void add_mouse_motion(int dx, int dy, int dz);
void set_mouse_input_lost();
void set_cursor_position(int x, int y);
} // namespace plat
