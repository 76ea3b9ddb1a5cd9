// The writers of the demo data set, one module each.
#pragma once
#include <string>

namespace mkdemo
{
struct Writer
{
    const char* name;
    bool (*fn)(const std::string& dir);
};

bool write_ini_files(const std::string& dir); // game.ini, varno.ini, ...
bool write_sound_files(const std::string& dir); // SOUND.INI and its WAV files
} // namespace mkdemo
