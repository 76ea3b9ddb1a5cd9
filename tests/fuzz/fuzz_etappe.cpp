// The track's intel file ("ETAPPE%d.INI", named by "INTEL.INI"): the racers'
// types, boosts and distances and the traffic types with their limits. What
// loads hands the drivers finite speeds and bounded counts: a racer's top
// speed stays above 0 whatever its types subtract, a boost lies within the
// race and its hour, a distance is a gap, and the traffic fits its tables.
#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/ai_main.h"
#include "game/ai_racer.h"
#include "game/ai_traffic.h"
#include "game/car_drive.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cmath>

namespace
{
void check_racers()
{
    for (int r = 0; r < FSM_RACER_ROWS; ++r)
    {
        const float top = g_drive_params[r][DRV_MAX_SPEED + 5];
        if (!(top > 0 && top <= 1000)) fuzz::broken("a racer's top speed the drivers divide by");
        if (!std::isfinite(g_fsm_table[r].m_control.m_corner_divisor))
            fuzz::broken("a corner divisor that is not finite");
        for (const t_boost_entry& b : g_fsm_table[r].m_boosts)
            if (b.m_progress != -1 &&
                (b.m_progress < 0 || b.m_progress > 100 || b.m_duration < 0 || b.m_duration > 3600))
                fuzz::broken("a boost outside the race or its hour");
    }
    for (int d : g_racer_max_distance)
        if (d <= 0) fuzz::broken("a racer distance that is no gap");
}

void check_traffic()
{
    if (g_traffic_count < 0 || g_traffic_count > TRAFFIC_TYPE_COUNT)
        fuzz::broken("a traffic type count beyond its table");
    if (g_max_traffic_left < 0 || g_max_traffic_right < 0 ||
        g_max_traffic_left > AI_MAX_TRAFFIC - g_max_traffic_right)
        fuzz::broken("more traffic than the driver states");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    g_etappe = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("ETAPPE0.INI", data, size);
    // The racers' types change their rows and their drive records: both as
    // a race starts.
    if (!fuzz::run([] { car_drive_load_params(0); })) fuzz::broken("the demo's CARS0.DAT");
    for (int r = 0; r < FSM_RACER_ROWS; ++r)
        g_fsm_table[r] = t_fsm_row{};
    for (int& d : g_racer_max_distance)
        d = 1;
    if (fuzz::run([] { ai_racer_read_settings(); })) check_racers();
    if (fuzz::run([] { ai_nwtrf_load_traffic_types(); })) check_traffic();
    return 0;
}
