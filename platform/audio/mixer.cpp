#include "platform/audio/mixer.h"
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace plat
{
class SoundBuffer
{
  public:
    std::shared_ptr<std::vector<std::uint8_t>> data; // shared by duplicates
    SoundFormat format;
    std::uint32_t frames = 0;
    double position = 0; // in frames, with the fraction the resampling left
    bool playing = false;
    bool looping = false;
    long volume = 0;
    long pan = 0;
    std::uint32_t frequency = 0; // 0: the sample's own rate
    // The channel gains the last mixed frame had, and the ramp that takes
    // them to new ones: a volume or pan set between two mixes would
    // otherwise jump at once, a step in the wave that is heard as a tick.
    float gain_l = 0, gain_r = 0;
    float aim_l = 0, aim_r = 0;
    float ramp_l = 0, ramp_r = 0; // per output frame
    std::uint32_t ramp_left = 0;  // output frames until the aim is reached
    bool gains_known = false;     // false until the first mix of a play
};

namespace
{
struct MixerState
{
    std::mutex lock;
    std::vector<std::unique_ptr<SoundBuffer>> buffers;
    int master = MASTER_VOLUME_MAX;
    std::vector<float> accumulator;
    std::vector<SoundBuffer*> moving; // mix_advance's list, kept for its capacity
};

// Never destroyed: the sound thread may still pull while the program's
// statics are being torn down.
MixerState& state()
{
    static MixerState* s = new MixerState;
    return *s;
}

bool is_live(const MixerState& s, const SoundBuffer* b)
{
    return b && std::any_of(s.buffers.begin(), s.buffers.end(),
                            [b](const auto& p) { return p.get() == b; });
}

bool valid_format(const SoundFormat& f)
{
    return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate >= 1 &&
           f.rate <= 200000 && f.block_align == f.channels * f.bits / 8;
}

std::uint32_t playback_rate(const SoundBuffer& b)
{
    return b.frequency ? b.frequency : static_cast<std::uint32_t>(b.format.rate);
}

// One channel of one frame as a value of -32768..32767.
template <int Bits, int Channels>
float sample_at(const std::uint8_t* data, std::uint32_t frame, int channel)
{
    const std::uint8_t* p = data + static_cast<std::size_t>(frame) * (Channels * Bits / 8);
    if constexpr (Bits == 8)
        return (static_cast<float>(p[channel]) - 128.0f) * 256.0f;
    else
    {
        std::int16_t v;
        std::memcpy(&v, p + 2 * channel, 2);
        return static_cast<float>(v);
    }
}

// The value of one channel between two frames (linear resampling).
template <int Bits, int Channels>
float resampled(const std::uint8_t* data, std::uint32_t whole, std::uint32_t next, float frac,
                int channel)
{
    float v = sample_at<Bits, Channels>(data, whole, channel);
    if (frac != 0.0f) v += (sample_at<Bits, Channels>(data, next, channel) - v) * frac;
    return v;
}

// Adds `frames` output frames of one buffer into the accumulator and moves
// its position on; a silent buffer (both gains 0) only moves on, as a
// sound card plays it. The sample format is a template argument, so the
// loop does not ask it again for every sample.
template <int Bits, int Channels, bool Audible>
void mix_frames(SoundBuffer& b, float* acc, std::size_t frames, float gl, float gr, double step,
                float dl = 0.0f, float dr = 0.0f)
{
    const std::uint8_t* data = b.data->data();
    // The position and length in registers: the stores into the accumulator
    // could otherwise alias them, and the loop would reload both every frame.
    double position = b.position;
    const std::uint32_t length = b.frames;
    const double end = static_cast<double>(length);
    const bool looping = b.looping;
    for (std::size_t i = 0; i < frames; ++i)
    {
        if constexpr (Audible)
        {
            const auto whole = static_cast<std::uint32_t>(position);
            const float frac = static_cast<float>(position - whole);
            std::uint32_t next = whole + 1;
            if (next >= length) next = looping ? 0 : whole;
            // A mono sample goes to both sides.
            const float l = resampled<Bits, Channels>(data, whole, next, frac, 0);
            const float r =
                Channels == 1 ? l : resampled<Bits, Channels>(data, whole, next, frac, 1);
            acc[2 * i] += l * gl;
            acc[2 * i + 1] += r * gr;
            gl += dl;
            gr += dr;
        }
        position += step;
        if (position >= end)
        {
            if (looping)
                position = std::fmod(position, end);
            else
            {
                // A one-shot that reaches its end stops back at its start.
                b.playing = false;
                b.position = 0;
                return;
            }
        }
    }
    b.position = position;
}

template <int Bits, int Channels>
void mix_format(SoundBuffer& b, float* acc, std::size_t frames, double step)
{
    // First the frames of the ramp, the gains moving a little each frame.
    const std::size_t ramped = std::min<std::size_t>(frames, b.ramp_left);
    if (ramped > 0)
    {
        const bool was_playing = b.playing;
        mix_frames<Bits, Channels, true>(b, acc, ramped, b.gain_l, b.gain_r, step, b.ramp_l,
                                         b.ramp_r);
        b.ramp_left -= static_cast<std::uint32_t>(ramped);
        b.gain_l += b.ramp_l * static_cast<float>(ramped);
        b.gain_r += b.ramp_r * static_cast<float>(ramped);
        if (b.ramp_left == 0)
        {
            b.gain_l = b.aim_l;
            b.gain_r = b.aim_r;
        }
        // A one-shot that ended within the ramp mixes nothing more.
        if (was_playing && !b.playing) return;
    }
    if (ramped == frames) return;
    acc += 2 * ramped;
    frames -= ramped;
    if (b.gain_l == 0.0f && b.gain_r == 0.0f)
        mix_frames<Bits, Channels, false>(b, acc, frames, 0.0f, 0.0f, step);
    else
        mix_frames<Bits, Channels, true>(b, acc, frames, b.gain_l, b.gain_r, step);
}

// New gains take effect over this many output frames (about 6 ms): short
// enough that a volume change is there at once to the ear, long enough that
// the step it makes in the wave is no tick.
constexpr std::uint32_t k_gain_ramp_frames = 256;

void aim_gains(SoundBuffer& b, float gl, float gr)
{
    if (!b.gains_known)
    {
        // A play starts at its gains: there is no earlier wave to join.
        b.gain_l = b.aim_l = gl;
        b.gain_r = b.aim_r = gr;
        b.ramp_left = 0;
        b.gains_known = true;
        return;
    }
    if (gl == b.aim_l && gr == b.aim_r) return;
    b.aim_l = gl;
    b.aim_r = gr;
    b.ramp_l = (gl - b.gain_l) / k_gain_ramp_frames;
    b.ramp_r = (gr - b.gain_r) / k_gain_ramp_frames;
    b.ramp_left = k_gain_ramp_frames;
}

// Adds one buffer into the accumulator (with `acc` null only moves it on)
// and moves its position on.
void mix_buffer(SoundBuffer& b, float* acc, std::size_t frames, double master)
{
    if (b.frames == 0)
    {
        b.playing = b.looping = false;
        return;
    }
    const double step = static_cast<double>(playback_rate(b)) / MIX_RATE;
    if (!acc)
    {
        mix_frames<16, 1, false>(b, acc, frames, 0.0f, 0.0f, step);
        return;
    }
    double left = 0, right = 0;
    pan_gains(b.pan, left, right);
    const double gain = volume_gain(b.volume) * master;
    aim_gains(b, static_cast<float>(gain * left), static_cast<float>(gain * right));
    const bool stereo = b.format.channels == 2;
    if (b.format.bits == 8)
        (stereo ? mix_format<8, 2> : mix_format<8, 1>)(b, acc, frames, step);
    else
        (stereo ? mix_format<16, 2> : mix_format<16, 1>)(b, acc, frames, step);
}

// Moves up to k_lanes silent buffers on by `frames` output frames, exactly
// as mix_frames does one: the position of each is the same chain of
// additions, frame by frame, with the same wrap of a looping buffer and the
// same stop of a one-shot. One chain alone waits for each addition before
// the next; a few side by side keep the processor busy. A finished or
// missing lane moves by 0 towards an end it never reaches.
constexpr std::size_t k_lanes = 4;
void advance_together(SoundBuffer* const* group, std::size_t count, std::size_t frames)
{
    double position[k_lanes], step[k_lanes], end[k_lanes];
    bool active[k_lanes];
    for (std::size_t k = 0; k < k_lanes; ++k)
    {
        active[k] = k < count;
        position[k] = active[k] ? group[k]->position : 0;
        step[k] = active[k] ? static_cast<double>(playback_rate(*group[k])) / MIX_RATE : 0;
        end[k] = active[k] ? static_cast<double>(group[k]->frames) : HUGE_VAL;
    }
    std::size_t i = 0;
    while (i < frames)
    {
        // Frames in which no lane can reach its end take their additions
        // without the test. The room keeps two steps and a hundredth of a
        // frame to spare: the rounding of a block's additions to a position
        // below 2^28 frames stays under a thousandth.
        std::size_t run = frames - i;
        for (std::size_t k = 0; k < k_lanes; ++k)
        {
            if (step[k] <= 0) continue;
            const double room = (end[k] - position[k] - 0.01) / step[k] - 2;
            if (!(room >= static_cast<double>(run)))
                run = room > 0 ? static_cast<std::size_t>(room) : 0;
        }
        for (std::size_t j = 0; j < run; ++j)
            for (std::size_t k = 0; k < k_lanes; ++k)
                position[k] += step[k];
        i += run;
        if (i == frames) break;
        ++i;
        for (std::size_t k = 0; k < k_lanes; ++k)
        {
            position[k] += step[k];
            if (!(position[k] >= end[k])) continue;
            SoundBuffer& b = *group[k];
            if (b.looping)
            {
                position[k] = std::fmod(position[k], end[k]);
                continue;
            }
            // A one-shot that reaches its end stops back at its start.
            b.playing = false;
            b.position = 0;
            active[k] = false;
            position[k] = step[k] = 0;
            end[k] = HUGE_VAL;
        }
    }
    for (std::size_t k = 0; k < count; ++k)
        if (active[k]) group[k]->position = position[k];
}

template <typename F> SoundResult with_buffer(SoundBuffer* b, F&& f)
{
    MixerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!is_live(s, b)) return SoundResult::invalid_param;
    return f(*b);
}
} // namespace

double volume_gain(long volume)
{
    if (volume <= SOUND_VOLUME_MIN) return 0.0;
    return std::pow(10.0, static_cast<double>(std::min(volume, 0L)) / 2000.0);
}

void pan_gains(long pan, double& left, double& right)
{
    left = pan > 0 ? volume_gain(-pan) : 1.0;
    right = pan < 0 ? volume_gain(pan) : 1.0;
}

std::int16_t mix_sample(float sum)
{
    constexpr float full = 32767.0f, knee = 0.75f * full, room = full - knee;
    float a = std::fabs(sum) * MIX_HEADROOM;
    if (a > knee)
    {
        // Slope 1 at the knee, full scale only at infinity.
        const float over = (a - knee) / room;
        a = std::min(knee + room * over / (1.0f + over), full - 1.0f);
    }
    const auto v = static_cast<std::int16_t>(std::lround(a));
    return sum < 0 ? static_cast<std::int16_t>(-v) : v;
}

SoundResult sound_create(const SoundFormat& format, std::uint32_t bytes, SoundBuffer*& out)
{
    out = nullptr;
    // A partial frame at the end is kept but never played.
    if (!valid_format(format) || bytes < static_cast<std::uint32_t>(format.block_align) ||
        bytes > SOUND_BUFFER_MAX_BYTES)
        return SoundResult::invalid_param;
    auto b = std::make_unique<SoundBuffer>();
    try
    {
        b->data = std::make_shared<std::vector<std::uint8_t>>(bytes, format.bits == 8 ? 0x80 : 0);
    }
    catch (const std::bad_alloc&)
    {
        return SoundResult::out_of_memory;
    }
    b->format = format;
    b->frames = bytes / format.block_align;
    MixerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    out = b.get();
    s.buffers.push_back(std::move(b));
    return SoundResult::ok;
}

SoundResult sound_duplicate(SoundBuffer* original, SoundBuffer*& out)
{
    out = nullptr;
    MixerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!is_live(s, original)) return SoundResult::invalid_param;
    auto b = std::make_unique<SoundBuffer>(*original);
    b->position = 0;
    b->playing = b->looping = false;
    out = b.get();
    s.buffers.push_back(std::move(b));
    return SoundResult::ok;
}

SoundResult sound_release(SoundBuffer* buffer)
{
    MixerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = std::find_if(s.buffers.begin(), s.buffers.end(),
                           [buffer](const auto& p) { return p.get() == buffer; });
    if (it == s.buffers.end()) return SoundResult::invalid_param;
    s.buffers.erase(it);
    return SoundResult::ok;
}

SoundResult sound_write(SoundBuffer* buffer, std::uint32_t offset, const void* data,
                        std::uint32_t bytes)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           const std::size_t size = b.data->size();
                           if (offset > size || bytes > size - offset || (bytes && !data))
                               return SoundResult::invalid_param;
                           if (bytes) std::memcpy(b.data->data() + offset, data, bytes);
                           return SoundResult::ok;
                       });
}

SoundResult sound_play(SoundBuffer* buffer, bool loop)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           if (!b.playing) b.gains_known = false;
                           b.playing = true;
                           b.looping = loop;
                           return SoundResult::ok;
                       });
}

SoundResult sound_stop(SoundBuffer* buffer)
{
    return with_buffer(buffer,
                       [](SoundBuffer& b)
                       {
                           b.playing = b.looping = false;
                           return SoundResult::ok;
                       });
}

SoundResult sound_set_position(SoundBuffer* buffer, std::uint32_t byte)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           const std::uint32_t frame = byte / b.format.block_align;
                           if (frame >= b.frames) return SoundResult::invalid_param;
                           b.position = frame;
                           return SoundResult::ok;
                       });
}

SoundResult sound_get_position(SoundBuffer* buffer, std::uint32_t& byte)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           byte = static_cast<std::uint32_t>(b.position) * b.format.block_align;
                           return SoundResult::ok;
                       });
}

SoundResult sound_get_status(SoundBuffer* buffer, std::uint32_t& status)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           status = (b.playing ? SOUND_STATUS_PLAYING : 0) |
                                    (b.playing && b.looping ? SOUND_STATUS_LOOPING : 0);
                           return SoundResult::ok;
                       });
}

SoundResult sound_set_volume(SoundBuffer* buffer, long volume)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           if (volume < SOUND_VOLUME_MIN || volume > SOUND_VOLUME_MAX)
                               return SoundResult::invalid_param;
                           b.volume = volume;
                           return SoundResult::ok;
                       });
}

SoundResult sound_get_volume(SoundBuffer* buffer, long& volume)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           volume = b.volume;
                           return SoundResult::ok;
                       });
}

SoundResult sound_set_pan(SoundBuffer* buffer, long pan)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           if (pan < SOUND_PAN_LEFT || pan > SOUND_PAN_RIGHT)
                               return SoundResult::invalid_param;
                           b.pan = pan;
                           return SoundResult::ok;
                       });
}

SoundResult sound_get_pan(SoundBuffer* buffer, long& pan)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           pan = b.pan;
                           return SoundResult::ok;
                       });
}

SoundResult sound_set_frequency(SoundBuffer* buffer, std::uint32_t hz)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           if (hz != SOUND_FREQUENCY_ORIGINAL &&
                               (hz < SOUND_FREQUENCY_MIN || hz > SOUND_FREQUENCY_MAX))
                               return SoundResult::invalid_param;
                           b.frequency = hz;
                           return SoundResult::ok;
                       });
}

SoundResult sound_get_frequency(SoundBuffer* buffer, std::uint32_t& hz)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           hz = playback_rate(b);
                           return SoundResult::ok;
                       });
}

SoundResult sound_get_format(SoundBuffer* buffer, SoundFormat& format)
{
    return with_buffer(buffer,
                       [&](SoundBuffer& b)
                       {
                           format = b.format;
                           return SoundResult::ok;
                       });
}

void set_master_volume(int value)
{
    // A device that mixes by the clock (headless) first mixes the time that
    // passed at the old gain, so a pause that lowers the line is silent in
    // what it wrote, as it is on a sound card.
    audio_flip();
    MixerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.master = std::clamp(value, 0, MASTER_VOLUME_MAX);
}

int master_volume()
{
    MixerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.master;
}

void mix_output(std::int16_t* out, std::size_t frames)
{
    MixerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.accumulator.assign(frames * MIX_CHANNELS, 0.0f);
    const double master = static_cast<double>(s.master) / MASTER_VOLUME_MAX;
    for (auto& b : s.buffers)
        if (b->playing) mix_buffer(*b, s.accumulator.data(), frames, master);
    for (std::size_t i = 0; i < frames * MIX_CHANNELS; ++i)
        out[i] = mix_sample(s.accumulator[i]);
}

void mix_advance(std::size_t frames)
{
    MixerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.moving.clear();
    for (auto& b : s.buffers)
    {
        if (!b->playing) continue;
        if (b->frames == 0)
            b->playing = b->looping = false;
        else
            s.moving.push_back(b.get());
    }
    // Each buffer moves on by itself; only the processor sees them together.
    for (std::size_t i = 0; i < s.moving.size(); i += k_lanes)
        advance_together(&s.moving[i], std::min(k_lanes, s.moving.size() - i), frames);
}

int sound_buffer_count()
{
    MixerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<int>(s.buffers.size());
}
} // namespace plat
