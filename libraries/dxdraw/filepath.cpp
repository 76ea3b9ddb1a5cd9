#include "libraries/dxdraw/filepath.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/files.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void put(char* out, const std::string& path)
{
    if (path.size() >= static_cast<std::size_t>(DATA_PATH_MAX))
        fatal_error("%s(%d) : data file path too long <%s>", SRC_FILE, __LINE__, path.c_str());
    std::memcpy(out, path.c_str(), path.size() + 1);
}
} // namespace

const char* data_file_root()
{
    static const std::string root = []
    {
        const char* env = std::getenv("RARA_DATA_ROOT");
        std::string r = env && *env ? env : "./data/";
        if (r.back() != '/' && r.back() != '\\') r += '/';
        return r;
    }();
    return root.c_str();
}

char* find_data_file(char* out, const char* name)
{
    // Drive and folders are dropped: only base name and extension are looked for.
    std::string file = name ? name : "";
    if (file.size() >= 2 && file[1] == ':') file.erase(0, 2);
    std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) file.erase(0, slash + 1);
    put(out, file);
    log_printf("path=%s\n", out);
    if (std::FILE* f = plat::open_file(out, "rb"))
    {
        std::fclose(f);
        return out;
    }
    // Something that is there but no file is this folder's entry all the
    // same: its opener refuses it by name rather than reading another one.
    if (plat::is_irregular_file(out)) return out;
    put(out, data_file_root() + file);
    log_printf("failed goto path=%s\n", out);
    return out;
}
