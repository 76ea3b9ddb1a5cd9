/*
 * Builds the intro movie in memory and hands the finished bytes to write_file in one go.
 * encode_movie sets up a muxer and two encoders held in one Movie, then alternates between drawing
 * a picture and catching the sound up to it. Both kinds of frame pass through encode, which moves
 * finished packets to the muxer. The order is fixed: encoders open before the header, both are
 * drained before the trailer, and the trailer precedes closing the memory buffer.
 */
#include "tools/mkdemo/mk_movie.h"
#include "tools/mkdemo/mk_canvas.h"
#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mkdemo
{
namespace
{
struct Encoder
{
    const AVCodec* codec = nullptr;
    AVCodecContext* ctx = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&ctx); }
};

struct Movie
{
    AVFormatContext* fmt = nullptr;
    Encoder video, audio;
    AVFrame* frame = nullptr;
    AVPacket* packet = av_packet_alloc();
    // Cleans up after success and early failure alike. A dynamic buffer still attached to pb must
    // be closed here, since freeing the format context does not release it. The encoders' own
    // destructors run after this body.
    ~Movie()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (fmt && fmt->pb)
        {
            std::uint8_t* buf = nullptr;
            avio_close_dyn_buf(fmt->pb, &buf);
            av_free(buf);
            fmt->pb = nullptr;
        }
        avformat_free_context(fmt);
    }
};

bool fail(const char* what)
{
    std::fprintf(stderr, "mkdemo: intro.mpg: %s\n", what);
    return false;
}

bool open_encoder(Movie& m, Encoder& e, AVCodecID id)
{
    e.codec = avcodec_find_encoder(id);
    if (!e.codec) return fail("the encoder is missing from libavcodec");
    e.ctx = avcodec_alloc_context3(e.codec);
    e.stream = avformat_new_stream(m.fmt, nullptr);
    if (!e.ctx || !e.stream) return fail("out of memory");
    // Bit-exact mode and a single thread keep the output from varying with the machine's core
    // count.
    e.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    e.ctx->thread_count = 1;
    if (id == AV_CODEC_ID_MPEG1VIDEO)
    {
        e.ctx->width = k_movie_width;
        e.ctx->height = k_movie_height;
        e.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        e.ctx->time_base = AVRational{1, k_movie_fps};
        e.ctx->framerate = AVRational{k_movie_fps, 1};
        e.ctx->gop_size = 12;
        // Without B-frames pictures leave the encoder in display order.
        e.ctx->max_b_frames = 0;
        e.ctx->bit_rate = 1200000;
    }
    else
    {
        e.ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        e.ctx->sample_rate = k_movie_rate;
        av_channel_layout_default(&e.ctx->ch_layout, 2);
        e.ctx->bit_rate = 192000;
        e.ctx->time_base = AVRational{1, k_movie_rate};
    }
    // This flag has to be set before avcodec_open2, which reads it when deciding where the headers
    // go.
    if (m.fmt->oformat->flags & AVFMT_GLOBALHEADER) e.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.ctx, e.codec, nullptr) < 0 ||
        avcodec_parameters_from_context(e.stream->codecpar, e.ctx) < 0)
        return fail("cannot open an encoder");
    // Only a request: the muxer may replace it when the header is written, which is why encode
    // rescales each packet.
    e.stream->time_base = e.ctx->time_base;
    return true;
}

// Sends one frame (null: the end) and writes every packet it gives.
bool encode(Movie& m, Encoder& e, AVFrame* f)
{
    if (avcodec_send_frame(e.ctx, f) < 0) return fail("encoding failed");
    for (;;)
    {
        const int r = avcodec_receive_packet(e.ctx, m.packet);
        // EAGAIN means the encoder wants another frame, EOF that it is fully drained after a null
        // frame; both are normal ends.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return fail("encoding failed");
        // Encoder ticks become stream ticks: picture 1 at 1/25 s is 3600 in a 90 kHz time base.
        av_packet_rescale_ts(m.packet, e.ctx->time_base, e.stream->time_base);
        m.packet->stream_index = e.stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the next pass can
        // reuse it.
        if (av_interleaved_write_frame(m.fmt, m.packet) < 0) return fail("writing a packet failed");
    }
}

void picture(Canvas& c, int n)
{
    if (n < k_movie_title_frames)
    {
        c.rect(0, 0, c.w, c.h, 0x0B1F4B);
        c.centred_text("DejaVuSans-Bold.ttf", 56, "ZARVEX", 70, 0xFFD21F);
        c.centred_text("DejaVuSans.ttf", 16, "the country route to Oxford", 150, 0xFFFFFF);
    }
    else
        road_scene(c, n - k_movie_title_frames);
}

// BT.601 studio range, chroma averaged over each 2 x 2 block.
bool video_frame(Movie& m, int n)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = k_movie_width;
    f->height = k_movie_height;
    if (av_frame_get_buffer(f, 0) < 0)
    {
        av_frame_free(&f);
        return fail("out of memory");
    }
    Canvas c(k_movie_width, k_movie_height, 0);
    picture(c, n);
    // Pixels are packed as 0xRRGGBB, and s is the shift that selects a channel.
    auto rgb = [&](int x, int y, int s)
    { return static_cast<int>((c.px[y * c.w + x] >> s) & 0xFF); };
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
        {
            // White sums to 220 * 255 = 56100, giving 16 + 219 = 235; black gives 16.
            const int r = rgb(x, y, 16), g = rgb(x, y, 8), b = rgb(x, y, 0);
            f->data[0][y * f->linesize[0] + x] =
                static_cast<std::uint8_t>(16 + (66 * r + 129 * g + 25 * b + 128) / 256);
        }
    for (int y = 0; y < c.h / 2; ++y)
        for (int x = 0; x < c.w / 2; ++x)
        {
            int r = 0, g = 0, b = 0;
            // k walks the block as (0,0), (1,0), (0,1), (1,1), so width and height must be even.
            for (int k = 0; k < 4; ++k)
            {
                r += rgb(2 * x + (k & 1), 2 * y + k / 2, 16);
                g += rgb(2 * x + (k & 1), 2 * y + k / 2, 8);
                b += rgb(2 * x + (k & 1), 2 * y + k / 2, 0);
            }
            r /= 4, g /= 4, b /= 4;
            f->data[1][y * f->linesize[1] + x] =
                static_cast<std::uint8_t>(128 + (-38 * r - 74 * g + 112 * b + 128) / 256);
            f->data[2][y * f->linesize[2] + x] =
                static_cast<std::uint8_t>(128 + (112 * r - 94 * g - 18 * b + 128) / 256);
        }
    f->pts = n;
    const bool ok = encode(m, m.video, f);
    av_frame_free(&f);
    return ok;
}

// A 440 Hz tone over the whole movie, faded in and out, padded with silence
// to whole MP2 frames.
// Sound is written up to `until` samples as the pictures go, so that the
// stream interleaves them.
bool audio_frames(Movie& m, int& start, int until)
{
    // 100 * 44100 / 25 = 176400 samples, with a fade of 4410 at each end. The last MP2 frame
    // starts at 176256, so it holds 144 samples of tone and 1008 of silence.
    const int total = k_movie_frames * k_movie_rate / k_movie_fps;
    const int fade = k_movie_rate / 10;
    // start belongs to the caller and carries over between calls. Whole frames may overshoot
    // until: the first call asks for 1764 and leaves start at 2304.
    for (; start < std::min(until, total); start += k_movie_mp2_frame)
    {
        AVFrame* f = av_frame_alloc();
        f->format = AV_SAMPLE_FMT_S16;
        f->sample_rate = k_movie_rate;
        f->nb_samples = k_movie_mp2_frame;
        av_channel_layout_default(&f->ch_layout, 2);
        if (av_frame_get_buffer(f, 0) < 0)
        {
            av_frame_free(&f);
            return fail("out of memory");
        }
        auto* s = reinterpret_cast<std::int16_t*>(f->data[0]);
        for (int i = 0; i < k_movie_mp2_frame; ++i)
        {
            const int n = start + i;
            double v = 0;
            if (n < total)
            {
                // The smallest term wins: sample 2205 is halfway up the fade, at 0.5.
                const double env = std::min({1.0, double(n) / fade, double(total - n) / fade});
                v = 0.4 * env * std::sin(2 * M_PI * k_movie_tone_hz * n / k_movie_rate);
            }
            s[2 * i] = s[2 * i + 1] = static_cast<std::int16_t>(std::lround(v * 32767));
        }
        // The audio time base is one sample, so the sample index is the timestamp.
        f->pts = start;
        const bool ok = encode(m, m.audio, f);
        av_frame_free(&f);
        if (!ok) return false;
    }
    return true;
}

bool encode_movie(std::string& bytes)
{
    // The muxer's advice on buffer sizes for disc formats is not for us.
    av_log_set_level(AV_LOG_ERROR);
    Movie m;
    if (avformat_alloc_output_context2(&m.fmt, nullptr, "mpeg", nullptr) < 0 || !m.fmt)
        return fail("libavformat has no MPEG-1 system stream muxer");
    m.fmt->flags |= AVFMT_FLAG_BITEXACT;
    if (!open_encoder(m, m.video, AV_CODEC_ID_MPEG1VIDEO) ||
        !open_encoder(m, m.audio, AV_CODEC_ID_MP2))
        return false;
    if (avio_open_dyn_buf(&m.fmt->pb) < 0 || avformat_write_header(m.fmt, nullptr) < 0)
        return fail("cannot start the stream");
    int sound = 0;
    for (int n = 0; n < k_movie_frames; ++n)
        if (!video_frame(m, n) || !audio_frames(m, sound, (n + 1) * k_movie_rate / k_movie_fps))
            return false;
    // A null frame drains what each encoder still holds.
    if (!encode(m, m.video, nullptr) || !encode(m, m.audio, nullptr)) return false;
    if (av_write_trailer(m.fmt) < 0) return fail("cannot end the stream");
    std::uint8_t* buf = nullptr;
    const int size = avio_close_dyn_buf(m.fmt->pb, &buf);
    // The buffer is now ours, and clearing pb stops ~Movie from closing it again.
    m.fmt->pb = nullptr;
    bytes.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(std::max(size, 0)));
    av_free(buf);
    return size > 0;
}
} // namespace

bool write_intro_movie(const std::string& dir)
{
    std::string bytes;
    return encode_movie(bytes) && write_file(dir, "intro.mpg", bytes);
}
} // namespace mkdemo
