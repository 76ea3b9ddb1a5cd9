// The resource archive: an index file and a data file whose members open like
// ordinary files. Readers open with rc_fopen, read with the standard read
// calls, seek with rc_fseek and close with rc_fclose, so the same code reads
// an archive member or a loose file. A member's stream ends at the member's
// end and its positions count from the member's start. All members share the
// archive's one open data file.
#pragma once
#include "libraries/dxdraw/filepath.h"

#include <cstdio>

constexpr int RC_NAME_LENGTH = 20; // name field of an index record, terminator included

int init_fileio(const char* index_path, const char* data_path); // 0; failures are fatal
void exit_fileio();
std::FILE* rc_fopen(const char* name); // a member (found without regard to case), else the file
int rc_fseek(std::FILE* stream, long offset, int origin);
void rc_fclose(std::FILE* stream);
int rc_file_exists(const char* name);
// Ends the program when `name` is there but no regular file (a FIFO, a device
// or a folder in a data file's place), which the file calls refuse: said so,
// naming the file, instead of being taken for a missing file.
void rc_refuse_irregular_file(const char* name);
