/*
 * Keeps the shared effects texture's number for the sparks.
 */
#include "game/gfx_sprk.h"
#include "game/gfx_prim.h"
#include "game/anm_main.h"

namespace
{
int g_spark_texture = -1;
}

void init_sparks()
{
    g_spark_texture = gfx_effects_texture();
}
