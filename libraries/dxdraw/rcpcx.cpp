#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/msg.h"

#include <cstdint>

namespace
{
int get_le16(const unsigned char* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
} // namespace

int pcx_width(const t_pcx_header& h) { return h.xmax - h.xmin + 1; }
int pcx_height(const t_pcx_header& h) { return h.ymax - h.ymin + 1; }

int read_pcx_header(std::FILE* stream, t_pcx_header* header)
{
    unsigned char raw[PCX_HEADER_SIZE];
    if (std::fread(raw, 1, sizeof raw, stream) != sizeof raw)
        return 1001;
    header->manufacturer = raw[0];
    header->version = raw[1];
    header->xmin = get_le16(raw + 4);
    header->ymin = get_le16(raw + 6);
    header->xmax = get_le16(raw + 8);
    header->ymax = get_le16(raw + 10);
    header->bytes_per_line = get_le16(raw + 66);
    return 0;
}

int decode_pcx_row(std::FILE* stream, unsigned char* row, int bytes_per_line, int store)
{
    int x = 0;
    while (x < bytes_per_line)
    {
        int b = std::fgetc(stream);
        if (b == EOF)
            return 1001;
        int count = 1;
        if ((b & 0xC0) == 0xC0)
        {
            count = b & 0x3F;
            b = std::fgetc(stream);
            if (b == EOF)
                return 1001;
        }
        for (; count > 0 && x < bytes_per_line; --count, ++x)
            if (x < store)
                row[x] = static_cast<unsigned char>(b);
    }
    return 0;
}

void write_pcx_lines(std::FILE* stream, const unsigned char* rows, int width, int count, int pitch)
{
    log_printf("%s[%d]\n", SRC_FILE, __LINE__);
    for (int r = 0; r < count; ++r)
    {
        log_printf("%s[%d]\n", SRC_FILE, __LINE__);
        log_printf("y = %d , xsize = %d , pitch = %d\n", r, width, pitch);
        const unsigned char* row = rows + static_cast<long>(r) * pitch;
        int i = 0;
        while (i < width)
        {
            const unsigned char b = row[i];
            if (b < 0xC0)
            {
                std::fputc(b, stream);
                ++i;
                continue;
            }
            // A byte of 0xC0 or more always needs a count byte. The run
            // leaves its last equal byte to start the next run.
            int k = 1;
            while (i + k < width && row[i + k] == b)
                ++k;
            int n = k - 1;
            if (n < 1)
                n = 1;
            if (n > 63)
                n = 63;
            std::fputc(0xC0 + n, stream);
            std::fputc(b, stream);
            i += n;
        }
    }
    log_printf("%s[%d]\n", SRC_FILE, __LINE__);
}
