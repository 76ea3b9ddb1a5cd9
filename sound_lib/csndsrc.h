// A sound source: one playable instance of a sound type with its own volume,
// pitch and pan, placed in 3D against the engine's listener by the library's
// own distance, pan and Doppler arithmetic.
#pragma once
#include "sound_lib/csndtype.h"

class CSndEngine;

class CSndSource
{
  public:
    CSndSource() = default;
    CSndSource(CSndEngine* engine, const CSndType& type, int id);
    // A copy refers to the same slot and id: stopping it stops the sound.
    CSndSource(const CSndSource&) = default;
    CSndSource& operator=(const CSndSource&) = default;
    ~CSndSource();

    void Create(CSndEngine* engine, const CSndType& type, int id);
    // Plays unless it plays already; non-zero while playing.
    int Start(int loop);
    // Non-zero when a playing sound was stopped.
    int Stop();
    int IsPlaying();
    void SetVolume(int volume); // 0..100
    void SetPitch(int pitch);   // percent of the sample's own frequency added to it
    void SetPan(int pan);       // -10000..10000
    // Position and velocity in the listener's units; non-zero while playing.
    int Update3D(float x, float y, float z, float vx, float vy, float vz, int loop);
    void Dump();

    // The arithmetic, 32-bit integers truncated toward zero.
    int GetEffectiveVolume();
    static int VolumeToAttenuation(int volume);

    CSndType m_Type;
    int m_SndBuffer = -1;
    int m_OrigFrequency = -1;
    int m_ID = -1;
    int m_Created = 0;
    int m_Volume = 100;
    int m_Pitch = 0;
    int m_Pan = 0;
    int m_PremasterVolume = 100;
    CSndEngine* m_pEngine = nullptr;

  private:
    void Play(int loop);
    void ApplyVolume();
    int SlotStatusPlaying();
};
