/*
 * Plays one sample through a slot of the shared sound table, and keeps volume, pitch and pan on
 * the source. Because a slot can pass to another sample, the setters and Stop ask IsPlaying before
 * they touch it. Values set while silent are stored, and Play applies them to the new slot.
 * Update3D starts or stops the sound by its distance from the engine's listener, then works
 * through the same setters.
 */
#include "sound_lib/csndsrc.h"
#include "libraries/dxdraw/sound.h"
#include "sound_lib/csndeng.h"
#include "sound_lib/misc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float k_speed_of_sound = 340.0f;
// Far beyond any pitch the frequency clip lets through, and inside an int.
constexpr float k_pitch_limit = 1000000.0f;

// Turns a side of -1..1 into a pan that grows by powers of ten: 0 gives 100, 0.5 gives 1000, 1
// gives 10000 and -0.5 gives -1000. Rounding can push a side just past 1, which the clamp catches.
int pan_from_side(float side)
{
    if (std::isnan(side)) side = 0.0f;
    const double p =
        side >= 0 ? std::pow(10.0, 2.0 + 2.0 * side) : -std::pow(10.0, 2.0 - 2.0 * side);
    return static_cast<int>(std::fmax(-10000.0, std::fmin(10000.0, p)));
}

// A closing speed of 170 with amount 50 gives 170 / 340 * 50 = 25 percent. The clamp comes before
// the cast, since converting a float that does not fit an int is undefined.
int doppler_pitch(float closing_speed, int amount)
{
    float p = closing_speed / k_speed_of_sound * static_cast<float>(amount);
    if (std::isnan(p)) return 0;
    return static_cast<int>(std::fmax(-k_pitch_limit, std::fmin(k_pitch_limit, p)));
}
} // namespace

CSndSource::CSndSource(CSndEngine* engine, const CSndType& type, int id)
{
    Create(engine, type, id);
}

CSndSource::~CSndSource()
{
    // Without this test the destructor could release a slot that now plays another source's sound.
    if (IsPlaying()) release_sound(m_SndBuffer);
}

void CSndSource::Create(CSndEngine* engine, const CSndType& type, int id)
{
    AssertMsg(!m_Created, "%s (%d) Sound source already created!\nFilename:%s", SRC_FILE, __LINE__,
              type.m_Filename.c_str());
    // The type is copied, so the source keeps its settings when the type list is emptied.
    m_Type = type;
    AssertMsg(id != -1, "%s (%d) Illegal value for Sound source id!", SRC_FILE, __LINE__);
    m_pEngine = engine;
    m_ID = id;
    if (m_Type.m_Preload) m_SndBuffer = load_sound(m_Type.m_Filename.c_str(), 0);
    m_Created = 1;
}

int CSndSource::GetEffectiveVolume()
{
    AssertMsg(m_pEngine != nullptr, "%s (%d) Sound engine not yet attached to sound source.",
              SRC_FILE, __LINE__);
    // Each step drops its fraction: volume 75 with local volume 50 gives 37, premaster 50 then
    // gives 18, and master 100 leaves 18. Factors within 0..100 keep the result there too.
    int v = m_Volume * m_Type.m_LocalVolume / 100;
    v = v * m_PremasterVolume / 100;
    v = v * m_pEngine->m_MasterVolume / 100;
    CheckRange(v, 0, 100, SRC_FILE, __LINE__);
    return v;
}

int CSndSource::VolumeToAttenuation(int volume)
{
    // Linear from volume to attenuation: 100 gives -100, 50 gives -2050 and 0 gives -4000.
    const int a = (volume - 100) * 3900 / 100 - 100;
    CheckRange(a, -4000, -100, SRC_FILE, __LINE__);
    return a;
}

void CSndSource::ApplyVolume()
{
    if (IsPlaying()) set_sound_volume(m_SndBuffer, VolumeToAttenuation(GetEffectiveVolume()));
}

void CSndSource::SetVolume(int volume)
{
    CheckRange(volume, 0, 100, SRC_FILE, __LINE__);
    m_Volume = volume;
    ApplyVolume();
}

void CSndSource::SetPitch(int pitch)
{
    // A sample of 22050 Hz at pitch 10 plays at 22050 + 2205 = 24255 Hz. Pitch -100 would give 0
    // Hz and is raised to 100. The stored pitch is the one asked for, not the clipped result.
    if (IsPlaying())
    {
        // Widened: a pitch from the settings may be any integer.
        const std::int64_t f =
            m_OrigFrequency + static_cast<std::int64_t>(m_OrigFrequency) * pitch / 100;
        int hz = static_cast<int>(
            std::max<std::int64_t>(INT32_MIN, std::min<std::int64_t>(INT32_MAX, f)));
        ClipValue(&hz, 100, 100000);
        set_sound_frequency(m_SndBuffer, hz);
    }
    m_Pitch = pitch;
}

void CSndSource::SetPan(int pan)
{
    if (IsPlaying())
    {
        CheckRange(pan, -10000, 10000, SRC_FILE, __LINE__);
        set_sound_pan(m_SndBuffer, pan);
    }
    m_Pan = pan;
}

int CSndSource::SlotStatusPlaying()
{
    if (!xvga_sound_initialised) return 0;
    CheckRange(m_SndBuffer, 0, xvga_sound_count - 1, SRC_FILE, __LINE__);
    const t_sound_slot& slot = xvga_sound[m_SndBuffer];
    if (!slot.in_use) return 0;
    std::uint32_t status = 0;
    AssertMsg(plat::sound_get_status(slot.buffer, status) == plat::SoundResult::ok,
              "%s (%d) Getting sound status failed %d\n", SRC_FILE, __LINE__, m_SndBuffer);
    return (status & plat::SOUND_STATUS_PLAYING) ? 1 : 0;
}

int CSndSource::IsPlaying()
{
    // The slot may have been given to another sample: it is ours only while
    // it carries our id.
    if (m_SndBuffer == -1 || get_sound_user_value(m_SndBuffer) != m_ID) return 0;
    return SlotStatusPlaying();
}

void CSndSource::Play(int loop)
{
    m_SndBuffer = play_sound(m_Type.m_Filename.c_str(), VolumeToAttenuation(GetEffectiveVolume()),
                             loop ? SOUND_FLAG_LOOP : 0);
    AssertMsg(m_ID != -1, "%s (%d) ID not set for this sound source!", SRC_FILE, __LINE__);
    // With sound on, no slot means the sample did not load. With sound off
    // the slot calls below do nothing, and the original frequency reads 0.
    AssertMsg(m_SndBuffer != -1 || !xvga_sound_initialised,
              "%s (%d) Couldn't play sample %s of sound source %d!", SRC_FILE, __LINE__,
              m_Type.m_Filename.c_str(), m_ID);
    set_sound_user_value(m_SndBuffer, m_ID);
    // Frequency 0 selects the sample's own rate, so the value read back is the base SetPitch needs
    // and not a rate left by earlier use of the slot.
    set_sound_frequency(m_SndBuffer, 0);
    m_OrigFrequency = get_sound_frequency(m_SndBuffer);
    SetPan(m_Pan);
    SetPitch(m_Pitch);
}

int CSndSource::Start(int loop)
{
    // A sound already playing keeps its current loop setting; the argument counts only for a new
    // start.
    if (IsPlaying()) return 1;
    Play(loop);
    return IsPlaying();
}

int CSndSource::Stop()
{
    if (!IsPlaying()) return 0;
    stop_sound(m_SndBuffer);
    // Forgetting the slot makes IsPlaying answer 0 without looking at the table.
    m_SndBuffer = -1;
    return 1;
}

int CSndSource::Update3D(float x, float y, float z, float vx, float vy, float vz, int loop)
{
    AssertMsg(m_pEngine != nullptr, "%s (%d) Sound engine not yet attached to sound source.",
              SRC_FILE, __LINE__);
    float m[16], lv[3];
    m_pEngine->GetListener(m, lv);
    const float dx = x - m[12], dy = y - m[13], dz = z - m[14];
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Also when the distance is not a number.
    if (!(static_cast<float>(m_Type.m_Range) > dist))
    {
        Stop();
        return 0;
    }
    // At distance 0 there is nothing to divide by. Straight up leaves the x and z parts at 0, so
    // the side below is 0.
    float dir[3] = {0.0f, 1.0f, 0.0f};
    if (dist != 0.0f)
    {
        dir[0] = dx / dist;
        dir[1] = dy / dist;
        dir[2] = dz / dist;
    }
    // Started before the setters, which only store their values while nothing plays.
    if (!IsPlaying()) Start(loop);
    // The range test above guarantees a range over 0 here. With range 400 and distance 100.7, the
    // volume is 100 - 100 * 100 / 400 = 75.
    int volume = 100 - static_cast<int>(dist) * 100 / m_Type.m_Range;
    ClipValue(&volume, 0, 100);
    SetVolume(volume);
    // Height plays no part in the pan. With matrix row 2 at (0, 0, 1), a source straight along +x
    // has side -1 and pan -10000.
    SetPan(pan_from_side(dir[2] * m[8] - m[10] * dir[0]));
    int pitch = 0;
    if (m_Type.m_DopplerAmount != 0)
    {
        // Positive while the gap shrinks: a source on +x with vx = -34 and a listener at rest
        // gives 34, which raises the pitch.
        const float closing =
            -((vx - lv[0]) * dir[0] + (vy - lv[1]) * dir[1] + (vz - lv[2]) * dir[2]);
        pitch = doppler_pitch(closing, m_Type.m_DopplerAmount);
    }
    SetPitch(pitch);
    return IsPlaying();
}

void CSndSource::Dump()
{
    log_printf("=== Dump of object CSndSource ===\n");
    m_Type.Dump();
    log_printf("m_SndBuffer: %d\n", m_SndBuffer);
    log_printf("Original frequency: %d\n", m_OrigFrequency);
    log_printf("ID: %d\n", m_ID);
    log_printf("Created: %d\n", m_Created);
    log_printf("Current pitch: %d\n", m_Pitch);
    log_printf("Current volume %d\n", m_Volume);
    log_printf("PreMaster volume %d\n", m_PremasterVolume);
    log_printf("Current panning %d\n", m_Pan);
}
