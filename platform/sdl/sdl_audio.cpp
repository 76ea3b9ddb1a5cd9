#include "platform/sdl/sdl_audio.h"

#ifdef PLAT_HAVE_SDL
#include <SDL.h>

namespace plat
{
namespace
{
// SDL calls this on its own thread. It only mixes: no logging, no exit, so
// that nothing the game does can be re-entered from the sound thread.
void audio_callback(void*, Uint8* stream, int len)
{
    mix_output(reinterpret_cast<std::int16_t*>(stream),
               static_cast<std::size_t>(len) / (MIX_CHANNELS * sizeof(std::int16_t)));
}

class SdlAudioDevice : public AudioDevice
{
  public:
    explicit SdlAudioDevice(SDL_AudioDeviceID id) : m_id(id) {}
    ~SdlAudioDevice() override
    {
        SDL_CloseAudioDevice(m_id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* name() const override { return "sdl"; }
    // The mixer converts every sample to the device's output, so every
    // primary format can be given.
    bool accepts(const SoundFormat&) const override { return true; }
    bool start() override
    {
        SDL_PauseAudioDevice(m_id, 0);
        return true;
    }

  private:
    SDL_AudioDeviceID m_id;
};
} // namespace

std::unique_ptr<AudioDevice> make_sdl_audio_device(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = MIX_CHANNELS;
    want.samples = 1024;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0)
    {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlAudioDevice>(id);
}
} // namespace plat

#else

namespace plat
{
std::unique_ptr<AudioDevice> make_sdl_audio_device(std::string& error)
{
    error = "built without SDL2";
    return nullptr;
}
} // namespace plat
#endif
