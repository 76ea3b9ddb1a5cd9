#include "tools/mkdemo/mkdemo.h"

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
    return true;
}
} // namespace mkdemo
