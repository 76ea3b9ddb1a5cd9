// The software mixer behind the game's sound buffers. Each buffer holds one
// whole sample (PCM 8-bit unsigned or 16-bit signed, mono or stereo, any
// rate) and plays it with its own position, volume, pan and frequency into
// one 44100 Hz 16-bit stereo output. Both backends pull that output through
// mix_output; every call here takes the same lock as the mixing does.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat
{
constexpr int MIX_RATE = 44100;
constexpr int MIX_CHANNELS = 2;

struct SoundFormat
{
    int channels = 1;
    int rate = 22050;
    int bits = 16;
    int block_align = 2; // bytes per frame
};

// The answers of a buffer call, in the terms the game's sound layer reports.
enum class SoundResult
{
    ok,
    invalid_param,
    out_of_memory,
    bad_format,
    no_driver,
    invalid_call,
    unsupported,
    no_aggregation,
    allocated,
    priority_level_needed,
    uninitialised,
};

// Status bits as a buffer reports them.
constexpr std::uint32_t SOUND_STATUS_PLAYING = 0x1;
constexpr std::uint32_t SOUND_STATUS_LOOPING = 0x4;

// Volume in hundredths of a decibel; pan from full left to full right.
constexpr long SOUND_VOLUME_MIN = -10000; // silent
constexpr long SOUND_VOLUME_MAX = 0;
constexpr long SOUND_PAN_LEFT = -10000;
constexpr long SOUND_PAN_RIGHT = 10000;
constexpr std::uint32_t SOUND_FREQUENCY_MIN = 100;
constexpr std::uint32_t SOUND_FREQUENCY_MAX = 100000;
constexpr std::uint32_t SOUND_FREQUENCY_ORIGINAL = 0;

class SoundBuffer; // owned by the mixer; valid until released

// The largest buffer a sound card took.
constexpr std::uint32_t SOUND_BUFFER_MAX_BYTES = 0x0FFFFFFF;

// A silent, stopped buffer of `bytes` bytes (at least one frame).
SoundResult sound_create(const SoundFormat& format, std::uint32_t bytes, SoundBuffer*& out);
// A new buffer on the same sample data with its own position, status and
// settings (copied from the original, stopped at position 0).
SoundResult sound_duplicate(SoundBuffer* original, SoundBuffer*& out);
SoundResult sound_release(SoundBuffer* buffer);
// Copies sample bytes in at `offset` (the lock/unlock of a static buffer).
SoundResult sound_write(SoundBuffer* buffer, std::uint32_t offset, const void* data,
                        std::uint32_t bytes);

// Plays from the current position; the status says playing from this call on.
SoundResult sound_play(SoundBuffer* buffer, bool loop);
// Stops and keeps the position.
SoundResult sound_stop(SoundBuffer* buffer);
SoundResult sound_set_position(SoundBuffer* buffer, std::uint32_t byte);
SoundResult sound_get_position(SoundBuffer* buffer, std::uint32_t& byte);
SoundResult sound_get_status(SoundBuffer* buffer, std::uint32_t& status);

// -10000..0; gain 10^(v/2000), -10000 is silence.
SoundResult sound_set_volume(SoundBuffer* buffer, long volume);
SoundResult sound_get_volume(SoundBuffer* buffer, long& volume);
// -10000..10000; lowers the opposite channel only.
SoundResult sound_set_pan(SoundBuffer* buffer, long pan);
SoundResult sound_get_pan(SoundBuffer* buffer, long& pan);
// 100..100000 Hz, or 0 for the sample's own rate.
SoundResult sound_set_frequency(SoundBuffer* buffer, std::uint32_t hz);
// The playback rate in Hz (the sample's own rate after 0 was set).
SoundResult sound_get_frequency(SoundBuffer* buffer, std::uint32_t& hz);
SoundResult sound_get_format(SoundBuffer* buffer, SoundFormat& format);

// The master gain that stands in for the sound card's speaker line.
constexpr int MASTER_VOLUME_MAX = 65535;
void set_master_volume(int value); // 0..65535, linear
int master_volume();

// Mixes `frames` stereo frames (interleaved left, right) and moves every
// playing buffer on by that much time.
void mix_output(std::int16_t* out, std::size_t frames);
// Moves every playing buffer on exactly as mix_output does, without mixing:
// for a device whose output nobody hears or keeps.
void mix_advance(std::size_t frames);

// Number of live buffers (tests and leak checks).
int sound_buffer_count();

// The gain laws, exposed for the tests.
double volume_gain(long volume);
void pan_gains(long pan, double& left, double& right);

// The sum of the playing buffers is scaled by this before it becomes output.
// Each buffer may reach full scale by itself, and a race plays a dozen at
// once: without room above one of them, their sum is cut flat at full scale.
// One factor for the whole sum keeps every buffer's level against the others.
constexpr float MIX_HEADROOM = 0.5f;
// One output sample of a channel's sum: linear (times MIX_HEADROOM) up to
// three quarters of full scale, above that bent smoothly towards full scale
// without reaching it, so a louder sum than the headroom holds is not cut flat.
std::int16_t mix_sample(float sum);
} // namespace plat
