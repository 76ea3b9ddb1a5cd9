// The uncompressed true-colour TGA reader of the texture loader.
#pragma once
#include "platform/surface/surface.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// A decoded TGA picture, top row first; each pixel as it stood in the file:
// blue, green, red and (32-bit files) alpha, packed 0xAARRGGBB.
struct t_tga_image
{
    int width = 0;
    int height = 0;
    int depth = 0;
    std::vector<std::uint32_t> argb;
};

// Reads the header and pixels from an open stream. Colour-mapped and
// compressed files are fatal; another depth than 24 or 32, or a file that
// ends inside its pixels (known from the header, before anything is sized
// from it), logs the reason and returns 0.
int tga_decode(std::FILE* f, t_tga_image& image);

// Reads an uncompressed 24- or 32-bit TGA file into a new surface of the
// given capability bits and pixel format (16-bit formats); null when the file
// cannot be opened or is refused.
plat::Surface* load_tga(const char* name, int* width, int* height, std::uint32_t caps,
                        const plat::PixelFormat& format);
