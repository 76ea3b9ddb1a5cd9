// The computer drivers' states and road triggers.
#pragma once

void init_ai_states(int count);
