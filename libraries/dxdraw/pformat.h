// Pixel formats and colour conversion.
#pragma once

unsigned int convert_color(unsigned int colour, int colour_type);
