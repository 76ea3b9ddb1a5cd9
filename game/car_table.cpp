#include "game/car_table.h"
#include "libraries/dxdraw/fileio.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
float le_float(const unsigned char* b)
{
    const std::uint32_t u =
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
} // namespace

int car_table_read(const char* file_name, float* out, int count)
{
    std::FILE* f = rc_fopen(file_name);
    if (!f) return CAR_TABLE_MISSING;
    const std::size_t bytes = static_cast<std::size_t>(count) * 4;
    std::vector<unsigned char> buffer(bytes);
    const std::size_t got = std::fread(buffer.data(), 1, bytes, f);
    rc_fclose(f);
    if (got != bytes) return CAR_TABLE_SHORT;
    for (int i = 0; i < count; ++i)
        out[i] = le_float(&buffer[static_cast<std::size_t>(i) * 4]);
    return CAR_TABLE_OK;
}

int car_table_find_bad(const float* values, int records, int fields, const t_table_range* ranges)
{
    for (int i = 0; i < records * fields; ++i)
    {
        const t_table_range& r = ranges[i % fields];
        // Written so that NaN fails it too.
        if (r.m_checked && !(values[i] >= r.m_low && values[i] <= r.m_high)) return i;
    }
    return -1;
}
