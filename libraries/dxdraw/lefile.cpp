/*
 * Decodes little-endian numbers from bytes and reads them from an open stdio file. The typed reads
 * fill a small local buffer through bytes and pass it to the matching decoder. The reading
 * position belongs to the FILE itself, so every user of that FILE shares it.
 */
#include "libraries/dxdraw/lefile.h"

#include <cstring>

std::uint16_t le_u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::int16_t le_i16(const unsigned char* p)
{
    return static_cast<std::int16_t>(le_u16(p));
}

std::uint32_t le_u32(const unsigned char* p)
{
    // The high half is widened before the shift, because as a promoted int it could overflow.
    // Bytes 78 56 34 12 give 0x5678 | 0x1234 << 16 = 0x12345678.
    return le_u16(p) | static_cast<std::uint32_t>(le_u16(p + 2)) << 16;
}

std::int32_t le_i32(const unsigned char* p)
{
    return static_cast<std::int32_t>(le_u32(p));
}

float le_f32(const unsigned char* p)
{
    const std::uint32_t bits = le_u32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

c_le_file::c_le_file(std::FILE* f) : m_file(f) {}

bool c_le_file::bytes(void* out, std::size_t count)
{
    return std::fread(out, 1, count, m_file) == count;
}

bool c_le_file::u16(std::uint16_t& out)
{
    unsigned char b[2];
    // On a short read `out` keeps its old value, though the position may have moved.
    if (!bytes(b, sizeof b)) return false;
    out = le_u16(b);
    return true;
}

bool c_le_file::i16(std::int16_t& out)
{
    unsigned char b[2];
    if (!bytes(b, sizeof b)) return false;
    out = le_i16(b);
    return true;
}

bool c_le_file::i32(std::int32_t& out)
{
    unsigned char b[4];
    if (!bytes(b, sizeof b)) return false;
    out = le_i32(b);
    return true;
}

bool c_le_file::f32(float& out)
{
    unsigned char b[4];
    if (!bytes(b, sizeof b)) return false;
    out = le_f32(b);
    return true;
}

long long c_le_file::remaining() const
{
    const long here = std::ftell(m_file);
    // A failed tell or seek counts as nothing left, so holds then refuses any non-empty request.
    if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return end > here ? end - here : 0;
}

bool c_le_file::holds(long long count, long long record_bytes) const
{
    if (count < 0 || record_bytes < 0) return false;
    if (record_bytes == 0 || count == 0) return true;
    // Dividing avoids overflow in count * record_bytes. With 10 bytes left and 4-byte records, 10
    // / 4 = 2, so 2 records fit and 3 do not.
    return count <= remaining() / record_bytes;
}
