// The player car's engine sound: one looping source per gear whose pitch and
// volume follow the rpm, a "motor" loop that follows the road speed, a
// one-shot start sample and a one-shot gear change, from "CAR_SND.INI".
#pragma once

class CCarSound
{
  public:
    // Source index, pitch range (percent offsets) and volume range (0..100).
    struct t_sound_record
    {
        int source = -1;
        int min_pitch = 0;
        int max_pitch = 0;
        int min_volume = 0;
        int max_volume = 0;
    };
    static_assert(sizeof(t_sound_record) == 20);

    CCarSound() = default;
    CCarSound(const CCarSound&) = delete;
    CCarSound& operator=(const CCarSound&) = delete;
    ~CCarSound();

    void Load(int car_type, const char* file_name);
    void ReadSoundRecord(const char* section, const char* key, t_sound_record& record);
    void Start();
    void Stop();
    void Update(int gear, int rpm, int speed);
    void UpdateGearSound(int gear, int rpm);
    void UpdateMotorSound(int gear, int speed);

    // The pitch and volume at x of 0..1 (clamped) through a record's ranges.
    static void Interpolate(const t_sound_record& record, float x, int* pitch, int* volume);
    // Where a value lies in a range of that width, 0..1.
    static float RangePosition(int value, float width);
    // high - low, which two ints at their limits do not overflow.
    static float Width(int low, int high);

    int m_gear_count = 0;
    t_sound_record* m_gears = nullptr;
    t_sound_record m_motor;
    int m_active = 0;
    int m_start_source = -1;
    int m_switch_gear_source = -1;
    int m_current_gear = -1;
    int m_min_rpm = 0, m_max_rpm = 0;
    int m_min_speed = 0, m_max_speed = 0;
};
extern CCarSound g_car_sound;
