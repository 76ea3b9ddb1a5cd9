// Road triggers, laps and time checks.
#pragma once

extern int g_speed_cameras_destroyed;
