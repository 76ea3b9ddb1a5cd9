// Particle systems.
#pragma once

void UpdateParticleSystems(float dt, const float* world_matrix);
void DrawParticleSystems();
void DeleteParticleSystems();
void create_spark_system_at(int object, int target);
void create_mail_system_at(int object, int target);
void create_trash_system_at(int object, int target);
void create_bird_system_at(int object, int target);
void create_leaf_system_at(int object, int target);
void create_paper_system_at(int object, int target);
void init_particle_emitters();
