#include "platform/core/keys.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/msg.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace plat
{
namespace
{
std::array<bool, 256> g_keys{};
// A press not yet read, with the flip count at which it came: a tap that
// begins and ends between two polls of its key still counts once. It lasts
// until the next frame's poll at most, so that a key pressed while nothing
// asks for it does not answer a question put much later.
std::array<bool, 256> g_latched{};
std::array<std::uint64_t, 256> g_latched_at{};

void latch(int vk)
{
    g_latched[vk] = true;
    g_latched_at[vk] = flip_count();
}

// Whether a latched press still counts, and it is read now.
bool take_latch(int vk)
{
    if (!g_latched[vk]) return false;
    g_latched[vk] = false;
    return flip_count() - g_latched_at[vk] <= 1;
}

struct Pair
{
    int generic, left, right;
};
constexpr Pair k_pairs[] = {{vk::SHIFT, vk::LSHIFT, vk::RSHIFT},
                            {vk::CONTROL, vk::LCONTROL, vk::RCONTROL},
                            {vk::MENU, vk::LMENU, vk::RMENU}};

struct Named
{
    const char* name;
    int code;
};
constexpr Named k_names[] = {
    {"LBUTTON", 0x01},   {"RBUTTON", 0x02},  {"MBUTTON", 0x04},  {"BACK", 0x08},
    {"BACKSPACE", 0x08}, {"TAB", 0x09},      {"RETURN", 0x0D},   {"ENTER", 0x0D},
    {"SHIFT", 0x10},     {"CONTROL", 0x11},  {"CTRL", 0x11},     {"MENU", 0x12},
    {"ALT", 0x12},       {"PAUSE", 0x13},    {"CAPITAL", 0x14},  {"ESCAPE", 0x1B},
    {"ESC", 0x1B},       {"SPACE", 0x20},    {"PRIOR", 0x21},    {"PAGEUP", 0x21},
    {"NEXT", 0x22},      {"PAGEDOWN", 0x22}, {"END", 0x23},      {"HOME", 0x24},
    {"LEFT", 0x25},      {"UP", 0x26},       {"RIGHT", 0x27},    {"DOWN", 0x28},
    {"INSERT", 0x2D},    {"DELETE", 0x2E},   {"MULTIPLY", 0x6A}, {"ADD", 0x6B},
    {"SUBTRACT", 0x6D},  {"DECIMAL", 0x6E},  {"DIVIDE", 0x6F},   {"NUMLOCK", 0x90},
    {"SCROLL", 0x91},    {"LSHIFT", 0xA0},   {"RSHIFT", 0xA1},   {"LCONTROL", 0xA2},
    {"RCONTROL", 0xA3},  {"LMENU", 0xA4},    {"RMENU", 0xA5},
};
} // namespace

bool key_down_now(int vk)
{
    return vk >= 0 && vk < 256 && g_keys[vk];
}

std::int16_t get_async_key_state(int vk)
{
    if (Backend* b = backend()) b->pump_events();
    deliver_pending_signals();
    clock_key_poll();
    if (vk < 0 || vk > 255) return 0;
    const bool tapped = take_latch(vk);
    return g_keys[vk] || tapped ? static_cast<std::int16_t>(0x8000) : 0;
}

void set_key(int vk, bool down)
{
    if (vk < 0 || vk > 255) return;
    if (down) latch(vk);
    for (const Pair& p : k_pairs)
    {
        if (vk == p.generic)
        {
            // A script that names the generic key means the left one.
            g_keys[p.left] = down;
            if (down) latch(p.left);
            if (!down) g_keys[p.right] = false;
        }
        if (vk == p.generic || vk == p.left || vk == p.right)
        {
            if (vk != p.generic) g_keys[vk] = down;
            g_keys[p.generic] = g_keys[p.left] || g_keys[p.right];
            if (down) latch(p.generic);
            return;
        }
    }
    g_keys[vk] = down;
}

void release_all_keys()
{
    g_keys.fill(false);
    g_latched.fill(false);
}

std::optional<int> key_from_name(const std::string& raw)
{
    std::string n;
    for (char c : raw)
        n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n.rfind("VK_", 0) == 0) n = n.substr(3);
    if (n.empty()) return std::nullopt;
    if (n.size() == 1 && std::isalnum(static_cast<unsigned char>(n[0]))) return n[0];
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'F' && std::isdigit((unsigned char)n[1]))
    {
        int f = std::atoi(n.c_str() + 1);
        if (f >= 1 && f <= 24) return vk::F1 + f - 1;
    }
    if (n.rfind("NUMPAD", 0) == 0 && n.size() == 7 && std::isdigit((unsigned char)n[6]))
        return vk::NUMPAD0 + (n[6] - '0');
    for (const Named& k : k_names)
        if (n == k.name) return k.code;
    char* end = nullptr;
    long v = std::strtol(n.c_str(), &end, 0);
    if (*end == 0 && v >= 0 && v < 256) return static_cast<int>(v);
    return std::nullopt;
}
} // namespace plat
