// The effects texture of a spark pool that the race never fills (the sparks
// seen in collisions are a particle system).
#pragma once

void init_sparks();
