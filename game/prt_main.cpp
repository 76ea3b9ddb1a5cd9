#include "game/prt_main.h"
#include "game/gm_settings.h"
#include "platform/core/clock.h"
#include "platform/core/options.h"
#include "platform/core/process.h"

#include <ctime>

// The second seed of the run replaces the system library's: the race's
// random sequence (traffic, police, particles) starts here. A seed given on
// the command line and the virtual clock of a headless run stand for the
// time of day, so that such runs can be repeated.
void init_particle_emitters()
{
    if (!g_gfx_particles) return;
    if (plat::options().seed)
        plat::srand(*plat::options().seed);
    else if (plat::clock_is_virtual())
        plat::srand(plat::tick_count() / 1000u);
    else
        plat::srand(static_cast<std::uint32_t>(std::time(nullptr)));
}
