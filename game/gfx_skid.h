// Skid marks, sparks, smoke and clouds.
#pragma once

void handle_skidmarks(int object, int tyre_squeal);
void draw_skidmarks();
void draw_clouds();
void exit_skidmarks();
void init_skidmarks();
void init_sparks();
void init_clouds();
// Two smoke puffs at the point, drifting along the direction (y not used).
void add_cloud(float x, float y, float z, float dx, float dy, float dz);
