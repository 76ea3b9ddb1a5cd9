// Screenshots: a focus surface written as a 24-bit BMP file, bottom row first.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int BMP_HEADERS_SIZE = 54;

// The 14-byte file header and the 40-byte information header of a
// width x height 24-bit picture with unpadded rows.
void write_bmp_headers(std::FILE* stream, int width, int height);
// Writes a focus surface (1 the back screen, 2 the buffer screen, otherwise
// the screen) as a BMP file.
void save_bmp(int focus, const char* name);
