// The damage registry.
#pragma once

void free_damages();
