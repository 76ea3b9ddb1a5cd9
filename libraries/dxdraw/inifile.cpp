#include "libraries/dxdraw/inifile.h"

// Placeholder until the private-profile engine exists: every key is missing.
void set_ini_filename(const char*) {}
int read_ini_value_setting(const char*, const char*) { return 0; }
int read_ini_string_setting(const char*, const char*, char* buffer, int size)
{
    if (size > 0)
        buffer[0] = 0;
    return 0;
}
int write_ini_value_setting(const char*, const char*, int) { return 1; }
int write_ini_string_setting(const char*, const char*, const char*) { return 1; }
int get_ini_arguments_online(const char*, const char*) { return 0; }
int get_ini_argument_value(int) { return 0; }
void get_ini_argument_string(int, char* buffer, int length)
{
    if (length > 0)
        buffer[0] = 0;
}
