// Placeholder until this module is built.
#include "libraries/dxdraw/pformat.h"

unsigned int convert_color(unsigned int colour, int)
{
    const unsigned r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}
