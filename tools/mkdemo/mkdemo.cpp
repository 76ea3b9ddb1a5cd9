#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

#include <cstdio>
#include <filesystem>

namespace mkdemo
{
bool write_all(const std::string& dir)
{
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
        {"palette files", write_palette_files},
        {"image archive", write_images},
        {"fonts", write_fonts},
        {"meshes", write_meshes},
        {"textures", write_textures},
        {"3D animations", write_anims},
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
