#include "engine/rd_file.h"

#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/lefile.h"
#include "libraries/dxdraw/msg.h"

#include <cmath>
#include <cstring>

c_stage_file::c_stage_file(const char* path)
{
    std::snprintf(m_path, sizeof m_path, "%s", path);
    m_file = rc_fopen(m_path);
}

c_stage_file::~c_stage_file()
{
    close();
}

void c_stage_file::close()
{
    if (m_file) rc_fclose(m_file);
    m_file = nullptr;
}

void c_stage_file::read_bytes(unsigned char* out, int count)
{
    if (std::fread(out, 1, static_cast<std::size_t>(count), m_file) !=
        static_cast<std::size_t>(count))
        fatal_error("%s(%d) - Unexpected end of file %s.\n", SRC_FILE, __LINE__, m_path);
}

void c_stage_file::expect_records(int count, int record_bytes)
{
    if (count <= 0) return;
    if (!c_le_file(m_file).holds(count, record_bytes))
        fatal_error("%s(%d) - Unexpected end of file %s.\n", SRC_FILE, __LINE__, m_path);
}

std::int32_t c_stage_file::read_int32()
{
    unsigned char b[4];
    read_bytes(b, 4);
    return le_i32(b);
}

float c_stage_file::read_float()
{
    unsigned char b[4];
    read_bytes(b, 4);
    const float value = le_f32(b);
    // Every float of these files is a coordinate, an extent, a texture
    // coordinate or an angle in degrees. NaN passes every comparison and
    // infinities or values near the float range overflow the differences,
    // lengths and angle conversions taken from them (a float outside the int
    // range converted to int is undefined). No road reaches this limit.
    if (!std::isfinite(value) || std::fabs(value) > k_max_coordinate)
        fatal_error("%s(%d) - Bad number %g at byte %ld of file %s.\n", SRC_FILE, __LINE__,
                    static_cast<double>(value), std::ftell(m_file) - 4, m_path);
    return value;
}
