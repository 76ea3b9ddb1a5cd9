// Placeholder until this module is built.
#include "libraries/dxdraw/pal.h"

#include <cstring>

unsigned char xvga_palette_entries[256 * 4];
void set_palette_entries(const unsigned char* table, int base, int count)
{
    std::memcpy(&xvga_palette_entries[base * 4], table, static_cast<size_t>(count) * 4);
}
void get_palette_entries(unsigned char* buffer, int base, int count)
{
    std::memcpy(buffer, &xvga_palette_entries[base * 4], static_cast<size_t>(count) * 4);
}
