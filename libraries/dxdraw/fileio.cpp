#include "libraries/dxdraw/fileio.h"
#include "platform/core/files.h"

#include <cstring>

// Placeholder until the archive exists: loose files only.
int init_fileio(const char*, const char*) { return 0; }
void exit_fileio() {}
std::FILE* rc_fopen(const char* name) { return plat::open_file(name, "rb"); }
int rc_fseek(std::FILE* stream, long offset, int origin) { return std::fseek(stream, offset, origin); }
void rc_fclose(std::FILE* stream)
{
    if (stream)
        std::fclose(stream);
}
int rc_file_exists(const char* name)
{
    std::FILE* f = plat::open_file(name, "rb");
    if (!f)
        return 0;
    std::fclose(f);
    return 1;
}
char* find_data_file(char* out, const char* name)
{
    std::strcpy(out, name);
    return out;
}
