// A sound engine on the headless device in a directory of small samples.
#pragma once
#include "libraries/dxdraw/sound.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_file.h"
#include "platform/core/app.h"
#include "sound_lib/csndeng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sndtest
{
namespace fs = std::filesystem;

// Writes a mono 16-bit file in which every sample has the same value, so it is audible from the
// first frame to the last. Its size is 44 + 2 * frames bytes.
inline void write_wav(const std::string& name, int frames, int rate = 44100,
                      std::int16_t value = 8000)
{
    std::uint8_t header[44];
    plat::make_wav_header(header, rate, 1, 16, static_cast<std::uint32_t>(frames * 2));
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), 44);
    std::vector<std::int16_t> data(static_cast<size_t>(frames), value);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(frames * 2));
}

// Fields without a parameter, such as m_Preload, keep what the CSndType constructor gives them.
inline CSndType make_type(const char* name, const char* file, int range = 0, int doppler = 0,
                          int groups = 0, int local = 100)
{
    CSndType t;
    t.m_Name = name;
    t.m_Filename = file;
    t.m_Range = range;
    t.m_DopplerAmount = doppler;
    t.m_GroupMask = groups;
    t.m_LocalVolume = local;
    return t;
}

// Moves playback on by `frames` stereo frames and drops the mixed samples.
inline void mix(size_t frames)
{
    std::vector<std::int16_t> out(frames * 2);
    plat::mix_output(out.data(), frames);
}

// Listener at the origin facing +z, as the game sets it: the direction row
// holds the negated forward vector.
inline void face_plus_z(CSndEngine& e, float vz = 0)
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    // Only the speed along z can be set; it matters for Doppler.
    float v[3] = {0, 0, vz};
    e.SetListener(m, v);
}

class SoundLib : public testing::Test
{
  protected:
    void SetUp() override
    {
        plat::start_headless();
        m_old = fs::current_path();
        // The process id separates test processes that run at the same time.
        m_dir = fs::temp_directory_path() / ("rara_sndlib_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // Must come before the files are written, as they and the engine use relative names.
        fs::current_path(m_dir);
        write_wav("short.wav", 100);
        write_wav("long.wav", 44100);
        // Half the sample rate with half the frames: one second, like long.wav.
        write_wav("half.wav", 22050, 22050);
        write_wav("other.wav", 44100);
        write_wav("third.wav", 44100);
    }
    void TearDown() override
    {
        // Also runs after a test that has called Exit itself, so a repeated Exit has to be
        // harmless. It precedes the removal of the sample files.
        m_engine.Exit();
        fs::current_path(m_old);
        fs::remove_all(m_dir);
    }
    // Sound on with `slots` slots and the given types.
    void start(int slots, const std::vector<CSndType>& types, int sources = 50)
    {
        // A failed assertion leaves only this helper, not the test that called it. The type list
        // has room for 20.
        ASSERT_TRUE(m_engine.Init(sources, 20, slots, 0));
        for (const CSndType& t : types)
            m_engine.m_Types.Add(t);
    }
    CSndSource& source(int i) { return *m_engine.m_Sources.Get(i); }

    fs::path m_old, m_dir;
    CSndEngine m_engine;
};
} // namespace sndtest
