// Placeholder until this module is built.
#include "game/par_main.h"

void UpdateParticleSystems(float, const float*) {}
void DrawParticleSystems() {}
void DeleteParticleSystems() {}
void create_spark_system_at(int, int) {}
void create_mail_system_at(int, int) {}
void create_trash_system_at(int, int) {}
void create_bird_system_at(int, int) {}
void create_leaf_system_at(int, int) {}
void create_paper_system_at(int, int) {}
void init_particle_emitters() {}
