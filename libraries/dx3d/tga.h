// The uncompressed true-colour TGA reader of the texture loader.
#pragma once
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
// ends inside its pixels, logs the reason and returns 0.
int tga_decode(std::FILE* f, t_tga_image& image);
