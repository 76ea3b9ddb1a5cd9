// Data-file lookup: a data file is read from the current directory when it
// is there, else from the fallback root (the environment variable
// RARA_DATA_ROOT, default "./data/").
#pragma once

// Room that `find_data_file` needs in its output buffer, terminator included.
constexpr int DATA_PATH_MAX = 260;

// Writes into `out` (DATA_PATH_MAX bytes) the path under which the data file
// `name` is to be opened: its base name and extension in the current
// directory when that opens, else the same under the fallback root. A path
// that does not fit is fatal.
char* find_data_file(char* out, const char* name);
// The fallback root, ending in a slash.
const char* data_file_root();
