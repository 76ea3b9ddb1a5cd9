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
bool write_stage(const std::string& dir);     // the demo stage files and their object definitions

// The base name of the demo stage files (at most 11 characters), the stage
// name of its track in "varno.ini" [MAPS].
constexpr const char* k_stage_base_name = "DEMORING";
} // namespace mkdemo
