// The headless sound device: nothing is heard, but the mixer runs by the
// virtual clock, so positions advance and one-shots end as they would with a
// sound card, and --audio-out keeps what was mixed.
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_file.h"
#include "platform/core/clock.h"
#include "platform/core/options.h"

#include <cmath>
#include <cstdio>

namespace plat
{
namespace
{
class HeadlessAudioDevice : public AudioDevice
{
  public:
    const char* name() const override { return "headless"; }

    bool accepts(const SoundFormat& format) const override
    {
        const auto& test = headless_audio_config().accepts;
        return !test || test(format);
    }

    bool start() override
    {
        if (m_started) return true;
        m_started = true;
        m_start_ms = now_ms();
        const std::string& path = options().audio_out;
        if (!path.empty() && !m_wav.open(path, MIX_RATE, MIX_CHANNELS))
            std::fprintf(stderr, "cannot write the audio file '%s'\n", path.c_str());
        return true;
    }

    void on_flip() override
    {
        if (!m_started) return;
        const auto target =
            static_cast<std::uint64_t>(std::llround((now_ms() - m_start_ms) * MIX_RATE / 1000.0));
        while (m_mixed < target)
        {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(target - m_mixed, k_block_frames));
            // Without a sound file nothing keeps the mix: the buffers only
            // move on, so positions and the ends of one-shots stay the same.
            if (m_wav.is_open())
            {
                mix_output(m_block, n);
                m_wav.append(m_block, n);
            }
            else
                mix_advance(n);
            m_mixed += n;
        }
    }

  private:
    static constexpr std::size_t k_block_frames = 2048;
    bool m_started = false;
    double m_start_ms = 0;
    std::uint64_t m_mixed = 0;
    std::int16_t m_block[k_block_frames * MIX_CHANNELS] = {};
    WavWriter m_wav;
};
} // namespace

HeadlessAudioConfig& headless_audio_config()
{
    static HeadlessAudioConfig c;
    return c;
}

std::unique_ptr<AudioDevice> make_headless_audio_device(std::string& error)
{
    if (!headless_audio_config().present)
    {
        error = "no sound device";
        return nullptr;
    }
    return std::make_unique<HeadlessAudioDevice>();
}
} // namespace plat
