// The launcher's files in the current directory: the movie, the two
// programs it starts, the settings it writes and the pictures of its dialogs
// (the bitmaps 132 and 143 and the icon 128 of the dialog resources).
#pragma once

namespace ld
{
constexpr const char* k_intro_file = "intro.mpg";
constexpr const char* k_game_file = "rara.dat";
constexpr const char* k_settings_file = "settings.exe";
constexpr const char* k_game_ini = "game.ini";
constexpr const char* k_varno_ini = "varno.ini";
constexpr const char* k_bitmap_132 = "launcher_bitmap132.bmp";
constexpr const char* k_bitmap_143 = "launcher_bitmap143.bmp";
constexpr const char* k_icon_128 = "launcher_icon128.bmp";
} // namespace ld
