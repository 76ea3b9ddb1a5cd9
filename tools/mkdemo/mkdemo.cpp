#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/mk_objects.h"
#include "tools/mkdemo/writers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace mkdemo
{
namespace
{
std::vector<std::string> g_written;

bool same_nocase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The game matches names without regard to case: an older file spelled
// differently (one the game created) would hide the one written now.
void remove_other_spellings(const std::string& dir, const std::string& name)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    {
        std::string n = e.path().filename().string();
        if (n != name && same_nocase(n, name)) std::filesystem::remove(e.path(), ec);
    }
}
} // namespace

bool write_file(const std::string& dir, const std::string& name, const std::string& bytes)
{
    remove_other_spellings(dir, name);
    std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "mkdemo: cannot write %s\n", path.c_str());
    if (ok && std::find(g_written.begin(), g_written.end(), name) == g_written.end())
        g_written.push_back(name);
    return ok;
}

const std::vector<std::string>& written_files()
{
    return g_written;
}

bool write_all(const std::string& dir)
{
    g_written.clear();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
    {
        std::fprintf(stderr, "mkdemo: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    // Each writer returns false after printing what went wrong. Keep one line
    // per writer; the order matters where a writer packs what others wrote.
    const Writer writers[] = {
        {"ini files", write_ini_files},
        {"vehicle data", write_car_files},
        {"language texts", write_language_file},
        {"stage", write_stage},
        {"sounds", write_sound_files},
        {"palette files", write_palette_files},
        {"image archive", write_images},
        {"fonts", write_fonts},
        {"meshes", write_meshes},
        {"track object art", write_object_art}, // after the meshes: reads the car bodies
        {"textures", write_textures},
        {"wait screens", write_wait_screens},
        {"track objects", write_track_objects},
        {"scripted paths", write_paths},
        {"3D animations", write_anims},
        // Last: it packs the data files the writers above wrote.
        {"resource archive", write_resource_archive},
        // The launcher's files are none of the game's data: not packed.
        {"intro movie", write_intro_movie},
        {"launcher pictures", write_launcher_pictures},
    };
    for (const Writer& w : writers)
        if (!w.fn(dir))
        {
            std::fprintf(stderr, "mkdemo: writing the %s failed\n", w.name);
            return false;
        }
    return true;
}
} // namespace mkdemo
