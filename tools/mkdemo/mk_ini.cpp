#include "tools/mkdemo/writers.h"

namespace mkdemo
{
// The ini files come with the settings; until then the demo directory only exists.
bool write_ini_files(const std::string&) { return true; }
} // namespace mkdemo
