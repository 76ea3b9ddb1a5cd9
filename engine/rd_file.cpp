#include "engine/rd_file.h"

#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/msg.h"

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
    const long here = std::ftell(m_file);
    long end = here;
    if (here >= 0 && rc_fseek(m_file, 0, SEEK_END) == 0) end = std::ftell(m_file);
    if (here < 0 || end < 0 || rc_fseek(m_file, here, SEEK_SET) != 0)
        return; // no size to compare with: the reads find a short file
    if (static_cast<long long>(count) * record_bytes > end - here)
        fatal_error("%s(%d) - Unexpected end of file %s.\n", SRC_FILE, __LINE__, m_path);
}

std::int32_t c_stage_file::read_int32()
{
    unsigned char b[4];
    read_bytes(b, 4);
    const std::uint32_t u =
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return static_cast<std::int32_t>(u);
}

float c_stage_file::read_float()
{
    const auto bits = static_cast<std::uint32_t>(read_int32());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
