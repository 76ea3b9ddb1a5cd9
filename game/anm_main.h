// 3D animations and animated-object types.
#pragma once

void anm_release_anims();
