#include "platform/audio/audio_device.h"
#include "platform/core/backend.h"

namespace plat
{
namespace
{
// Never destroyed: the sound engine is a static object that closes sound
// output from its destructor, after statics made later are already gone.
std::unique_ptr<AudioDevice>& device()
{
    static auto* d = new std::unique_ptr<AudioDevice>;
    return *d;
}
} // namespace

std::vector<AudioDriverInfo> audio_drivers()
{
    Backend* b = backend();
    if (!b) return {};
    return {AudioDriverInfo{std::string("Primary sound output (") + b->name() + ")", b->name()}};
}

bool audio_open(std::string& error)
{
    if (device()) return true;
    Backend* b = backend();
    if (!b)
    {
        error = "no backend";
        return false;
    }
    device() = b->open_audio(error);
    return device() != nullptr;
}

bool audio_is_open()
{
    return device() != nullptr;
}

bool audio_set_format(const SoundFormat& format)
{
    return device() && device()->accepts(format);
}

bool audio_start()
{
    return device() && device()->start();
}

void audio_close()
{
    device().reset();
}

void audio_flip()
{
    if (device()) device()->on_flip();
}
} // namespace plat
