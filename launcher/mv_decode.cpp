/*
 * Decodes a movie file in two independent passes: pictures one at a time on demand, and the sound
 * track whole in a single call. Both start in open_stream and hold their own format context, so
 * reading packets for one does not move the other's place in the file. Each pass feeds packets to
 * a decoder, takes out the frames that are ready and, at the end of the file, sends a null packet
 * to get the frames still held back. c_movie_decoder::open has to succeed before next_picture is
 * used. Destructors free the FFmpeg objects, so the error paths simply return.
 */
#include "launcher/mv_decode.h"
#include "platform/core/files.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace mv
{
namespace
{
bool recent(unsigned run_time, unsigned built)
{
    return AV_VERSION_MAJOR(run_time) == AV_VERSION_MAJOR(built) && run_time >= (built & ~0xFFu);
}

// Opens the file and the decoder of its best stream of `type`; -1 when the
// file has no such stream, -2 when it cannot be read or decoded.
int open_stream(const std::string& path, AVMediaType type, AVFormatContext*& format,
                AVCodecContext*& codec, std::string& error)
{
    // A FIFO's open would wait for a writer for ever, a device never ends.
    if (plat::is_irregular_file(path))
    {
        error = "cannot open " + path + ": not a regular file";
        return -2;
    }
    // format and codec are references to the caller's own pointers, so whatever has been made
    // before a later failure is released by the caller's destructor.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
    {
        error = "cannot open " + path;
        return -2;
    }
    if (avformat_find_stream_info(format, nullptr) < 0)
    {
        error = "cannot read the streams of " + path;
        return -2;
    }
    const AVCodec* decoder = nullptr;
    // Passing &decoder makes the search tell a missing stream from one without a decoder. The
    // missing stream leaves error untouched, because the callers judge it differently: a failure
    // for pictures, a silent movie for sound.
    const int s = av_find_best_stream(format, type, -1, -1, &decoder, 0);
    if (s == AVERROR_STREAM_NOT_FOUND) return -1;
    if (s < 0 || !decoder)
    {
        error = "no decoder for a stream of " + path;
        return -2;
    }
    codec = avcodec_alloc_context3(decoder);
    // The container's parameters must be in the context before avcodec_open2, since many decoders
    // need the size or extra data stored there.
    if (!codec || avcodec_parameters_to_context(codec, format->streams[s]->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0)
    {
        error = "cannot start the decoder for " + path;
        return -2;
    }
    return s;
}
} // namespace

// The functions ask the library loaded now, while the macros were fixed at build time. One library
// that is too old is enough for false.
bool libraries_recent_enough()
{
    return recent(avformat_version(), LIBAVFORMAT_VERSION_INT) &&
           recent(avcodec_version(), LIBAVCODEC_VERSION_INT) &&
           recent(swscale_version(), LIBSWSCALE_VERSION_INT) &&
           recent(swresample_version(), LIBSWRESAMPLE_VERSION_INT) &&
           recent(avutil_version(), LIBAVUTIL_VERSION_INT);
}

// Also runs after an open that stopped halfway: these FFmpeg calls accept members that are still
// null.
c_movie_decoder::~c_movie_decoder()
{
    sws_freeContext(m_scale);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

bool c_movie_decoder::open(const std::string& path, std::string& error)
{
    m_stream = open_stream(path, AVMEDIA_TYPE_VIDEO, m_format, m_codec, error);
    if (m_stream == -1) error = path + " holds no pictures";
    if (m_stream < 0) return false;
    m_width = m_codec->width;
    m_height = m_codec->height;
    // The upper limit bounds a picture to 8192 * 8192 * 4 bytes, 256 MiB, and keeps the int sums
    // for the pitch far from overflow.
    if (m_width <= 0 || m_height <= 0 || m_width > 8192 || m_height > 8192)
    {
        error = "bad picture size in " + path;
        return false;
    }
    // The rate is turned into seconds per picture: 30000/1001 gives about 0.0334. A stream without
    // a usable rate is shown at 25 pictures a second.
    const AVRational rate = av_guess_frame_rate(m_format, m_format->streams[m_stream], nullptr);
    m_frame_seconds = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet)
    {
        error = "out of memory";
        return false;
    }
    return true;
}

// False means only that no frame came out; whether to feed more data or to stop is decided by
// next_picture.
bool c_movie_decoder::receive(Picture& out)
{
    if (avcodec_receive_frame(m_codec, m_frame) < 0) return false;
    // The scaler is reused while the frames keep their size and format and is rebuilt when they
    // change. The output keeps the size found by open, which is also the size of the player's
    // window.
    m_scale = sws_getCachedContext(m_scale, m_frame->width, m_frame->height,
                                   static_cast<AVPixelFormat>(m_frame->format), m_width, m_height,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // Sized afresh each time, because the player moves the pixels out of its Picture. The zeros
    // give a black picture if there is no scaler.
    out.pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
    if (m_scale)
    {
        std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(out.pixels.data()), nullptr,
                                   nullptr, nullptr};
        int pitches[4] = {m_width * 4, 0, 0, 0};
        sws_scale(m_scale, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, pitches);
    }
    // Clears the alpha byte the scaler wrote: 0xFF102030 becomes 0x00102030.
    for (std::uint32_t& p : out.pixels)
        p &= 0x00FFFFFFu;
    // Pictures follow each other at the stream's rate; a stream's time
    // stamps may start anywhere and are not needed for that.
    out.seconds = m_count * m_frame_seconds;
    // Raised after the time is taken, so the first picture is due at 0 and, at 25 a second, the
    // 51st at 50 * 0.04 = 2 seconds.
    ++m_count;
    av_frame_unref(m_frame);
    return true;
}

// Asks the decoder first and feeds it only when it has nothing ready, since one packet may give no
// picture or several.
bool c_movie_decoder::next_picture(Picture& out)
{
    if (!m_codec) return false;
    for (;;)
    {
        if (receive(out)) return true;
        if (m_draining) return false;
        const int r = av_read_frame(m_format, m_packet);
        if (r < 0)
        {
            // A read error counts as the end of the file too. The null packet makes the decoder
            // release its delayed pictures; once m_draining is set, the first empty receive is the
            // end, and later calls return false without reading again.
            m_draining = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (m_packet->stream_index == m_stream) avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
    }
}

namespace
{
// Owns everything decode_sound allocates, so each of its returns frees it.
struct SoundStream
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resample = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    ~SoundStream()
    {
        swr_free(&resample);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Appends one frame, converted, to out; a null f flushes what the resampler still holds. The room
// asked for is an upper bound, so out is grown first and then cut to the real count: with room for
// 1200 and 1152 converted, 2304 values stay. A failed conversion leaves out at its old length.
bool convert(SoundStream& s, const AVFrame* f, std::vector<std::int16_t>& out)
{
    const int in = f ? f->nb_samples : 0;
    const int room = swr_get_out_samples(s.resample, in);
    if (room <= 0) return true;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(room) * 2);
    std::uint8_t* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
    const int n = swr_convert(s.resample, &dst, room,
                              f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr, in);
    out.resize(at + static_cast<size_t>(std::max(n, 0)) * 2);
    return n >= 0;
}

// Empties the decoder after each packet, so that it can take the next one. Only a failed
// conversion gives false; a decoder that wants more data or has ended just stops the loop.
bool drain(SoundStream& s, std::vector<std::int16_t>& out)
{
    while (avcodec_receive_frame(s.codec, s.frame) == 0)
    {
        const bool ok = convert(s, s.frame, out);
        av_frame_unref(s.frame);
        if (!ok) return false;
    }
    return true;
}
} // namespace

bool decode_sound(const std::string& path, std::vector<std::int16_t>& stereo, std::string& error)
{
    stereo.clear();
    SoundStream s;
    const int stream = open_stream(path, AVMEDIA_TYPE_AUDIO, s.format, s.codec, error);
    if (stream == -1) return true;
    if (stream < 0 || !s.frame || !s.packet) return false;
    AVChannelLayout stereo_layout;
    av_channel_layout_default(&stereo_layout, 2);
    // The input side comes from the opened decoder, which knows the real sample format, rate and
    // channel layout.
    if (swr_alloc_set_opts2(&s.resample, &stereo_layout, AV_SAMPLE_FMT_S16, k_sound_rate,
                            &s.codec->ch_layout, s.codec->sample_fmt, s.codec->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(s.resample) < 0)
    {
        error = "cannot convert the sound of " + path;
        return false;
    }
    while (av_read_frame(s.format, s.packet) >= 0)
    {
        if (s.packet->stream_index == stream) avcodec_send_packet(s.codec, s.packet);
        av_packet_unref(s.packet);
        if (!drain(s, stereo)) return false;
    }
    // The order matters: the decoder's last frames must pass through the resampler before the
    // resampler itself is flushed, or the end of the track would be lost.
    avcodec_send_packet(s.codec, nullptr);
    if (!drain(s, stereo) || !convert(s, nullptr, stereo))
    {
        error = "cannot convert the sound of " + path;
        return false;
    }
    return true;
}
} // namespace mv
