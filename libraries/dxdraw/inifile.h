// Ini settings on the private-profile engine: one current ini file, and a
// splitter for comma lists.
#pragma once

void set_ini_filename(const char* name);
int read_ini_value_setting(const char* section, const char* key);
int read_ini_string_setting(const char* section, const char* key, char* buffer, int size);
int write_ini_value_setting(const char* section, const char* key, int value);
int write_ini_string_setting(const char* section, const char* key, const char* text);
int get_ini_arguments_online(const char* line, const char* separators = nullptr);
int get_ini_argument_value(int index);
void get_ini_argument_string(int index, char* buffer, int length);
