// The damage registry.
#pragma once

void init_damages(int count);
void free_damages();
