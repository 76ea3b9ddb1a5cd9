// The intro movie's decoder on libavformat and libavcodec: pictures one by
// one as 32-bit pixels (blue first in memory) through libswscale, and the
// whole sound track at once as 44100 Hz 16-bit stereo through libswresample.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace mv
{
constexpr int k_sound_rate = 44100; // the mixer's own rate: no resampling at play

// Whether the FFmpeg libraries found at run time are as new as the ones the
// player was built with (same major version, no older minor): an older
// library lacks what the decoder was written against.
bool libraries_recent_enough();

struct Picture
{
    std::vector<std::uint32_t> pixels; // width x height, 0x00RRGGBB
    double seconds = 0;                // when it is shown, from the start
};

class c_movie_decoder
{
  public:
    c_movie_decoder() = default;
    c_movie_decoder(const c_movie_decoder&) = delete;
    c_movie_decoder& operator=(const c_movie_decoder&) = delete;
    ~c_movie_decoder();

    // False with the reason when the file has no picture stream it can decode.
    bool open(const std::string& path, std::string& error);
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The next picture in showing order; false after the last one.
    bool next_picture(Picture& out);

  private:
    bool receive(Picture& out);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;
    int m_stream = -1;
    int m_width = 0, m_height = 0;
    bool m_draining = false;
    long m_count = 0;
    double m_frame_seconds = 0;
};

// The whole sound track, interleaved left and right. A movie without sound
// gives true and no samples; false with the reason on a broken stream.
bool decode_sound(const std::string& path, std::vector<std::int16_t>& stereo, std::string& error);
} // namespace mv
