#include "platform/core/files.h"

#include <algorithm>

namespace plat
{
std::string resolve_path(std::string_view name)
{
    std::string p(name);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::FILE* open_file(const char* name, const char* mode)
{
    return std::fopen(resolve_path(name).c_str(), mode);
}
} // namespace plat
