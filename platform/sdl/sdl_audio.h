// The SDL2 sound device. This header does not include SDL.
#pragma once
#include "platform/audio/audio_device.h"

#include <memory>
#include <string>

namespace plat
{
// Null with the reason in `error` when no sound device opens (or no SDL).
std::unique_ptr<AudioDevice> make_sdl_audio_device(std::string& error);
} // namespace plat
