// 3D objects.
#pragma once

void obj3d_exit();
