#include "platform/core/backend.h"
#include "platform/audio/audio_device.h"
#include "platform/core/msg.h"
#include "platform/core/options.h"

#include <algorithm>

namespace plat
{
namespace
{
std::unique_ptr<Backend> g_backend;
std::uint64_t g_flips = 0;
} // namespace

std::unique_ptr<AudioDevice> Backend::open_audio(std::string& error)
{
    return make_headless_audio_device(error);
}

Backend* backend()
{
    return g_backend.get();
}

void set_backend(std::unique_ptr<Backend> b)
{
    g_backend = std::move(b);
}

bool picture_wanted()
{
    const Backend* b = backend();
    return !b || b->picture_wanted();
}

std::uint64_t flip_count()
{
    return g_flips;
}

void present_frame(const FrameView& frame)
{
    if (Backend* b = backend())
    {
        // Headless, the vertical blank is the virtual clock's frame step: the
        // game's time moves by it at every flip, paced or not. --no-vsync
        // only lifts the real-time pacing of a desktop.
        if (!options().no_vsync || options().headless) b->wait_vblank();
        b->present(frame);
    }
    audio_flip();
    ++g_flips;
    // --frames 0 closes at the first flip, as there is none before it.
    const long limit = options().frames;
    if (limit >= 0 && g_flips == std::max<std::uint64_t>(static_cast<std::uint64_t>(limit), 1))
    {
        // The game shuts down in its normal order, as on the window's close button.
        if (main_window())
            post_message(main_window(), WM_CLOSE, 0, 0);
        else
            post_quit_message(0);
    }
}
} // namespace plat
