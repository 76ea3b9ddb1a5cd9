// The sound output device that pulls the mixer's output: the SDL audio device
// on a desktop, the headless device (mixing by virtual time at each flip) in
// tests. The backend makes it; at most one is open at a time.
#pragma once
#include "platform/audio/mixer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat
{
class AudioDevice
{
  public:
    virtual ~AudioDevice() = default;
    virtual const char* name() const = 0;
    // Whether the device can give this output format (the primary format).
    virtual bool accepts(const SoundFormat& format) const = 0;
    // Starts pulling the mixer's output.
    virtual bool start() = 0;
    // Called at each flip (the headless device mixes the time that passed).
    virtual void on_flip() {}
};

struct AudioDriverInfo
{
    std::string description;
    std::string module;
};

// The drivers the current backend offers (one at most).
std::vector<AudioDriverInfo> audio_drivers();
// Opens the backend's device; false with the reason in `error` when none.
bool audio_open(std::string& error);
bool audio_is_open();
// The primary format; false when the device refuses it.
bool audio_set_format(const SoundFormat& format);
bool audio_start();
void audio_close();
// The flip hook of the platform layer.
void audio_flip();

// The headless device. Tests can take the device away or make it refuse
// formats, as sound cards without a device or without 16-bit output do.
struct HeadlessAudioConfig
{
    bool present = true;
    std::function<bool(const SoundFormat&)> accepts; // empty: every format
};
HeadlessAudioConfig& headless_audio_config();
std::unique_ptr<AudioDevice> make_headless_audio_device(std::string& error);
} // namespace plat
