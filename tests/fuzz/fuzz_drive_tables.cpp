// The drive tables: "PHYS%d.DAT" (the player's force model) and "CARS%d.DAT"
// (the computer cars' motion model), a pair of files (fuzz_pair.h). A table
// that loads holds, in the records a race drives, only finite values of a
// size whose products stay finite in every field the race reads, and the
// force model gives finite forces and torques from the player's record at
// every rpm, gear, slip angle and upgrade.
#include "game/car_drive.h"
#include "game/gm_settings.h"
#include "game/plr_drive.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cmath>

namespace
{
bool sane(float v)
{
    return std::fabs(v) <= k_table_most;
}

void check_force(const t_force& f)
{
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z))
        fuzz::broken("a drive-model force that is not finite");
}

// The player's record, the one the load checked (g_player_car 0).
void check_phys()
{
    const t_phys_params& r = g_phys_params[g_player_car];
    for (float v : r.m_values)
        if (!sane(v)) fuzz::broken("a player table value beyond any car");
    if (!(r[PHY_WHEEL_RADIUS] > 0)) fuzz::broken("a wheel radius the rpm divides by is 0");
    for (int upgrade = 0; upgrade < 2; ++upgrade)
    {
        g_upgrade_motor = g_upgrade_tyres = g_upgrade_gearbox = upgrade;
        for (float rpm : {800.0f, 4000.0f, 30000.0f})
        {
            g_engine_rpm = rpm;
            if (!std::isfinite(plr_drive_engine_torque()))
                fuzz::broken("an engine torque that is not finite");
            for (g_gear = 0; g_gear < 6; ++g_gear)
                check_force(plr_drive_drive_force(100, 100));
        }
        for (int axle : {0, 2})
        {
            if (!std::isfinite(plr_drive_axle_load(axle)))
                fuzz::broken("an axle load that is not finite");
            for (float alpha : {-1.5f, -0.1f, 0.0f, 0.3f, 1.5f})
                check_force(plr_drive_tyre_force(alpha, axle, 100));
        }
    }
    g_upgrade_motor = g_upgrade_tyres = g_upgrade_gearbox = 0;
    g_gear = 0;
}

// The records of the racers and police types, the ones the load checked.
void check_cars()
{
    for (int record = 0; record < DRIVE_RECORDS_RACED; ++record)
    {
        const t_drive_params& r = g_drive_params[record];
        for (int f = DRV_ACCELERATION; f < DRV_ACCELERATION + 6; ++f)
            if (!sane(r[f])) fuzz::broken("a racer acceleration beyond any car");
        for (int f = DRV_MAX_SPEED; f < DRV_MAX_SPEED + 6; ++f)
            if (!(r[f] > 0 && r[f] <= k_table_most)) fuzz::broken("a racer top speed not above 0");
        for (int f : {int{DRV_GEAR_UP}, int{DRV_BRAKE}, int{DRV_FRICTION}, int{DRV_ROLL},
                      int{DRV_STEER_SPEED}})
            if (!sane(r[f])) fuzz::broken("a racer table value beyond any car");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::t_pair files = fuzz::split_pair(data, size);
    fuzz::write_file("PHYS0.DAT", files.first);
    fuzz::write_file("CARS0.DAT", files.second);
    if (fuzz::run([] { plr_drive_load_params(0); })) check_phys();
    if (fuzz::run([] { car_drive_load_params(0); })) check_cars();
    return 0;
}
