// The virtual-key table: 256 Windows virtual-key codes (mouse buttons 1, 2, 4
// included) with their "down now" bit. Every poll pumps the event source
// first, because the game polls keys in loops that pump no messages.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace plat
{
// Published virtual-key codes the layer itself needs.
namespace vk
{
constexpr int LBUTTON = 0x01, RBUTTON = 0x02, MBUTTON = 0x04;
constexpr int BACK = 0x08, TAB = 0x09, RETURN = 0x0D;
constexpr int SHIFT = 0x10, CONTROL = 0x11, MENU = 0x12, PAUSE = 0x13, CAPITAL = 0x14;
constexpr int ESCAPE = 0x1B, SPACE = 0x20, PRIOR = 0x21, NEXT = 0x22, END = 0x23, HOME = 0x24;
constexpr int LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28;
constexpr int INSERT = 0x2D, DEL = 0x2E;
constexpr int NUMPAD0 = 0x60, MULTIPLY = 0x6A, ADD = 0x6B, SUBTRACT = 0x6D, DECIMAL = 0x6E,
              DIVIDE = 0x6F;
constexpr int F1 = 0x70, F10 = 0x79, F11 = 0x7A, F12 = 0x7B;
constexpr int NUMLOCK = 0x90, SCROLL = 0x91;
constexpr int LSHIFT = 0xA0, RSHIFT = 0xA1, LCONTROL = 0xA2, RCONTROL = 0xA3, LMENU = 0xA4,
              RMENU = 0xA5;
} // namespace vk

// GetAsyncKeyState: bit 0x8000 while the key is down, and at the first poll
// of a key pressed since its last poll even when it is up again, so a tap
// shorter than a frame counts once (up to the next frame). Pumps events first and,
// on the virtual clock, counts as a key poll (clock_key_poll): a loop that
// polls without flipping sees time pass, a frame's own polls do not.
std::int16_t get_async_key_state(int vk);
bool key_down_now(int vk); // the table only: no pump, no time

// Backends (and tests) feed the table through this. Left/right modifier keys
// keep their generic code (SHIFT, CONTROL, MENU) in step.
void set_key(int vk, bool down);
void release_all_keys();

// Virtual-key names for scripts: "ESCAPE", "VK_ESCAPE", "A", "F10", "0x1B", "27".
std::optional<int> key_from_name(const std::string& name);
} // namespace plat
