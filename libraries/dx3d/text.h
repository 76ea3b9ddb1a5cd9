// Textures.
#pragma once

void text_restore_lost();
