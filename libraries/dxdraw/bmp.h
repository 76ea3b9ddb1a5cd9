// Screenshots: a focus surface written as a 24-bit BMP file, bottom row first.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int BMP_HEADERS_SIZE = 54;

// The 14-byte file header and the 40-byte information header of a
// width x height 24-bit picture with unpadded rows. False when the write fails.
bool write_bmp_headers(std::FILE* stream, int width, int height);
// Writes a focus surface (1 the back screen, 2 the buffer screen, otherwise
// the screen) as a BMP file. A file that cannot be created is fatal; a write
// or close that fails (a full disk) is reported in the log and on stderr and
// gives false, and the incomplete file stays.
bool save_bmp(int focus, const char* name);
