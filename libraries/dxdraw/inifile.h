// Ini settings on the private-profile engine: one current ini file, and a
// splitter for comma lists.
#pragma once
#include <string>
#include <vector>

// Longest ini file name and the splitter's limits.
constexpr int INI_MAX_FILENAME = 15;
constexpr int INI_MAX_ARGUMENTS = 100;
constexpr int INI_MAX_ARGUMENT_LENGTH = 198;

// name: 1 to 15 characters, in the current directory as it is now.
void set_ini_filename(const char* name);
int read_ini_value_setting(const char* section, const char* key); // 0 when missing
int read_ini_string_setting(const char* section, const char* key, char* buffer, int size);
int write_ini_value_setting(const char* section, const char* key, int value); // nonzero: done
int write_ini_string_setting(const char* section, const char* key, const char* text);
// Removes a key from the current ini file (nothing happens when it is missing).
int delete_ini_setting(const char* section, const char* key);
// The keys of a section of the current ini file, in file order.
std::vector<std::string> list_ini_keys(const char* section);

// Splits `line` at any of `separators` (none given: ",=:"); nothing is
// trimmed. Returns the number of arguments, kept for the two getters until
// the next call.
int get_ini_arguments_online(const char* line, const char* separators = nullptr);
int get_ini_argument_value(int index);
void get_ini_argument_string(int index, char* buffer, int length);
