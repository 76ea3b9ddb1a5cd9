// The stage's path file "etappe%d.pth" (little-endian): int32 version -1,
// int32 path count, then per path six int32 (activation chunk, end chunk,
// type, lap, time in ms, point count) and the points, 16 bytes each (4 not
// used, float x, y, z).
#pragma once

constexpr int PATH_FILE_VERSION = -1;

// Fills g_paths and g_paths_available from the track's file; a missing file
// means a stage without paths. Damaged contents are fatal.
void pth_read_path_file();
