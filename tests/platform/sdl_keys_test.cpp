// The SDL window's keys as the game sees them. The codes below are SDL's
// scancodes (the USB usage numbers of the keys) and keycodes, written out
// because the tests are built without SDL's headers.
#include "platform/core/keys.h"
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>

namespace
{
constexpr int SCANCODE_MASK = 1 << 30; // SDL's keycode of a key without a character

TEST(SdlKeys, EachKeyGivesItsVirtualKey)
{
    if (plat::vk_from_sdl_key(27, 41) == -1) GTEST_SKIP() << "built without SDL2";
    struct Case
    {
        int keycode, scancode, vk;
    };
    std::vector<Case> cases = {
        {'a', 4, 'A'},
        {'z', 29, 'Z'},
        {'1', 30, '1'},
        {'0', 39, '0'},
        {27, 41, plat::vk::ESCAPE},
        {13, 40, plat::vk::RETURN},
        {' ', 44, plat::vk::SPACE},
        {SCANCODE_MASK | 79, 79, plat::vk::RIGHT},
        {SCANCODE_MASK | 80, 80, plat::vk::LEFT},
        {SCANCODE_MASK | 81, 81, plat::vk::DOWN},
        {SCANCODE_MASK | 82, 82, plat::vk::UP},
        {SCANCODE_MASK | 98, 98, plat::vk::NUMPAD0},
        {SCANCODE_MASK | 89, 89, plat::vk::NUMPAD0 + 1},
        {SCANCODE_MASK | 97, 97, plat::vk::NUMPAD0 + 9},
        {SCANCODE_MASK | 224, 224, plat::vk::LCONTROL},
        {SCANCODE_MASK | 228, 228, plat::vk::RCONTROL},
    };
    // F1 to F12 are scancodes 58 to 69; the screenshot key F10 among them.
    for (int i = 0; i < 12; ++i)
        cases.push_back({SCANCODE_MASK | (58 + i), 58 + i, plat::vk::F1 + i});
    for (const Case& c : cases)
        EXPECT_EQ(plat::vk_from_sdl_key(c.keycode, c.scancode), c.vk) << "scancode " << c.scancode;
    EXPECT_EQ(plat::vk_from_sdl_key(SCANCODE_MASK | 70, 70), -1) << "print screen";
}
} // namespace
