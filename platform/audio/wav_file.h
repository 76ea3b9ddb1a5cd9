// A 16-bit PCM WAV file written as the sound is mixed. The header's sizes are
// brought up to date after every block, so the file is whole even when the
// process ends without closing it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace plat
{
class WavWriter
{
  public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    bool open(const std::string& path, int rate, int channels);
    bool is_open() const { return m_file != nullptr; }
    // Appends `frames` interleaved frames.
    void append(const std::int16_t* samples, std::size_t frames);
    void close();

  private:
    void write_header();

    std::FILE* m_file = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    std::uint32_t m_data_bytes = 0;
};

// The canonical 44-byte header of a PCM wave file.
void make_wav_header(std::uint8_t out[44], int rate, int channels, int bits,
                     std::uint32_t data_bytes);
} // namespace plat
