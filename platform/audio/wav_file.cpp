/*
 * Writes 16-bit samples to a WAV file whose header is rewritten in place as the data grows. open
 * puts down a header for zero data bytes, then each append adds samples and has write_header
 * refresh the first 44 bytes. Between calls the file position rests at the end, which append
 * relies on.
 */
#include "platform/audio/wav_file.h"
#include "platform/core/files.h"

#include <algorithm>
#include <cstring>

namespace plat
{
namespace
{
// Low byte first on any host, as WAV requires: 44100 (0xAC44) becomes 44 AC.
void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
} // namespace

void make_wav_header(std::uint8_t out[44], int rate, int channels, int bits,
                     std::uint32_t data_bytes)
{
    const std::uint32_t align = static_cast<std::uint32_t>(channels * bits / 8);
    std::memcpy(out, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 44 - 8 = 36, plus the data.
    put32(out + 4, 36 + data_bytes);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1); // PCM
    put16(out + 22, static_cast<std::uint32_t>(channels));
    put32(out + 24, static_cast<std::uint32_t>(rate));
    put32(out + 28, static_cast<std::uint32_t>(rate) * align);
    put16(out + 32, align);
    put16(out + 34, static_cast<std::uint32_t>(bits));
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, data_bytes);
}

WavWriter::~WavWriter()
{
    close();
}

bool WavWriter::open(const std::string& path, int rate, int channels)
{
    close();
    m_file = open_file(path.c_str(), "wb");
    if (!m_file) return false;
    m_rate = rate;
    m_channels = channels;
    m_data_bytes = 0;
    write_header();
    return true;
}

void WavWriter::append(const std::int16_t* samples, std::size_t frames)
{
    if (!m_file || frames == 0) return;
    const std::size_t count = frames * static_cast<std::size_t>(m_channels);
    std::uint8_t block[4096];
    std::size_t done = 0;
    while (done < count)
    {
        // At most 2048 samples a pass, so 2048 stereo frames (4096 samples) take two.
        const std::size_t n = std::min(count - done, sizeof block / 2);
        for (std::size_t i = 0; i < n; ++i)
            put16(block + 2 * i, static_cast<std::uint16_t>(samples[done + i]));
        std::fwrite(block, 2, n, m_file);
        done += n;
    }
    m_data_bytes += static_cast<std::uint32_t>(count * 2);
    write_header();
}

void WavWriter::write_header()
{
    std::uint8_t header[44];
    make_wav_header(header, m_rate, m_channels, 16, m_data_bytes);
    std::fseek(m_file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, m_file);
    // The header write leaves the position at byte 44, where the next append would overwrite
    // samples.
    std::fseek(m_file, 0, SEEK_END);
    std::fflush(m_file);
}

void WavWriter::close()
{
    if (!m_file) return;
    std::fclose(m_file);
    // Makes a repeated close harmless, such as the destructor's after an explicit one.
    m_file = nullptr;
}
} // namespace plat
