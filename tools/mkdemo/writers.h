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
bool write_palette_files(const std::string& dir); // pallow.pcx, palhigh.pcx
bool write_images(const std::string& dir);        // rc.img, rc.ind
bool write_fonts(const std::string& dir);         // the .fnt fonts of both font sets
bool write_meshes(const std::string& dir);        // the .MSH meshes of cars, sky and objects
bool write_textures(const std::string& dir);      // the textures, as PCX and as TGA
bool write_anims(const std::string& dir);         // the 3D-animation ini files, varno.ini [3D Anims]
} // namespace mkdemo
