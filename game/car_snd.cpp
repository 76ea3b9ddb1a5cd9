/*
 * Plays the engine of the player's car through sources in the shared sound engine, which are held
 * here as indices. Load reads the car's section once and creates the sources; Start plays the
 * start sample and turns updates on; Update then picks the gear's loop and sets pitch and volume
 * from rpm and speed. m_current_gear remembers the gear of the last update, and its starting value
 * of -1 marks that no loop has begun. Stop silences the sources and turns updates off.
 */
#include "game/car_snd.h"
#include "engine/rceng_main.h"
#include "game/snd_main.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

// Being global, it is destroyed at program end, which is why stop_source checks the source list
// first.
CCarSound g_car_sound;

namespace
{
constexpr int k_max_gears = 6;
// The longest text read from the ini file; the buffers have one more character for the terminator.
constexpr int k_name_size = 63;

// The index has to be a real one: -1 stands for no source and is tested by callers where it can
// occur.
CSndSource* source(int index)
{
    return g_snd_engine.m_Sources.Get(index);
}

// The sample is loaded now, not at its first play, as a preloading type is.
int add_loaded_source(const char* type_name)
{
    const int index = g_snd_engine.m_Sources.AddByName(type_name);
    CSndSource* s = source(index);
    s->m_SndBuffer = load_sound(s->m_Type.m_Filename.c_str(), 0);
    return index;
}

// At program end the sound engine may already have freed its sources.
void stop_source(int index)
{
    const CSndSourceList& list = g_snd_engine.m_Sources;
    if (index != -1 && list.m_Items && index < list.m_Count) source(index)->Stop();
}

// low + trunc(x x (high - low)) for x in 0..1. Pitches may be any integers:
// the difference of two is taken wide, and the float product (which may round
// past the end) is kept between the two, so it fits an int again.
int between(int low, int high, float x)
{
    // Truncation drops the fraction of the step, so the result leans towards low: 10 to 0 at x =
    // 0.25 gives a step of -2 and so 8.
    const float step = std::trunc(x * CCarSound::Width(low, high));
    const double value = static_cast<double>(low) + static_cast<double>(step);
    // A range may run downwards, and clamp needs its ends in rising order.
    const double a = std::min(low, high), b = std::max(low, high);
    return static_cast<int>(std::clamp(value, a, b));
}
} // namespace

// Stop comes first because it looks up the current gear's source in m_gears.
CCarSound::~CCarSound()
{
    Stop();
    delete[] m_gears;
}

// Meant for one call per object, since an existing gear array is refused. Car type 3 reads section
// "Car3", with keys "Gear0", "Gear1" and so on up to NrGears - 1.
void CCarSound::Load(int car_type, const char* file_name)
{
    set_ini_filename(file_name);
    char section[32];
    std::snprintf(section, sizeof section, "%s%d", "Car", car_type);
    const int count = read_ini_value_setting(section, "NrGears");
    // Checked before the count is turned into an unsigned size, where a negative number would
    // become huge.
    rceng_assert(count >= 0 && count <= k_max_gears,
                 "%s (%d) Incorrect value for nr of Gears!\nFilename:%s, Car:%d, NrGears: %d, "
                 "header:%s",
                 SRC_FILE, __LINE__, file_name, car_type, count, section);
    rceng_assert(m_gears == nullptr, "%s (%d) Gear sounds already allocated!", SRC_FILE, __LINE__);
    m_gears = new (std::nothrow) t_sound_record[static_cast<std::size_t>(count)];
    rceng_assert(m_gears != nullptr, "%s (%d) Couldn't allocate structures! NrGears=%d\n", SRC_FILE,
                 __LINE__, count);
    for (int i = 0; i < count; ++i)
    {
        char key[16];
        std::snprintf(key, sizeof key, "%s%d", "Gear", i);
        ReadSoundRecord(section, key, m_gears[i]);
    }
    // Set after the records are filled, so the count never covers a gear that has not been read.
    m_gear_count = count;
    ReadSoundRecord(section, "Motor", m_motor);
    char name[k_name_size + 1] = {};
    read_ini_string_setting(section, "Start", name, k_name_size);
    rceng_assert(name[0] != 0, "%s (%d) No sound type name found for start sound. Car=%d", SRC_FILE,
                 __LINE__, car_type);
    m_start_source = g_snd_engine.m_Sources.AddByName(name);
    // Cleared so that the start sound's name cannot stand in for a missing "SwitchGear" entry and
    // pass the check below.
    name[0] = 0;
    read_ini_string_setting(section, "SwitchGear", name, k_name_size);
    rceng_assert(name[0] != 0, "%s (%d) No sound type name found for switch gear sound. Car=%d",
                 SRC_FILE, __LINE__, car_type);
    m_switch_gear_source = add_loaded_source(name);
    m_min_rpm = read_ini_value_setting(section, "MinRpm");
    m_max_rpm = read_ini_value_setting(section, "MaxRpm");
    m_min_speed = read_ini_value_setting(section, "MinSpeed");
    m_max_speed = read_ini_value_setting(section, "MaxSpeed");
}

// One ini line holds five arguments: sound type, lowest and highest pitch, lowest and highest
// volume. Volumes must lie in 0 to 100; pitches are taken as they are.
void CCarSound::ReadSoundRecord(const char* section, const char* key, t_sound_record& record)
{
    char line[k_name_size + 1] = {};
    read_ini_string_setting(section, key, line, k_name_size);
    rceng_assert(line[0] != 0, "%s(%d) Can't find car sound settings.\n Header: %s, Field: %s",
                 SRC_FILE, __LINE__, section, key);
    // The split line is kept by the ini reader, and the calls below fetch its arguments by index,
    // so no other line may be split in between.
    const int n = get_ini_arguments_online(line);
    rceng_assert(n == 5,
                 "%s (%d) Incorrect number of arguments found for car sound. Field: %sArgs=%d, "
                 "Correct nr. of args:%d",
                 SRC_FILE, __LINE__, key, n, 5);
    char name[k_name_size + 1] = {};
    get_ini_argument_string(0, name, k_name_size);
    record.min_pitch = get_ini_argument_value(1);
    record.max_pitch = get_ini_argument_value(2);
    record.min_volume = get_ini_argument_value(3);
    record.max_volume = get_ini_argument_value(4);
    rceng_assert(record.min_volume >= 0 && record.min_volume <= 100,
                 "%s (%d) Incorrect value for minimum volume!\nVolume:%d, header:%s", SRC_FILE,
                 __LINE__, record.min_volume, section);
    rceng_assert(record.max_volume >= 0 && record.max_volume <= 100,
                 "%s (%d) Incorrect value for maximum volume!\nVolume:%d, header:%s", SRC_FILE,
                 __LINE__, record.max_volume, section);
    // The splitter's arguments are read before a new source may split again.
    record.source = add_loaded_source(name);
}

// The start sample plays once; the loops wait for Update, which does nothing until m_active is set
// here.
void CCarSound::Start()
{
    if (m_start_source != -1) source(m_start_source)->Start(0);
    m_active = 1;
}

// Returns at once when nothing was started. The gear index is tested because it is still -1 if no
// update got past the start sample.
void CCarSound::Stop()
{
    if (!m_active) return;
    stop_source(m_start_source);
    stop_source(m_switch_gear_source);
    if (m_current_gear >= 0 && m_current_gear < m_gear_count)
        stop_source(m_gears[m_current_gear].source);
    stop_source(m_motor.source);
    m_active = 0;
}

void CCarSound::Update(int gear, int rpm, int speed)
{
    if (!m_active) return;
    // The loops stay silent until the start sample has ended, and gear changes during it are not
    // heard.
    if (m_start_source != -1 && source(m_start_source)->IsPlaying()) return;
    rceng_assert(gear >= 0 && gear < m_gear_count,
                 "%s (%d) Invalid gear given.\nNr. of gears: %d, gear: %d", SRC_FILE, __LINE__,
                 m_gear_count, gear);
    // The motor loop begins with the first update that gets this far and then runs on through gear
    // changes.
    if (m_current_gear == -1 && m_motor.source != -1) source(m_motor.source)->Start(1);
    if (gear != m_current_gear)
    {
        // The new loop starts before the old one stops, so there is no gap. On the first gear
        // there is no old loop, and no change sound is played either.
        source(m_gears[gear].source)->Start(1);
        if (m_current_gear >= 0 && m_current_gear < m_gear_count)
        {
            source(m_switch_gear_source)->Start(0);
            source(m_gears[m_current_gear].source)->Stop();
        }
    }
    // Done on each update, not just on a gear change, because rpm and speed move within a gear.
    UpdateGearSound(gear, rpm);
    UpdateMotorSound(gear, speed);
    // Stored last, since the tests above compare against the gear of the update before.
    m_current_gear = gear;
}

void CCarSound::Interpolate(const t_sound_record& r, float x, int* pitch, int* volume)
{
    *pitch = between(r.min_pitch, r.max_pitch, x);
    *volume = between(r.min_volume, r.max_volume, x);
}

// An empty range (equal ends) gives 0 rather than a division by zero.
float CCarSound::RangePosition(int value, float width)
{
    if (width == 0) return 0;
    const float x = static_cast<float>(value) / width;
    // Values past the ends are held there: 9000 over a width of 6000 is 1.5 and gives 1, so the
    // sound stays within its record's limits.
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

float CCarSound::Width(int low, int high)
{
    // Widening one operand makes the whole subtraction 64-bit: 2147483647 less -1 does not fit an
    // int.
    return static_cast<float>(static_cast<std::int64_t>(high) - low);
}

// The rpm sets one position x, used for pitch and volume alike: at x = 0.5 volumes 40 to 80 give
// 60.
void CCarSound::UpdateGearSound(int gear, int rpm)
{
    const t_sound_record& r = m_gears[gear];
    int pitch, volume;
    Interpolate(r, CCarSound::RangePosition(rpm, Width(m_min_rpm, m_max_rpm)), &pitch, &volume);
    CSndSource* s = source(r.source);
    s->SetPitch(pitch);
    s->SetVolume(volume);
}

// The gear is ignored, as one motor loop serves them all and follows speed alone.
void CCarSound::UpdateMotorSound(int, int speed)
{
    if (m_motor.source == -1) return;
    int pitch, volume;
    Interpolate(m_motor, CCarSound::RangePosition(speed, Width(m_min_speed, m_max_speed)), &pitch,
                &volume);
    CSndSource* s = source(m_motor.source);
    s->SetPitch(pitch);
    s->SetVolume(volume);
}
