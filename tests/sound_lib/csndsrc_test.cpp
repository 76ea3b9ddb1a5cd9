#include "sound_fixture.h"

#include <cmath>
#include <limits>

using namespace sndtest;

namespace
{
long slot_volume(int slot)
{
    long v = 0;
    plat::sound_get_volume(xvga_sound[slot].buffer, v);
    return v;
}
long slot_pan(int slot)
{
    long v = 0;
    plat::sound_get_pan(xvga_sound[slot].buffer, v);
    return v;
}
} // namespace

TEST_F(SoundLib, VolumeArithmetic)
{
    start(4, {make_type("LOUD", "long.wav")});
    struct Case
    {
        int volume, local, premaster, master;
        int effective, attenuation;
    } cases[] = {
        {50, 50, 100, 100, 25, -3025},   {0, 100, 100, 100, 0, -4000},
        {100, 100, 100, 100, 100, -100}, {99, 99, 99, 100, 97, -217},
        {1, 100, 100, 100, 1, -3961},    {100, 100, 100, 50, 50, -2050},
    };
    CSndSource s(&m_engine, make_type("T", "long.wav"), 7);
    for (const Case& c : cases)
    {
        s.m_Volume = c.volume;
        s.m_Type.m_LocalVolume = c.local;
        s.m_PremasterVolume = c.premaster;
        m_engine.m_MasterVolume = c.master;
        EXPECT_EQ(s.GetEffectiveVolume(), c.effective) << c.volume << " " << c.local;
        EXPECT_EQ(CSndSource::VolumeToAttenuation(c.effective), c.attenuation) << c.effective;
    }
    m_engine.m_MasterVolume = 100;

    // Applied to the slot when it plays.
    const int id = m_engine.m_Sources.Add(make_type("T", "long.wav", 0, 0, 0, 50));
    ASSERT_TRUE(source(id).Start(1));
    source(id).SetVolume(50);
    EXPECT_EQ(slot_volume(source(id).m_SndBuffer), -3025);
}

TEST_F(SoundLib, PitchIsAPercentOfTheSamplesOwnFrequency)
{
    start(4, {make_type("HALF", "half.wav")});
    CSndSource& s = source(m_engine.m_Sources.AddByName("half"));
    s.SetPitch(50); // stored while not playing, applied at the start
    ASSERT_TRUE(s.Start(1));
    EXPECT_EQ(s.m_OrigFrequency, 22050);
    struct Case
    {
        int pitch, hz;
    } cases[] = {{50, 33075},  {0, 22050},    {-100, 100},
                 {-50, 11025}, {400, 100000}, {std::numeric_limits<int>::max(), 100000},
                 {-33, 14774}};
    for (const Case& c : cases)
    {
        s.SetPitch(c.pitch);
        EXPECT_EQ(get_sound_frequency(s.m_SndBuffer), c.hz) << c.pitch;
    }
}

TEST_F(SoundLib, Update3DAgainstTheListener)
{
    start(8, {make_type("CAR", "long.wav", 100, 100), make_type("NONE", "long.wav", 0)});
    face_plus_z(m_engine);
    CSndSource& s = source(m_engine.m_Sources.AddByIndex(0));
    struct Case
    {
        float x, y, z;
        int playing, volume, pan;
    } cases[] = {
        {0, 0, 0, 1, 100, 100},     // at the listener: full and centred
        {5, 0, 0, 1, 95, 10000},    // on the right
        {-5, 0, 0, 1, 95, -10000},  // on the left
        {0, 0, 20, 1, 80, 100},     // straight ahead
        {0, 0, -30.5f, 1, 70, 100}, // behind: as loud as in front
        {99.9f, 0, 0, 1, 1, 10000}, // just inside the range
        {100, 0, 0, 0, -1, -1},     // at the range: stopped
        {NAN, 0, 0, 0, -1, -1},     // no position: stopped
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(s.Update3D(c.x, c.y, c.z, 0, 0, 0, 1), c.playing) << c.x << "," << c.z;
        EXPECT_EQ(s.IsPlaying(), c.playing);
        if (!c.playing) continue;
        EXPECT_EQ(s.m_Volume, c.volume) << c.x << "," << c.z;
        EXPECT_EQ(s.m_Pan, c.pan) << c.x << "," << c.z;
        EXPECT_EQ(slot_pan(s.m_SndBuffer), c.pan);
    }
    // Between the centre and a side: 10^(2 + 2b) with b = sin 30 degrees.
    s.Update3D(10 * std::sin(0.5235988f), 0, 10 * std::cos(0.5235988f), 0, 0, 0, 1);
    EXPECT_NEAR(s.m_Pan, 1000, 2);

    CSndSource& none = source(m_engine.m_Sources.AddByIndex(1));
    EXPECT_EQ(none.Update3D(0, 0, 0, 0, 0, 0, 1), 0); // range 0 is never heard
}

TEST_F(SoundLib, DopplerFollowsTheClosingSpeed)
{
    start(8, {make_type("CAR", "long.wav", 1000, 100), make_type("HALFCAR", "long.wav", 1000, 50),
              make_type("FLAT", "long.wav", 1000, 0)});
    face_plus_z(m_engine);
    CSndSource& s = source(m_engine.m_Sources.AddByIndex(0));
    struct Case
    {
        float vz, listener_vz;
        int pitch;
    } cases[] = {
        {-34, 0, 10},                         // coming closer at 34 units a second
        {34, 0, -10},                         // going away
        {0, 34, 10},                          // the listener drives towards it
        {-3.39f, 0, 0}, {-1e30f, 0, 1000000}, // absurd speeds are clamped, never converted raw
        {NAN, 0, 0},
    };
    for (const Case& c : cases)
    {
        face_plus_z(m_engine, c.listener_vz);
        s.Update3D(0, 0, 50, 0, 0, c.vz, 1);
        EXPECT_EQ(s.m_Pitch, c.pitch) << c.vz;
    }
    s.Update3D(0, 0, 50, 0, 0, -34, 1);
    EXPECT_EQ(get_sound_frequency(s.m_SndBuffer), 48510);

    CSndSource& h = source(m_engine.m_Sources.AddByIndex(1));
    h.Update3D(0, 0, 50, 0, 0, -34, 1);
    EXPECT_EQ(h.m_Pitch, 5);
    CSndSource& f = source(m_engine.m_Sources.AddByIndex(2));
    f.Update3D(0, 0, 50, 0, 0, -34, 1);
    EXPECT_EQ(f.m_Pitch, 0);
}

TEST_F(SoundLib, StartPlaysOnceAndStopRewinds)
{
    start(4, {make_type("LONG", "long.wav")});
    CSndSource& s = source(m_engine.m_Sources.AddByIndex(0));
    ASSERT_EQ(s.Start(0), 1);
    const int slot = s.m_SndBuffer;
    EXPECT_EQ(get_sound_user_value(slot), s.m_ID);
    mix(1000);
    // Starting a playing source neither restarts it nor changes its volume.
    s.m_Volume = 10;
    EXPECT_EQ(s.Start(0), 1);
    std::uint32_t pos = 0;
    plat::sound_get_position(xvga_sound[slot].buffer, pos);
    EXPECT_EQ(pos, 2000u);
    EXPECT_EQ(slot_volume(slot), -100);

    // A copy refers to the same sound: stopping it stops the sound, and its
    // destruction releases nothing.
    {
        CSndSource copy = s;
        EXPECT_EQ(copy.Stop(), 1);
        EXPECT_EQ(copy.m_SndBuffer, -1);
    }
    EXPECT_EQ(s.IsPlaying(), 0);
    EXPECT_EQ(xvga_sound[slot].in_use, 1);
    plat::sound_get_position(xvga_sound[slot].buffer, pos);
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(s.Stop(), 0);
}

TEST_F(SoundLib, ASlotTakenByAnotherSampleIsNoLongerTheSources)
{
    start(2, {make_type("SHORT", "short.wav"), make_type("LONG", "long.wav"),
              make_type("OTHER", "other.wav")});
    CSndSource& a = source(m_engine.m_Sources.AddByIndex(0));
    CSndSource& b = source(m_engine.m_Sources.AddByIndex(1));
    CSndSource& c = source(m_engine.m_Sources.AddByIndex(2));
    a.Start(0);
    mix(200); // a has ended
    EXPECT_EQ(a.IsPlaying(), 0);
    b.Start(1);
    c.Start(1); // takes a's idle slot
    ASSERT_EQ(c.m_SndBuffer, a.m_SndBuffer);
    EXPECT_EQ(a.IsPlaying(), 0);
    EXPECT_EQ(a.Stop(), 0);
    EXPECT_EQ(c.IsPlaying(), 1);
    EXPECT_EQ(a.Start(0), 1); // plays again, in whatever slot it gets
    EXPECT_EQ(get_sound_user_value(a.m_SndBuffer), a.m_ID);
}

TEST_F(SoundLib, WithSoundOffSettingsAreOnlyStored)
{
    ASSERT_TRUE(m_engine.Init(10, 10, 4, 1)); // skipped: no sound output
    m_engine.m_Types.Add(make_type("LONG", "long.wav", 100));
    CSndSource& s = source(m_engine.m_Sources.AddByIndex(0));
    EXPECT_EQ(s.Start(1), 0);
    EXPECT_EQ(s.m_SndBuffer, -1);
    EXPECT_EQ(s.m_OrigFrequency, 0); // the slot's frequency reads 0 while sound is off
    s.SetPan(20000);                 // unchecked while not playing
    s.SetPitch(-500);
    s.SetVolume(40);
    EXPECT_EQ(s.m_Pan, 20000);
    EXPECT_EQ(s.m_Pitch, -500);
    EXPECT_EQ(s.m_Volume, 40);
    face_plus_z(m_engine);
    EXPECT_EQ(s.Update3D(1, 0, 0, 0, 0, 0, 1), 0);
}

TEST_F(SoundLib, PreloadLoadsWithoutPlaying)
{
    start(4, {});
    CSndType t = make_type("PRE", "long.wav");
    t.m_Preload = 1;
    CSndSource& s = source(m_engine.m_Sources.Add(t));
    ASSERT_GE(s.m_SndBuffer, 0);
    EXPECT_EQ(xvga_sound[s.m_SndBuffer].in_use, 1);
    EXPECT_EQ(s.IsPlaying(), 0);
}
