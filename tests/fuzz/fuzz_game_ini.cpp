// The player's and the racers' values of "game.ini": car, position, damage
// and the regional damage of the player ([PLAYER]) and of each racer
// ([RACERS]), and the steering sensitivity ([INPUT]). Every damage value that
// loads is a finite amount the collisions can add to and turn into a damage
// level, and the sensitivity a percentage.
#include "game/ai_race.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "tests/fuzz/common/fuzz_env.h"

namespace
{
void check_values(const float* values)
{
    for (int r = 0; r < DAMAGE_REGIONS; ++r)
        if (!(values[r] >= 0 && values[r] <= 1.0e6f)) fuzz::broken("a damage value beyond use");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("game.ini", data, size);
    if (fuzz::run([] { load_player_info(); }))
    {
        if (g_player_car < 0 || g_player_car > 10) fuzz::broken("a player car beyond the tables");
        if (g_player_race_position < 0 || g_player_race_position > 6)
            fuzz::broken("a start position beyond the grid");
        check_values(g_player_damage_value);
    }
    if (fuzz::run([] { load_racer_info(); }))
        for (const t_racer_info& r : g_racers)
            check_values(r.m_val);
    if (fuzz::run([] { set_game_input(); }) &&
        (g_input_sensitivity < 0 || g_input_sensitivity > 100))
        fuzz::broken("a steering sensitivity beyond 0..100");
    return 0;
}
