// Police set-up: cop names, cop types and tactics of the track.
#pragma once

void ai_cops_read_cop_names();
