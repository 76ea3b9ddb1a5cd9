// The palette of the 8-bit modes.
#pragma once

extern unsigned char xvga_palette_entries[256 * 4];
void set_palette_entries(const unsigned char* table, int base, int count);
void get_palette_entries(unsigned char* buffer, int base, int count);
