// Little-endian fields of the data files, decoded in one place. The game's
// files are little-endian whatever the machine; every loader reads its
// numbers through these helpers instead of reading records straight into
// structures. c_le_file also knows how much of its file is left, so a count
// or a size read from a file is checked against what the file can still
// hold before anything is sized from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Values at `p` (which must hold the field's bytes).
std::uint16_t le_u16(const unsigned char* p);
std::int16_t le_i16(const unsigned char* p);
std::uint32_t le_u32(const unsigned char* p);
std::int32_t le_i32(const unsigned char* p);
float le_f32(const unsigned char* p);

// A reading position in an open file (a loose file or an archive member).
// The reads return false when the file ends before the field is complete.
class c_le_file
{
  public:
    explicit c_le_file(std::FILE* f);

    bool bytes(void* out, std::size_t count);
    bool u16(std::uint16_t& out);
    bool i16(std::int16_t& out);
    bool i32(std::int32_t& out);
    bool f32(float& out);
    // Bytes from the reading position to the end of the file.
    long long remaining() const;
    // True when `count` records of `record_bytes` each (count not negative)
    // fit in what is left of the file.
    bool holds(long long count, long long record_bytes) const;
    std::FILE* file() const { return m_file; }

  private:
    std::FILE* m_file;
};
