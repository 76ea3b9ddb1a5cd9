// The vehicle settings "car_cfg.ini": the league's and the traffic's vehicle
// lists, then the wheel and light positions of each body type they name.
// Every mass that loads is one the physics can invert and collide with, and
// every position a finite offset on the car.
#include "game/car_data.h"
#include "game/car_light.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cmath>
#include <set>

namespace
{
constexpr int k_most_mass = 100000;
constexpr float k_most_offset = 1000; // tenths of a metre
constexpr std::size_t k_types = 8;    // body types tried an input

void check(const t_car_positions& p)
{
    for (const D3DVECTOR& v : {p.front, p.rear})
        for (float f : {v.x, v.y, v.z})
            if (!(std::fabs(f) <= k_most_offset)) fuzz::broken("a wheel or light off the car");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("car_cfg.ini", data, size);
    static c_vehicle_data_list list;
    list.clear();
    fuzz::run([] { vehicle_data_load(list, "car_cfg.ini", 0); });
    std::set<int> types;
    for (int i = 0; i < list.count(); ++i)
    {
        if (list[i].Mass < 0 || list[i].Mass > k_most_mass) fuzz::broken("a mass beyond any car");
        if (types.size() < k_types) types.insert(list[i].CarType);
    }
    for (int type : types)
    {
        fuzz::run([type] { check(car_read_wheel_positions(type)); });
        fuzz::run([type] { check(car_read_light_positions(type)); });
    }
    return 0;
}
