// The file resolver: every file either program opens goes through it.
// Backslashes become slashes; a name that does not exist as spelled is
// matched without regard to case, component by component; a new file keeps
// the spelling it is given.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace plat
{
std::string resolve_path(std::string_view name);
std::FILE* open_file(const char* name, const char* mode);
} // namespace plat
