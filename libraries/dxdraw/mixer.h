// The mixer line volume.
#pragma once

int get_mixer_volume(int component_type);
int set_mixer_volume(int component_type, int value);
