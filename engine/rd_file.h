// Reading the stage files: little-endian values decoded field by field. A
// file that ends before a value is complete ends the program with a message
// naming the file.
#pragma once
#include <cstdint>
#include <cstdio>

class c_stage_file
{
  public:
    // Opens through the resource archive or the disk; is_open() tells.
    explicit c_stage_file(const char* path);
    ~c_stage_file();
    c_stage_file(const c_stage_file&) = delete;
    c_stage_file& operator=(const c_stage_file&) = delete;

    bool is_open() const { return m_file != nullptr; }
    const char* path() const { return m_path; }
    void close();

    // Floats are refused (fatal, naming the file) when they are not finite
    // or lie beyond k_max_coordinate: a world of 1000 km in tenths of metres.
    static constexpr float k_max_coordinate = 1.0e7f;
    std::int32_t read_int32();
    float read_float();
    void read_bytes(unsigned char* out, int count);
    // A count read from the file must fit in what is left of it (each record
    // at least `record_bytes` long), so that no table is sized from a
    // damaged count before the short file shows.
    void expect_records(int count, int record_bytes);

  private:
    std::FILE* m_file = nullptr;
    char m_path[256];
};
