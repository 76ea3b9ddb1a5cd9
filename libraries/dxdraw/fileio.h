// The resource archive and data-file lookup. Readers open with rc_fopen,
// read with the standard read calls, seek with rc_fseek and close with
// rc_fclose, so the same code reads an archive member or a loose file.
#pragma once
#include <cstdio>

int init_fileio(const char* index_path, const char* data_path);
void exit_fileio();
std::FILE* rc_fopen(const char* name);
int rc_fseek(std::FILE* stream, long offset, int origin);
void rc_fclose(std::FILE* stream);
int rc_file_exists(const char* name);
char* find_data_file(char* out, const char* name);
