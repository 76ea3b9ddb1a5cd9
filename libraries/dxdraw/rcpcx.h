// PCX pictures: 8-bit run-length rows of one plane, the 768-byte palette at
// the end of the file. Pictures are decoded into a focus, a new memory
// surface or a texture surface, converting palette indexes into screen
// pixels where the screen is not palettised. Files are read through
// rc_fopen, so pictures may lie in the resource archive.
#pragma once
#include <cstdio>

// The header fields the decoder uses (the file's 128-byte header).
struct t_pcx_header
{
    int manufacturer;
    int version;
    int xmin, ymin, xmax, ymax;
    int bytes_per_line;
};
constexpr int PCX_HEADER_SIZE = 128;
constexpr int PCX_PALETTE_SIZE = 768;
// Palette index of the transparent colour of PCX pictures and textures.
constexpr int PCX_KEY_INDEX = 254;

// load_pcx_to_focus flags
constexpr int PCX_DRAW = 1;
constexpr int PCX_READ_PALETTE = 2;
constexpr int PCX_APPLY_PALETTE = 4;

int pcx_width(const t_pcx_header& h);
int pcx_height(const t_pcx_header& h);
// Reads the header at the stream's position: 0, or 1001 on a read error.
int read_pcx_header(std::FILE* stream, t_pcx_header* header);
// Decodes one row of bytes_per_line pixels; stores the first `store` of them
// into `row` (runs past the row's end are dropped). 0, or 1001 when the data
// ends early (the pixels not decoded keep their value).
int decode_pcx_row(std::FILE* stream, unsigned char* row, int bytes_per_line, int store);

int load_pcx_palette(const char* name, int apply);
void read_pcx_palette(std::FILE* stream, unsigned char* buffer);
int get_pcx_size(const char* name, int* width, int* height);
int load_pcx_to_focus(int focus, const char* name, int flags);
void write_pcx_lines(std::FILE* stream, const unsigned char* rows, int width, int count, int pitch);

namespace plat
{
class Surface;
struct PixelFormat;
} // namespace plat
// A new system-memory surface holding the picture (no colour key), or null
// when the file does not open or its header cannot be read.
plat::Surface* load_pcx_surface(const char* name, int* width, int* height);
// The same in a surface of the given capability bits and pixel format.
plat::Surface* load_pcx_texture(const char* name, int* width, int* height, unsigned caps,
                                const plat::PixelFormat& format);
