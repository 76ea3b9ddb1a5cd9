#include "launcher/mv_player.h"
#include "launcher/mv_decode.h"

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/msg.h"
#include "platform/core/options.h"

#include <cstdio>
#include <unistd.h>

namespace mv
{
namespace
{
bool g_closed = false;

plat::LRESULT movie_window_proc(plat::HWND hwnd, std::uint32_t message, plat::WPARAM w,
                                plat::LPARAM l)
{
    if (message == plat::WM_CLOSE)
    {
        g_closed = true;
        return 0;
    }
    return plat::def_window_proc(hwnd, message, w, l);
}

// The pipe stays open until the player ends, so that its end tells the
// launcher that the movie window has gone.
void report(int& fd, bool ok)
{
    if (fd < 0) return;
    const char c = ok ? '1' : '0';
    [[maybe_unused]] const ssize_t n = write(fd, &c, 1);
    fd = -1;
}

// The sound track in one buffer of the mixer, played once. A desktop without
// a sound device shows the movie silently.
plat::SoundBuffer* start_sound(const std::vector<std::int16_t>& stereo)
{
    std::string error;
    if (stereo.empty() || !plat::audio_open(error)) return nullptr;
    const plat::SoundFormat format{2, k_sound_rate, 16, 4};
    plat::audio_set_format(format);
    plat::audio_start();
    plat::SoundBuffer* b = nullptr;
    const auto bytes = static_cast<std::uint32_t>(stereo.size() * sizeof(std::int16_t));
    if (plat::sound_create(format, bytes, b) != plat::SoundResult::ok) return nullptr;
    plat::sound_write(b, 0, stereo.data(), bytes);
    plat::sound_play(b, false);
    return b;
}

bool sound_playing(plat::SoundBuffer* b)
{
    std::uint32_t status = 0;
    return b && plat::sound_get_status(b, status) == plat::SoundResult::ok &&
           (status & plat::SOUND_STATUS_PLAYING);
}

void pump()
{
    plat::Msg m;
    while (plat::peek_message(m, true))
        plat::dispatch_message(m);
}
} // namespace

bool play_movie(const std::string& path, int ready_fd, PlayResult& result)
{
    result = PlayResult{};
    c_movie_decoder movie;
    std::vector<std::int16_t> sound;
    std::string error;
    if (!movie.open(path, error) || !decode_sound(path, sound, error))
    {
        std::fprintf(stderr, "q8xmovie: %s\n", error.c_str());
        report(ready_fd, false);
        return false;
    }
    result.samples = static_cast<long>(sound.size() / 2);
    plat::options().windowed = true;
    g_closed = false;
    const plat::HWND window =
        plat::create_window(k_movie_title, movie_window_proc, movie.width(), movie.height());
    plat::SoundBuffer* track = start_sound(sound);
    report(ready_fd, true);

    const bool headless = !plat::backend() || !plat::backend()->has_display();
    Picture shown, next;
    bool more = movie.next_picture(next);
    const double start = plat::now_ms();
    bool shown_last = false;
    while (!g_closed)
    {
        pump();
        const double t = (plat::now_ms() - start) / 1000.0;
        while (more && next.seconds <= t)
        {
            shown = std::move(next);
            ++result.pictures;
            more = movie.next_picture(next);
        }
        result.ended = !more && !sound_playing(track);
        if (result.ended && headless) break;
        if (result.ended && shown_last)
        {
            // Nothing moves any more: the window keeps the last picture (the
            // backend shows it again when the window is uncovered), and the
            // player only waits for the window's events, such as its close.
            plat::wait_message();
            continue;
        }
        shown_last = result.ended;
        if (!shown.pixels.empty())
            plat::present_frame(plat::FrameView{shown.pixels.data(), movie.width(), movie.height(),
                                                movie.width() * 4, plat::PixelLayout::XRGB8888,
                                                nullptr});
        else
            plat::sleep_ms(5);
    }
    if (track) plat::sound_release(track);
    plat::audio_close();
    plat::destroy_window(window);
    return true;
}
} // namespace mv
