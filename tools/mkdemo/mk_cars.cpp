// The vehicle data of the demo: "car_cfg.ini" (vehicle lists of the four
// leagues, wheel and light positions per car type), the drive
// tables "PHYS%d.DAT" and "CARS%d.DAT" of those leagues, and "CAR_SND.INI".
// World units are tenths of a metre; the positions match the car meshes
// (origin on the road under the centre, front at +z, wheels 3.3 in radius).
#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mkdemo
{
namespace
{
constexpr int k_records = 20;
const int k_leagues[] = {0, 1, 2, 3};

// The racers' models: drivers of RACER_0 .. RACER_7, one physics record each.
const char* const k_drivers[] = {"Joost",  "Anna",  "Pieter", "Greta",
                                 "Willem", "Sanne", "Speler", "Speler"};
constexpr int k_racer_models = 8;
constexpr int k_car_mass = 1200; // equal to the physics records' weight

std::string vehicle_lists()
{
    std::string s;
    for (int league : k_leagues)
    {
        s += "[league" + std::to_string(league) + "]\nCOUNT=" + std::to_string(k_racer_models) +
             "\n";
        for (int i = 0; i < k_racer_models; ++i)
        {
            const std::string n = std::to_string(i);
            s += n + "=RACER_" + n + ",CAR_" + n + "," + k_drivers[i] + ",MOTOR," +
                 std::to_string(k_car_mass) + "," + std::to_string(i % 3) + "," +
                 std::to_string(20000 + 5000 * i) + "\n";
        }
        s += "\n";
    }
    // Traffic models; further lists (police models, more traffic) append here.
    // "COP" is the police car that the player drives with game.ini [PLAYER]
    // copland 1: the police body on the wheels, drive record and engine of
    // its own body type; its mass is the drive record's weight.
    s += "[traffic]\nCOUNT=5\n"
         "0=VAN,TRF_VAN,-,MOTOR,1800,4,0\n"
         "1=SEDAN,TRF_SEDAN,-,MOTOR,1300,5,0\n"
         "2=POLICE,COP_CAR,-,POLITIE_SIRENE,1400,6,0\n"
         "3=ROADBLOCK,COP_CAR,-,POLITIE_SIRENE,1300,6,0\n"
         "4=COP,COP_CAR,-,MOTOR," +
         std::to_string(k_car_mass) + ",6,0\n";
    return s;
}

struct Positions
{
    int car_type;
    float front[3], rear[3];
};

// Wheels: the +x wheel of each axle, centred on its axle just outside the
// widest body of the type; axles 1.3 m from the centre. Only the body
// types a player or a racer can drive have wheels: the racers' and the
// police car's (type 6).
const Positions k_wheels[] = {
    {0, {9.9f, 3.3f, 13.0f}, {9.9f, 3.3f, -13.0f}},
    {1, {9.4f, 3.3f, 13.0f}, {9.4f, 3.3f, -13.0f}},
    {2, {9.4f, 3.3f, 13.0f}, {9.4f, 3.3f, -13.0f}},
    {6, {9.4f, 3.3f, 13.0f}, {9.4f, 3.3f, -13.0f}},
};

// Lights: just outside the front and the back of the longest body of the type.
const Positions k_lights[] = {
    {0, {6.0f, 5.0f, 23.3f}, {6.0f, 5.5f, -23.3f}}, {1, {6.0f, 5.0f, 22.8f}, {6.0f, 5.5f, -22.8f}},
    {2, {6.0f, 5.0f, 22.3f}, {6.0f, 5.5f, -22.3f}}, {4, {7.0f, 7.0f, 25.3f}, {7.0f, 9.0f, -25.3f}},
    {5, {6.5f, 5.5f, 24.3f}, {6.5f, 6.0f, -24.3f}}, {6, {6.0f, 5.5f, 23.3f}, {6.0f, 6.0f, -23.3f}},
};

std::string number(float f)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", static_cast<double>(f));
    return b;
}

std::string positions(const char* section, const Positions* p, int n)
{
    std::string s = std::string("[") + section + "]\n";
    for (int i = 0; i < n; ++i)
    {
        s += std::to_string(p[i].car_type) + "=";
        for (int k = 0; k < 6; ++k)
            s += (k ? "," : "") + number(k < 3 ? p[i].front[k] : p[i].rear[k - 3]);
        s += "\n";
    }
    return s + "\n";
}

std::string car_cfg_ini()
{
    return vehicle_lists() +
           positions("WHEEL_POSITIONS", k_wheels, sizeof k_wheels / sizeof k_wheels[0]) +
           positions("LIGHT_POSITIONS", k_lights, sizeof k_lights / sizeof k_lights[0]);
}

void put_float(std::string& out, float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((u >> (8 * k)) & 0xFF);
}

// One player-model record: 1200 kg, wheels of 0.30 m, axles 1.3 m from the
// centre of gravity, rear tyres stronger than the front ones, an engine
// pulling from 800 rpm; about 7.4 s from 0 to 100 km/h and 164 km/h at the top.
std::vector<float> phys_record()
{
    return {
        k_car_mass, 0.5f,     0.5f,     0.30f, 1.3f,  1.3f, // weight, shares, wheel, a, b
        2.0f,       0.35f,    13000.0f,                     // air surface, steer angle, brake force
        -1.0e-5f,   -1.0e-5f,                               // engine A (default, upgraded motor)
        0.08f,      0.085f,                                 // engine B
        40.0f,      45.0f,                                  // engine C
        15.0f,      9.5f,     7.0f,     5.2f,  4.2f,  3.5f, // gears 1-6
        15.0f,      10.0f,    7.4f,     5.6f,  4.5f,  3.7f, // gears 1-6, upgraded gearbox
        6500.0f,    7000.0f,                                // maximum rpm in gear
        1.5f,       1.7f,     4.0f,     4.4f,  10.0f, 10.0f, // rear tyre A, B, C (both levels)
        1.0f,       1.2f,     3.5f,     3.9f,  10.0f, 10.0f, // front tyre A, B, C
        0.012f,     0.010f,                                  // rolling friction
    };
}

// One arcade record: speeds per gear rising, shifting up at 90 percent.
// The racers pull hard up to their top speed, so that they reach the
// curves faster than a novice may take them; records 6 and up are the
// police types.
std::vector<float> cars_record(int i)
{
    const bool police = i >= 6;
    static const float racer_accel[6] = {0.100f, 0.090f, 0.080f, 0.075f, 0.070f, 0.065f};
    static const float racer_speed[6] = {13, 22, 31, 38, 45, 50};
    static const float police_accel[6] = {0.072f, 0.060f, 0.048f, 0.0384f, 0.0312f, 0.0264f};
    static const float police_speed[6] = {14.4f, 24, 33.6f, 42, 49.2f, 55.2f};
    const float* accel = police ? police_accel : racer_accel;
    const float* speed = police ? police_speed : racer_speed;
    std::vector<float> r;
    for (int set = 0; set < 2; ++set) // the first set is kept for the tuning screens
        r.insert(r.end(), accel, accel + 6);
    for (int set = 0; set < 2; ++set)
        r.insert(r.end(), speed, speed + 6);
    const float rest[7] = {0.9f, 0.8f, 0.0f, 0.09f, 2.0f, 1.0f, 8.0f};
    r.insert(r.end(), rest, rest + 7);
    return r;
}

std::string table(std::vector<float> (*record)(int))
{
    std::string s;
    for (int i = 0; i < k_records; ++i)
        for (float f : record(i))
            put_float(s, f);
    return s;
}

std::vector<float> phys_of(int)
{
    return phys_record();
}

// The player's engine per body type the player can drive (the racers' and
// the police car's): six gear loops, each pitched up with the rpm (so the
// pitch drops at each shift), the road-speed rumble, the starter and the
// gear change.
std::string car_snd_ini()
{
    std::string s;
    for (int type : {0, 1, 2, 6})
    {
        s += "[Car" + std::to_string(type) + "]\nNrGears=6\n";
        for (int g = 0; g < 6; ++g)
            s +=
                "Gear" + std::to_string(g) + "=ENGINE_GEAR" + std::to_string(g) + ",-40,60,55,90\n";
        s += "Motor=ENGINE_MOTOR,-30,40,25,60\n"
             "Start=ENGINE_START\n"
             "SwitchGear=SWITCH_GEAR\n"
             "MinRpm=0\nMaxRpm=7000\nMinSpeed=0\nMaxSpeed=200\n\n";
    }
    return s;
}
} // namespace

bool write_car_files(const std::string& dir)
{
    if (!write_file(dir, "car_cfg.ini", car_cfg_ini()) ||
        !write_file(dir, "CAR_SND.INI", car_snd_ini()))
        return false;
    for (int league : k_leagues)
    {
        const std::string n = std::to_string(league);
        if (!write_file(dir, "PHYS" + n + ".DAT", table(phys_of)) ||
            !write_file(dir, "CARS" + n + ".DAT", table(cars_record)))
            return false;
    }
    return true;
}
} // namespace mkdemo
