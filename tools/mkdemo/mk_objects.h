// The track objects the demo stage places beside its start, and their art.
#pragma once
#include "tools/mkdemo/mk_stage.h"

#include <string>

namespace mkdemo
{
// Adds the gantry, the signs and blocks near the start, with their definitions.
void add_start_objects(Stage& s);
// GANTRY.MSH, SIGN.MSH and a damage model "*BODY.DMG" for every car body mesh
// already written into dir.
bool write_object_art(const std::string& dir);
} // namespace mkdemo
