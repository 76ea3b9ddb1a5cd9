// The particle effects that belong to no particle system. No rain is
// simulated or drawn in a race: the "part_rain" option is read and kept,
// and setting the effects up only re-seeds the random generator.
#pragma once

void init_particle_emitters();
